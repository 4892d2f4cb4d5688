// The starts of a document's top-level blocks, kept per document: the decoration layers and the
// windowed page find a block by a search over them, where the document's own lookup walks the
// blocks before it.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";

/** A node's children, without a copy. */
export const childrenOf = (node: PMNode): readonly PMNode[] => (node.content as unknown as { content: PMNode[] }).content;

const startsByDoc = new WeakMap<PMNode, Int32Array>();

/** The starts of a document's top-level blocks, then the end of its content. */
export function startsOf(doc: PMNode): Int32Array {
  let starts = startsByDoc.get(doc);
  if (!starts) {
    const blocks = childrenOf(doc);
    starts = new Int32Array(blocks.length + 1);
    let at = 0;
    for (let i = 0; i < blocks.length; i++) {
      starts[i] = at;
      at += blocks[i]!.nodeSize;
    }
    starts[blocks.length] = at;
    startsByDoc.set(doc, starts);
  }
  return starts;
}

/** The starts of `next`, whose blocks before `start`, and from `newEnd` on, are those of the old document (from `oldEnd` on). */
export function startsAfterEdit(old: Int32Array, next: PMNode, start: number, oldEnd: number, newEnd: number): Int32Array {
  const known = startsByDoc.get(next);
  if (known) return known;
  const blocks = childrenOf(next);
  const starts = new Int32Array(blocks.length + 1);
  starts.set(old.subarray(0, start + 1));
  let at = old[start]!;
  for (let i = start; i < newEnd; i++) {
    starts[i] = at;
    at += blocks[i]!.nodeSize;
  }
  const shift = at - old[oldEnd]!;
  for (let i = newEnd; i <= blocks.length; i++) starts[i] = old[i - newEnd + oldEnd]! + shift;
  startsByDoc.set(next, starts);
  return starts;
}

/**
 * The starts of `next`, an edit of `old` that kept the content before `from` and from `oldTo` on
 * (positions of `old`, as `findDiffStart` and `findDiffEnd` give them), from those of `old`.
 */
export function startsAfterChange(old: PMNode, next: PMNode, from: number, oldTo: number): Int32Array {
  const known = startsByDoc.get(next);
  if (known) return known;
  const before = startsOf(old);
  const start = lastStartAtOrBefore(before, old.childCount, from);
  const oldEnd = Math.min(old.childCount, lastStartAtOrBefore(before, old.childCount, Math.max(from, oldTo - 1)) + 1);
  const newEnd = oldEnd + next.childCount - old.childCount;
  if (old.childCount === 0 || newEnd < start || newEnd > next.childCount) return startsOf(next);
  return startsAfterEdit(before, next, start, oldEnd, newEnd);
}

/** The index of the last of the ascending `starts` at or before `pos` (within the first `count`; 0 when none is). */
export function lastStartAtOrBefore(starts: Int32Array, count: number, pos: number): number {
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const mid = (low + high + 1) >>> 1;
    if (starts[mid]! <= pos) low = mid;
    else high = mid - 1;
  }
  return low;
}

/** The index of the top-level block of `doc` holding `pos` (the last block for its end). */
export function blockIndexAt(doc: PMNode, pos: number): number {
  return lastStartAtOrBefore(startsOf(doc), doc.childCount, pos);
}

/** The stretches of `tr`'s document its steps wrote, ascending (a deletion is an empty stretch). */
export function changedStretches(tr: Transaction): [number, number][] {
  const out: [number, number][] = [];
  const maps = tr.mapping.maps;
  maps.forEach((map, i) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      let from = newStart;
      let to = newEnd;
      for (let j = i + 1; j < maps.length; j++) {
        from = maps[j]!.map(from, -1);
        to = maps[j]!.map(to, 1);
      }
      out.push([from, to]);
    });
  });
  return out.sort((a, b) => a[0] - b[0]);
}

/** What an edit changed: the content of `before` up to `from` and from `oldTo` on is that of the document up to `from` and from `newTo` on. */
export interface Change {
  from: number;
  oldTo: number;
  newTo: number;
}

// Each document's change from the one its transaction was applied to, which it does not keep
// alive (a chain of every document typed would hold each one's list of blocks).
const changes = new WeakMap<PMNode, Change & { before: WeakRef<PMNode> }>();

/** Notes what `tr` changed, for `changeBetween`; steps without a map of their change (marks, attributes) leave it unknown. */
export function noteChange(tr: Transaction): void {
  if (!tr.docChanged || changes.has(tr.doc)) return;
  for (const map of tr.mapping.maps) {
    let changed = false;
    map.forEach(() => (changed = true));
    if (!changed) return;
  }
  const stretches = changedStretches(tr);
  let from = Number.POSITIVE_INFINITY;
  let newTo = Number.NEGATIVE_INFINITY;
  for (const [a, b] of stretches) {
    from = Math.min(from, a);
    newTo = Math.max(newTo, b);
  }
  const oldTo = newTo - (tr.doc.content.size - tr.before.content.size);
  if (stretches.length === 0 || oldTo < from) return;
  changes.set(tr.doc, { before: new WeakRef(tr.before), from, oldTo, newTo });
}

/** The change from `old` to `next` through the edits noted between them; null when one is unknown or gone. */
export function changeBetween(old: PMNode, next: PMNode): Change | null {
  let change: Change | null = null;
  for (let doc: PMNode | undefined = next, hops = 0; doc !== old; hops++) {
    const step: (Change & { before: WeakRef<PMNode> }) | undefined = doc && changes.get(doc);
    if (!step || hops > 1000) return null;
    if (!change) change = { from: step.from, oldTo: step.oldTo, newTo: step.newTo };
    else {
      // The two changes' stretches in the document between them, as one.
      const from = Math.min(step.from, change.from);
      const to = Math.max(step.newTo, change.oldTo);
      change = { from, oldTo: to - (step.newTo - step.oldTo), newTo: to + (change.newTo - change.oldTo) };
    }
    doc = step.before.deref();
  }
  return change;
}

/** The change from `old` to `next` (an edit of it), from the edits noted or else by comparing the two; null when they are alike. */
export function changeOf(old: PMNode, next: PMNode): Change | null {
  if (old === next) return null;
  const noted = changeBetween(old, next);
  if (noted) return noted;
  const from = old.content.findDiffStart(next.content);
  if (from === null) return null;
  let { a, b } = old.content.findDiffEnd(next.content)!;
  const overlap = from - Math.min(a, b);
  if (overlap > 0) {
    a += overlap;
    b += overlap;
  }
  return { from, oldTo: a, newTo: b };
}
