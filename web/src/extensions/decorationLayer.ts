// A decoration layer whose set is rebuilt by `build` on steps that carry its key as metadata
// and mapped through other document changes; `view` may attach a plug-in view (what feeds it).
// A step whose metadata is an object instead of `true` hands it to `update`, which changes the
// set in part (the marks of a few blocks), when the layer has one. `build` gets the set before the
// step, mapped, so that the blocks whose marks stay keep their sets (`decorationsByBlock`).
// `prune` may take out of the mapped set the decorations an edit made stale.
import { Extension } from "@tiptap/core";
import type { EditorState, Transaction } from "@tiptap/pm/state";
import { Plugin, type PluginKey, type PluginView } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import { type Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";

export function decorationLayer(
  name: string,
  key: PluginKey<DecorationSet>,
  build: (state: EditorState, previous?: DecorationSet) => DecorationSet,
  view?: (view: EditorView) => PluginView,
  update?: (state: EditorState, previous: DecorationSet, change: object) => DecorationSet,
  prune?: (mapped: DecorationSet, tr: Transaction) => DecorationSet,
) {
  return Extension.create({
    name,
    addProseMirrorPlugins() {
      return [
        new Plugin<DecorationSet>({
          key,
          state: {
            init: (_config, state) => build(state),
            apply: (tr, previous, _old, state) => {
              const meta: unknown = tr.getMeta(key);
              let mapped = tr.docChanged ? previous.map(tr.mapping, tr.doc) : previous;
              if (tr.docChanged && prune) mapped = prune(mapped, tr);
              if (meta && typeof meta === "object" && update) return update(state, mapped, meta);
              return meta ? build(state, mapped) : mapped;
            },
          },
          props: { decorations: (state) => key.getState(state) },
          ...(view ? { view } : {}),
        }),
      ];
    },
  });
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

// The view's own record of a decoration and of a set (positions relative to a block's content).
interface DecorationRecord {
  copy(from: number, to: number): Decoration;
  eq(other: Decoration, offset?: number): boolean;
}
type SetConstructor = new (local: Decoration[], children: (number | DecorationSet)[]) => DecorationSet;

const byStart = (a: Decoration, b: Decoration) => a.from - b.from || a.to - b.to;

function sameDecorations(a: Decoration[], b: Decoration[]): boolean {
  if (a.length !== b.length) return false;
  b.sort(byStart);
  return a.every((d, i) => (d as unknown as DecorationRecord).eq(b[i]!));
}

/**
 * The set of `decorations` over `doc`, built one top-level block at a time: in one pass over the
 * blocks, where `DecorationSet.create` looks through every decoration for every block. A block
 * whose decorations are those it has in `previous` keeps that very set, which the page compares by
 * identity before it compares the decorations one by one. Decorations that do not lie inside one
 * block leave the set to `DecorationSet.create`. Consumes `decorations`.
 */
export function decorationsByBlock(doc: PMNode, decorations: Decoration[], previous: DecorationSet = DecorationSet.empty): DecorationSet {
  if (decorations.length === 0) return DecorationSet.empty;
  decorations.sort(byStart);
  const children: (number | DecorationSet)[] = [];
  let i = 0;
  let inside = true;
  doc.forEach((block, offset) => {
    if (!inside || i >= decorations.length) return;
    const end = offset + block.nodeSize;
    if (decorations[i]!.from < end && (decorations[i]!.from <= offset || block.isLeaf)) inside = false;
    const own: Decoration[] = [];
    for (; inside && i < decorations.length && decorations[i]!.from < end; i++) {
      const d = decorations[i]!;
      if (d.to >= end) inside = false;
      else own.push((d as unknown as DecorationRecord).copy(d.from - offset - 1, d.to - offset - 1));
    }
    if (!inside || own.length === 0) return;
    const before = previous.forChild(offset, block);
    const kept = before instanceof DecorationSet && before !== DecorationSet.empty && sameDecorations(own, before.find()) ? before : null;
    children.push(offset, end, kept ?? DecorationSet.create(block, own));
  });
  if (!inside || i < decorations.length) return DecorationSet.create(doc, decorations);
  return new (DecorationSet as unknown as SetConstructor)([], children);
}

// The starts of a document's top-level blocks, ascending.
const startsOf = new WeakMap<PMNode, number[]>();
function blockStarts(doc: PMNode): number[] {
  let starts = startsOf.get(doc);
  if (!starts) {
    const list: number[] = [];
    doc.forEach((_block, offset) => list.push(offset));
    startsOf.set(doc, (starts = list));
  }
  return starts;
}

/** The index of the last of the ascending `starts` at or before `pos` (0 when none is). */
function lastAtOrBefore(starts: readonly number[], pos: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >>> 1;
    if (starts[mid]! <= pos) low = mid;
    else high = mid - 1;
  }
  return low;
}

/**
 * `doc.textBetween(from, to)`, read inside the top-level block that holds the range (found by a
 * search over the blocks' starts, where the document's own lookup walks the blocks before it).
 */
export function textBetweenInBlock(doc: PMNode, from: number, to: number): string {
  const starts = blockStarts(doc);
  const low = lastAtOrBefore(starts, from);
  const start = starts[low];
  const block = start === undefined ? null : doc.child(low);
  if (!block || from <= start! || to >= start! + block.nodeSize) return doc.textBetween(from, to);
  return block.textBetween(from - start! - 1, to - start! - 1);
}
