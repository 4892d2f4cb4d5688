// A decoration layer whose set is rebuilt by `build` on steps that carry its key as metadata
// and mapped through other document changes; `view` may attach a plug-in view (what feeds it).
// A step whose metadata is an object instead of `true` hands it to `update`, which changes the
// set in part (the marks of a few blocks), when the layer has one. `build` gets the layer before the
// step, mapped, so that the blocks whose marks stay keep their sets (`placeByBlock`).
// `prune` may take out of the mapped set the decorations an edit made stale.
// In a windowed document the set holds the marks of the blocks drawn with their text only; those of
// the placeholders' blocks are kept aside by block and put in when the block is drawn, so that
// building, mapping and drawing the marks cost what the page shows, not the scene.
import { Extension } from "@tiptap/core";
import type { EditorState, Transaction } from "@tiptap/pm/state";
import { Plugin, type PluginKey, type PluginView } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import { type Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { isShownIn, windowedDocumentKey } from "../components/editor/windowedDocument";
import { blockIndexAt, changeBetween, childrenOf, lastStartAtOrBefore, noteChange, startsOf } from "./blockStarts";

/** The marks of blocks not drawn, by block: a set of the block's, or its decorations relative to its content. */
export type MarksAside = WeakMap<PMNode, DecorationSet | readonly Decoration[]>;

export interface LayerState {
  /** The marks of the blocks drawn with their text (every block's unless the document is windowed). */
  set: DecorationSet;
  /** The marks of the other blocks, put into `set` when the block is drawn. */
  aside: MarksAside;
}

/** A layer without marks (each its own: the aside is filled in place). */
export const emptyLayer = (): LayerState => ({ set: DecorationSet.empty, aside: new WeakMap() });

// The asides that ever had marks put in: a block of the others has none aside, unread.
const filledAsides = new WeakSet<MarksAside>();
/** Whether marks were ever put aside in `aside` (else every hidden block has none). */
export const asideFilled = (aside: MarksAside): boolean => filledAsides.has(aside);

/** Puts `entry` aside for `block`. */
function putAside(aside: MarksAside, block: PMNode, entry: DecorationSet | readonly Decoration[]): void {
  filledAsides.add(aside);
  aside.set(block, entry);
}

/** A layer's marks, drawn and aside, over the whole document (for tests and whole-document readers). */
export function allMarks(layer: LayerState | undefined, doc: PMNode): Decoration[] {
  if (!layer) return [];
  const out = layer.set.find();
  const inSet = new Set<number>();
  const children = (layer.set as unknown as { children: (number | DecorationSet)[] }).children;
  for (let i = 0; i < children.length; i += 3) inSet.add(children[i] as number);
  doc.forEach((block, offset) => {
    const entry = inSet.has(offset) ? undefined : layer.aside.get(block);
    if (!entry) return;
    for (const d of setFromAside(layer.aside, block, entry).find()) out.push((d as unknown as DecorationRecord).copy(d.from + offset + 1, d.to + offset + 1));
  });
  return out.sort(byStart);
}

export function decorationLayer(
  name: string,
  key: PluginKey<LayerState>,
  build: (state: EditorState, previous?: LayerState) => LayerState,
  view?: (view: EditorView) => PluginView,
  update?: (state: EditorState, previous: LayerState, change: object) => LayerState,
  prune?: (mapped: DecorationSet, tr: Transaction) => DecorationSet,
) {
  return Extension.create({
    name,
    // After the windowed document's plug-in, whose state of the step tells which blocks are drawn.
    priority: 99,
    addProseMirrorPlugins() {
      return [
        new Plugin<LayerState>({
          key,
          state: {
            init: (_config, state) => build(state),
            apply: (tr, previous, old, state) => {
              const meta: unknown = tr.getMeta(key);
              let layer = previous;
              if (tr.docChanged) {
                noteChange(tr);
                let set = previous.set.map(tr.mapping, tr.doc);
                if (prune) set = prune(set, tr);
                layer = { set, aside: keepAsideThroughEdit(previous.aside, tr, state) };
              }
              if (meta && typeof meta === "object" && update) layer = update(state, layer, meta);
              else if (meta) layer = build(state, layer);
              return turnBlocks(layer, tr, old, state);
            },
          },
          props: { decorations: (state) => key.getState(state)?.set },
          ...(view ? { view } : {}),
        }),
      ];
    },
  });
}

type SetConstructor = new (local: Decoration[], children: (number | DecorationSet)[]) => DecorationSet;
/**
 * The set of the document's own decorations `local` (ascending) and the top-level blocks' sets
 * `children` ((start, end, set) triples, ascending), made without a walk of the document's blocks.
 */
export const setOfParts = (local: Decoration[], children: (number | DecorationSet)[]) =>
  local.length === 0 && children.length === 0 ? DecorationSet.empty : new (DecorationSet as unknown as SetConstructor)(local, children);
const setOf = (children: (number | DecorationSet)[]) => setOfParts([], children);
/** A set's own decorations and its top-level blocks' (start, end, set) triples. */
export const partsOf = (set: DecorationSet) => set as unknown as { local: Decoration[]; children: (number | DecorationSet)[] };

/**
 * A block's set from what was kept aside for it. The aside is shared by the states made from one
 * another (the set's build consumes its list), so the list is copied and its set kept in its place.
 */
function setFromAside(aside: MarksAside, block: PMNode, entry: DecorationSet | readonly Decoration[]): DecorationSet {
  if (entry instanceof DecorationSet) return entry;
  const set = DecorationSet.create(block, entry.slice());
  aside.set(block, set);
  return set;
}

/**
 * The layer after the page's drawn blocks changed: the marks of blocks turned into placeholders
 * go aside, and those kept aside for blocks drawn now come in. A set with marks that do not lie
 * inside one block stays whole.
 */
function turnBlocks(layer: LayerState, tr: Transaction, old: EditorState, state: EditorState): LayerState {
  const window = windowedDocumentKey.getState(state);
  if (!window?.active || (window.show.length === 0 && window.hide.length === 0)) return layer;
  const { local, children } = partsOf(layer.set);
  if (local.length > 0) return layer;
  const before = windowedDocumentKey.getState(old);
  const leaving = new Set<number>();
  for (const node of window.hide) {
    const was = before?.shown.get(node);
    if (was === undefined) continue;
    const at = tr.docChanged ? tr.mapping.map(was, 1) : was;
    const child = layer.set.forChild(at, node);
    if (child === DecorationSet.empty || !(child instanceof DecorationSet)) continue;
    putAside(layer.aside, node, child);
    leaving.add(at);
  }
  const coming: (number | DecorationSet)[] = [];
  for (const node of window.show) {
    const entry = layer.aside.get(node);
    const at = window.shown.get(node);
    if (!entry || at === undefined || layer.set.forChild(at, node) !== DecorationSet.empty) continue;
    const set = setFromAside(layer.aside, node, entry);
    if (set !== DecorationSet.empty) coming.push(at, at + node.nodeSize, set);
  }
  if (leaving.size === 0 && coming.length === 0) return layer;
  const kept: (number | DecorationSet)[] = [];
  for (let i = 0; i < children.length; i += 3) if (!leaving.has(children[i] as number)) kept.push(children[i]!, children[i + 1]!, children[i + 2]!);
  return { set: setOf(mergeTriples(kept, coming)), aside: layer.aside };
}

/** Two lists of (start, end, set) triples, each ascending, as one. */
function mergeTriples(a: (number | DecorationSet)[], b: (number | DecorationSet)[]): (number | DecorationSet)[] {
  if (b.length === 0) return a;
  const order = Array.from({ length: b.length / 3 }, (_, i) => i).sort((x, y) => (b[x * 3] as number) - (b[y * 3] as number));
  const out: (number | DecorationSet)[] = [];
  let i = 0;
  for (const k of order) {
    const start = b[k * 3] as number;
    for (; i < a.length && (a[i] as number) < start; i += 3) out.push(a[i]!, a[i + 1]!, a[i + 2]!);
    out.push(b[k * 3]!, b[k * 3 + 1]!, b[k * 3 + 2]!);
  }
  for (; i < a.length; i += 3) out.push(a[i]!, a[i + 1]!, a[i + 2]!);
  return out;
}

/**
 * The aside through an edit: a block the edit made anew without changing its text (a mark over
 * many blocks) keeps the marks kept aside for the block it replaced.
 */
function keepAsideThroughEdit(aside: MarksAside, tr: Transaction, state: EditorState): MarksAside {
  if (!windowedDocumentKey.getState(state)?.active) return aside;
  const before = childrenOf(tr.before);
  const after = childrenOf(tr.doc);
  if (before.length !== after.length) return aside;
  // The blocks the edit changed, from its noted stretch (else found from either end).
  let start = 0;
  let end = after.length;
  const change = changeBetween(tr.before, tr.doc);
  if (change && before.length > 0) {
    const starts = startsOf(tr.before);
    start = lastStartAtOrBefore(starts, before.length, change.from);
    end = Math.min(before.length, lastStartAtOrBefore(starts, before.length, Math.max(change.from, change.oldTo - 1)) + 1);
  }
  while (start < end && after[start] === before[start]) start++;
  while (end > start && after[end - 1] === before[end - 1]) end--;
  for (let i = start; i < end; i++) {
    const was = before[i]!;
    const now = after[i]!;
    const entry = was === now ? undefined : aside.get(was);
    if (entry && !aside.has(now) && was.content.size === now.content.size && was.textContent === now.textContent) putAside(aside, now, entry);
  }
  return aside;
}

// The view's own record of a decoration and of a set (positions relative to a block's content).
interface DecorationRecord {
  copy(from: number, to: number): Decoration;
  eq(other: Decoration, offset?: number): boolean;
}
const byStart = (a: Decoration, b: Decoration) => a.from - b.from || a.to - b.to;

function sameDecorations(a: Decoration[], b: Decoration[]): boolean {
  if (a.length !== b.length) return false;
  b.sort(byStart);
  return a.every((d, i) => (d as unknown as DecorationRecord).eq(b[i]!));
}

/**
 * The layer of `decorations` over the state's document, placed one top-level block at a time: the
 * blocks drawn with their text get their sets (a block whose decorations are those it has in
 * `previous` keeps that very set, which the page compares by identity before it compares the
 * decorations one by one), the others keep theirs aside. Decorations that do not lie inside one
 * block leave the whole set to `DecorationSet.create`. Consumes `decorations`.
 */
export function placeByBlock(state: EditorState, decorations: Decoration[], previous: LayerState = emptyLayer()): LayerState {
  const aside: MarksAside = new WeakMap();
  const set = byBlock(state.doc, decorations, previous.set, (block) => isShownIn(state, block), aside);
  return { set, aside };
}

/** The set of `decorations` over `doc`, built one top-level block at a time, every block drawn (`placeByBlock`). */
export function decorationsByBlock(doc: PMNode, decorations: Decoration[], previous: DecorationSet = DecorationSet.empty): DecorationSet {
  return byBlock(doc, decorations, previous, () => true, new WeakMap());
}

function byBlock(doc: PMNode, decorations: Decoration[], previous: DecorationSet, drawn: (block: PMNode) => boolean, aside: MarksAside): DecorationSet {
  if (decorations.length === 0) return DecorationSet.empty;
  decorations.sort(byStart);
  const blocks = childrenOf(doc);
  const starts = startsOf(doc);
  const children: (number | DecorationSet)[] = [];
  const hidden: [PMNode, Decoration[]][] = [];
  for (let i = 0; i < decorations.length; ) {
    const index = blockIndexAt(doc, decorations[i]!.from);
    const block = blocks[index];
    const offset = starts[index]!;
    const end = offset + (block?.nodeSize ?? 0);
    if (!block || block.isLeaf || decorations[i]!.from <= offset) return DecorationSet.create(doc, decorations);
    const own: Decoration[] = [];
    for (; i < decorations.length && decorations[i]!.from < end; i++) {
      const d = decorations[i]!;
      if (d.to >= end) return DecorationSet.create(doc, decorations);
      own.push((d as unknown as DecorationRecord).copy(d.from - offset - 1, d.to - offset - 1));
    }
    if (own.length === 0) return DecorationSet.create(doc, decorations);
    if (!drawn(block)) {
      hidden.push([block, own]);
      continue;
    }
    const before = previous.forChild(offset, block);
    const kept = before instanceof DecorationSet && before !== DecorationSet.empty && sameDecorations(own, before.find()) ? before : null;
    children.push(offset, end, kept ?? DecorationSet.create(block, own));
  }
  for (const [block, own] of hidden) putAside(aside, block, own);
  return setOf(children);
}

/**
 * The layer with the marks of the top-level blocks at `targets` replaced by `marks` (every one of
 * them inside one of those blocks): drawn blocks get a new set, the others' go aside. Costs the
 * blocks named and the blocks in the set, not the document.
 */
export function replaceBlockMarks(state: EditorState, layer: LayerState, targets: ReadonlySet<number>, marks: Decoration[]): LayerState {
  const { doc } = state;
  const starts = startsOf(doc);
  let set = layer.set;
  const { local, children } = partsOf(set);
  if (local.length > 0) {
    for (const index of targets) {
      const stale = set.find(starts[index]!, starts[index + 1]!);
      if (stale.length > 0) set = set.remove(stale);
    }
  } else {
    const kept: (number | DecorationSet)[] = [];
    for (let i = 0; i < children.length; i += 3) if (!targets.has(blockIndexAt(doc, children[i] as number))) kept.push(children[i]!, children[i + 1]!, children[i + 2]!);
    if (kept.length !== children.length) set = setOf(kept);
  }
  const drawn: Decoration[] = [];
  const hidden = new Map<number, Decoration[]>();
  for (const d of marks) {
    const index = blockIndexAt(doc, d.from);
    if (isShownIn(state, doc.child(index))) drawn.push(d);
    else {
      let own = hidden.get(index);
      if (!own) hidden.set(index, (own = []));
      own.push((d as unknown as DecorationRecord).copy(d.from - starts[index]! - 1, d.to - starts[index]! - 1));
    }
  }
  // Hidden blocks left without marks forget those kept aside (none where nothing was put aside).
  const filled = asideFilled(layer.aside);
  for (const index of filled ? targets : hidden.keys()) {
    const block = doc.child(index);
    const own = hidden.get(index);
    if (own) putAside(layer.aside, block, own);
    else if (layer.aside.has(block)) layer.aside.set(block, []);
  }
  if (drawn.length === 0) return { set, aside: layer.aside };
  const coming = partsOf(set).local.length === 0 ? blockTriples(doc, starts, drawn) : null;
  return { set: coming ? setOf(mergeTriples(partsOf(set).children, coming)) : set.add(doc, drawn), aside: layer.aside };
}

/**
 * The (start, end, set) triples of `marks` by top-level block of `doc`, whose blocks' starts are
 * `starts`, ascending; null when a mark does not lie inside one block. Costs the marks' blocks,
 * where adding to a set walks every block of the document.
 */
function blockTriples(doc: PMNode, starts: Int32Array, marks: Decoration[]): (number | DecorationSet)[] | null {
  marks.sort(byStart);
  const out: (number | DecorationSet)[] = [];
  for (let i = 0; i < marks.length; ) {
    const index = lastStartAtOrBefore(starts, doc.childCount, marks[i]!.from);
    const block = doc.child(index);
    const offset = starts[index]!;
    const end = offset + block.nodeSize;
    if (block.isLeaf || marks[i]!.from <= offset) return null;
    const own: Decoration[] = [];
    for (; i < marks.length && marks[i]!.from < end; i++) {
      const d = marks[i]!;
      if (d.to >= end) return null;
      own.push((d as unknown as DecorationRecord).copy(d.from - offset - 1, d.to - offset - 1));
    }
    out.push(offset, end, DecorationSet.create(block, own));
  }
  return out;
}

/**
 * The set of `before`'s blocks' (start, end, set) triples, the stretch from `from` to `oldTo` (the
 * start of a top-level block and the end of one) left out and those after it moved to end at `to`
 * instead; null when a mark does not lie inside one block or a block crosses the stretch's ends.
 * Costs the set's entries, where mapping it reads the blocks before the edit.
 */
export function setOutside(set: DecorationSet, from: number, oldTo: number, to: number): DecorationSet | null {
  const { local, children } = partsOf(set);
  if (local.length > 0) return null;
  const by = to - oldTo;
  const kept: (number | DecorationSet)[] = [];
  for (let i = 0; i < children.length; i += 3) {
    const start = children[i] as number;
    const end = children[i + 1] as number;
    if (end <= from) kept.push(start, end, children[i + 2]!);
    else if (start >= oldTo) kept.push(start + by, end + by, children[i + 2]!);
    else if (start < from || end > oldTo) return null;
  }
  return setOf(kept);
}

/**
 * `set` with its marks from `from` to `to` (the start of a top-level block of `doc` and the end of
 * one) replaced by `marks`, each inside a block of that stretch; `starts` are the blocks' starts.
 * Costs the stretch and the set's entries, not the document. Consumes `marks`.
 */
export function replaceStretchMarks(doc: PMNode, starts: Int32Array, set: DecorationSet, from: number, to: number, marks: Decoration[]): DecorationSet {
  const { local, children } = partsOf(set);
  const coming = local.length === 0 ? blockTriples(doc, starts, marks) : null;
  if (!coming) {
    const stale = set.find(from, to).filter((d) => d.from >= from && d.to <= to);
    return set.remove(stale).add(doc, marks);
  }
  const kept: (number | DecorationSet)[] = [];
  for (let i = 0; i < children.length; i += 3) if ((children[i] as number) < from || (children[i + 1] as number) > to) kept.push(children[i]!, children[i + 1]!, children[i + 2]!);
  return setOf(mergeTriples(kept, coming));
}

/**
 * `doc.textBetween(from, to)`, read inside the top-level block that holds the range (found by a
 * search over the blocks' starts, where the document's own lookup walks the blocks before it).
 */
export function textBetweenInBlock(doc: PMNode, from: number, to: number): string {
  if (doc.childCount === 0) return doc.textBetween(from, to);
  const index = blockIndexAt(doc, from);
  const start = startsOf(doc)[index]!;
  const block = doc.child(index);
  if (from <= start || to >= start + block.nodeSize) return doc.textBetween(from, to);
  return block.textBetween(from - start - 1, to - start - 1);
}
