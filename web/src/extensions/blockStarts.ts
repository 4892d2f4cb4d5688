// The starts of a document's top-level blocks, kept per document: the decoration layers and the
// windowed page find a block by a search over them, where the document's own lookup walks the
// blocks before it.
import type { Node as PMNode } from "@tiptap/pm/model";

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
