// The page side of a windowed document: the block views (the real block, or an empty placeholder
// of the block's height), and the watcher that reports the blocks around the viewport after each
// scroll and keeps the text in view steady when placeholders above it turn into real blocks.
import { Extension } from "@tiptap/core";
import type { Node as PMNode, Schema } from "@tiptap/pm/model";
import { DOMSerializer } from "@tiptap/pm/model";
import { type EditorState, Selection, TextSelection } from "@tiptap/pm/state";
import { DecorationSet, type EditorView, type NodeView, type NodeViewConstructor } from "@tiptap/pm/view";
import { afterPaintTask } from "../../utils/nextTask";
import { childrenOf, lastStartAtOrBefore, startsAfterEdit, startsOf } from "../../extensions/blockStarts";
import { type DescLike, indexBlockPositions, noteBlocksUpdated, updatingBlocks } from "./windowedPositions";
import { type BlockRange, HeightCache, type WindowMeta, isShownIn, windowedDocumentKey, windowedDocumentPlugin } from "./windowedDocument";

/** The viewport range reaches this many screens above and below the visible area. */
const MARGIN_SCREENS = 2;
/** A new range is reported once the shown one no longer covers this many screens around the view. */
const NEEDED_SCREENS = 1;

const caches = new WeakMap<EditorView, HeightCache>();
export const heightsOf = (view: EditorView): HeightCache => {
  let cache = caches.get(view);
  if (!cache) caches.set(view, (cache = new HeightCache()));
  return cache;
};

// Whether `node` is the top-level block of `doc` at `pos` (the views of nested blocks are the plain
// kind), found by a search over the starts: the document's own lookup walks every block before it.
function isTopLevelAt(doc: PMNode, pos: number, node: PMNode): boolean {
  if (doc.childCount === 0) return false;
  const starts = startsOf(doc);
  const index = lastStartAtOrBefore(starts, doc.childCount, pos);
  return starts[index] === pos && doc.child(index) === node;
}

// How many top-level blocks each view has drawn with their text.
const drawnCounts = new WeakMap<EditorView, number>();

/**
 * One block in this many drawn as placeholders is drawn as a block instead of an inline block, so
 * that a run of them is cut into stretches of line boxes: a change of one placeholder (its height,
 * its turn into text) lays out its own stretch, where a run of thousands was laid out whole. Each
 * break is a block more that every key's layout goes over (one in 64 cost a letter 1–2 ms). Which
 * ones is kept per block, so that every view of a state draws the same.
 */
export const PLACEHOLDER_BREAK_EVERY = 512;
const breaks = new WeakMap<PMNode, boolean>();
let placeholdersSeen = 0;
function isBreak(node: PMNode): boolean {
  let brk = breaks.get(node);
  if (brk === undefined) {
    placeholdersSeen = (placeholdersSeen + 1) % PLACEHOLDER_BREAK_EVERY;
    breaks.set(node, (brk = placeholdersSeen === 0));
  }
  return brk;
}

class BlockView implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement | null = null;

  readonly shown: boolean;

  constructor(
    private node: PMNode,
    private readonly view: EditorView,
  ) {
    const shown = (this.shown = isShownIn(view.state, node));
    const rendered = DOMSerializer.renderSpec(document, node.type.spec.toDOM!(node));
    this.dom = rendered.dom as HTMLElement;
    if (shown) {
      this.contentDOM = (rendered.contentDOM as HTMLElement | undefined) ?? null;
      drawnCounts.set(view, (drawnCounts.get(view) ?? 0) + 1);
      return;
    }
    this.dom.setAttribute("contenteditable", "false");
    this.dom.setAttribute(PLACEHOLDER, "");
    if (isBreak(node)) this.dom.setAttribute(PLACEHOLDER_BREAK, "");
    this.dom.style.height = `${Math.round(heightsOf(view).heightOf(node))}px`;
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type || !node.sameMarkup(this.node) || isShownIn(this.view.state, node) !== this.shown) return false;
    if (!this.shown && node !== this.node) {
      this.dom.style.height = `${Math.round(heightsOf(this.view).heightOf(node))}px`;
      this.dom.toggleAttribute(PLACEHOLDER_BREAK, isBreak(node));
    }
    this.node = node;
    return true;
  }

  ignoreMutation(mutation: MutationRecord | { type: "selection"; target: Node }): boolean {
    // A placeholder holds no text of its own; a real block is read as the editor reads any block.
    return !this.shown || (!this.contentDOM && mutation.type !== "selection");
  }

  destroy(): void {
    if (this.shown) drawnCounts.set(this.view, drawnCounts.get(this.view)! - 1);
  }

}

export const PLACEHOLDER = "data-window-placeholder";
/** On the placeholders drawn as blocks, which end a run's line boxes. */
export const PLACEHOLDER_BREAK = "data-window-break";
/** On the editor's element while its document is windowed. */
export const WINDOWED = "data-windowed";

/** The views of a windowed document's blocks, for every node type with content. */
export function windowedNodeViews(schema: Schema): Record<string, NodeViewConstructor> {
  const views: Record<string, NodeViewConstructor> = {};
  for (const type of Object.values(schema.nodes)) {
    if (type.isLeaf || type.isInline || type === schema.topNodeType || !type.spec.toDOM) continue;
    views[type.name] = (node, view, getPos) => {
      const pos = getPos();
      const topLevel = drawingTopLevel === node || (pos !== undefined && isTopLevelAt(view.state.doc, pos, node));
      if (!topLevel) {
        const rendered = DOMSerializer.renderSpec(document, node.type.spec.toDOM!(node));
        return { dom: rendered.dom, contentDOM: rendered.contentDOM ?? null };
      }
      return new BlockView(node, view);
    };
  }
  return views;
}

/** A top-level block on the page: its start in the document and its element. */
export interface PageBlock {
  node: PMNode;
  offset: number;
  dom: HTMLElement;
}

// The editor's own record of each top-level block on the page.
interface ViewDescLike {
  node: PMNode | null;
  dom: Node;
  spec?: unknown;
  markDamage(damage: number): void;
}
// The damage that makes the page draw a block afresh.
const STRUCTURE = 4;
const descsOf = (view: EditorView): ViewDescLike[] => (view as unknown as { docView?: { children: ViewDescLike[] } }).docView?.children ?? [];

/**
 * Before the page takes `state`: the blocks it keeps whose text is to be shown or left out are
 * marked for drawing again (the page redraws only what changed, and these did not). Answers their
 * indices.
 */
function markTurned(view: EditorView, state: EditorState): number[] {
  const next = windowedDocumentKey.getState(state);
  if (!next?.active || (next.show.length === 0 && next.hide.length === 0) || next === windowedDocumentKey.getState(view.state)) return [];
  const show = new Set(next.show);
  const hide = new Set(next.hide);
  const descs = descsOf(view);
  const turned: number[] = [];
  for (let i = 0; i < descs.length; i++) {
    const desc = descs[i]!;
    if (!(desc.spec instanceof BlockView) || !desc.node) continue;
    if (desc.spec.shown ? hide.has(desc.node) : show.has(desc.node)) {
      desc.markDamage(STRUCTURE);
      turned.push(i);
    }
  }
  return turned;
}

/**
 * Where the blocks of a document's view may have been damaged before its next update: the blocks
 * drawn with their text (a placeholder reads no change from the page), those to be shown in `doc`
 * by their start and how many there are on the page, and the blocks marked for turning, by their
 * index.
 */
interface DamageSources {
  doc: PMNode;
  shown: ReadonlyMap<PMNode, number>;
  drawn: number;
  turned: readonly number[];
}
const damageSources = new WeakMap<object, DamageSources>();

/** The document's top-level blocks with their elements, in order. */
export function pageBlocks(view: EditorView): PageBlock[] {
  const descs = descsOf(view);
  const blocks: PageBlock[] = [];
  let offset = 0;
  for (const desc of descs) {
    if (desc.node) {
      if (desc.dom instanceof HTMLElement) blocks.push({ node: desc.node, offset, dom: desc.dom });
      offset += desc.node.nodeSize;
    }
  }
  return blocks;
}

const isPlaceholder = (block: PageBlock) => block.dom.hasAttribute(PLACEHOLDER);

/**
 * Gives each placeholder the height of its block (only elements whose height changed are
 * touched). (One element as tall as a whole run of far blocks made each key take seconds in
 * WebKitGTK, and so did placeholders left out of the page.)
 */
export function sizePlaceholders(blocks: PageBlock[], heights: HeightCache): void {
  for (const block of blocks) {
    if (!isPlaceholder(block)) continue;
    const value = `${Math.round(heights.heightOf(block.node))}px`;
    if (block.dom.style.height !== value) block.dom.style.height = value;
  }
}

/**
 * The index of the block at height `y` of the page: the last whose top is at or above it (the
 * first when none is). The blocks' tops go down the page in order.
 */
export function blockAtY(blocks: PageBlock[], y: number): number {
  let low = 0;
  let high = blocks.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >>> 1;
    if (blocks[mid]!.dom.getBoundingClientRect().top <= y) low = mid;
    else high = mid - 1;
  }
  return low;
}

/**
 * The block whose place the view keeps: the first real block in the visible area, else the
 * placeholder at the top of the view. Found from the block at the top of the view, so that only
 * the blocks in view are looked at.
 */
function viewAnchor(blocks: PageBlock[], area: DOMRect): { index: number; node: PMNode; top: number } | null {
  let fallback: { index: number; node: PMNode; top: number } | null = null;
  for (let i = blockAtY(blocks, area.top); i < blocks.length; i++) {
    const dom = blocks[i]!.dom;
    const real = !isPlaceholder(blocks[i]!);
    const rect = dom.getBoundingClientRect();
    if (rect.bottom <= area.top) continue;
    if (rect.top >= area.bottom) break;
    if (real) return { index: i, node: blocks[i]!.node, top: rect.top };
    fallback ??= { index: i, node: blocks[i]!.node, top: rect.top };
  }
  return fallback;
}

function rangeOf(blocks: PageBlock[], first: number, last: number): BlockRange {
  return { from: blocks[first]!.offset, to: blocks[last]!.offset + blocks[last]!.node.nodeSize };
}

const scrollParent = (dom: HTMLElement): HTMLElement | null => {
  for (let el = dom.parentElement; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if (overflow === "auto" || overflow === "scroll") return el;
  }
  return null;
};

/** A real block's height on the page with the space below it. */
function measuredHeight(dom: HTMLElement): number {
  return dom.getBoundingClientRect().height + (parseFloat(getComputedStyle(dom).marginBottom) || 0);
}

/**
 * Watches the scroll of a windowed document's view: after each scroll or resize (once a frame)
 * it measures the real blocks, reports the blocks within a couple of screens of the visible area
 * when the shown ones no longer cover it, and then moves the scroll by what the blocks above the
 * first visible one grew or shrank, so that the visible text stays where it was.
 */
export class WindowWatcher {
  private frame = 0;
  private scroller: HTMLElement | null = null;
  // The height cache's version the placeholders were last all sized for.
  private sized = -1;
  private readonly observer: ResizeObserver | null;

  constructor(private readonly view: EditorView) {
    document.addEventListener("scroll", this.onScroll, { capture: true, passive: true });
    this.observer = typeof ResizeObserver === "function" ? new ResizeObserver(() => this.schedule()) : null;
    this.update();
  }

  private onScroll = (event: Event) => {
    const target = event.target;
    if (target instanceof Node && target.contains(this.view.dom)) this.schedule();
  };

  schedule(): void {
    if (this.frame || !windowedDocumentKey.getState(this.view.state)?.active) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.run();
    });
  }

  update(): void {
    if (!windowedDocumentKey.getState(this.view.state)?.active) return;
    if (!this.scroller) this.schedule();
  }

  private run(): void {
    const { view } = this;
    if (view.isDestroyed || !view.dom.isConnected) return;
    const state = windowedDocumentKey.getState(view.state);
    if (!state?.active) return;
    if (!this.scroller || !this.scroller.contains(view.dom)) {
      this.scroller = scrollParent(view.dom);
      if (this.scroller) this.observer?.observe(this.scroller);
    }
    const scroller = this.scroller;
    if (!scroller) return;
    const heights = heightsOf(view);
    let blocks = pageBlocks(view);
    if (blocks.length === 0) return;
    const area = scroller.getBoundingClientRect();
    const screen = Math.max(area.height, 1);
    // What the author sees now, before anything moves: the first real block in view, else the
    // stretch at the top of the view.
    const anchor = viewAnchor(blocks, area);

    heights.setWidth(view.dom.clientWidth);
    for (const block of blocks) if (!isPlaceholder(block)) heights.record(block.node, measuredHeight(block.dom));
    // A placeholder is given its height when it is drawn; they all change only with the estimate or the width.
    const resize = () => {
      if (this.sized === heights.version) return;
      sizePlaceholders(blocks, heights);
      this.sized = heights.version;
    };
    resize();
    const at = (y: number) => blockAtY(blocks, y);
    const needed = rangeOf(blocks, at(area.top - NEEDED_SCREENS * screen), at(area.bottom + NEEDED_SCREENS * screen));
    const current = state.viewport;
    if (!current || current.from > needed.from || current.to < needed.to) {
      const wanted = rangeOf(blocks, at(area.top - MARGIN_SCREENS * screen), at(area.bottom + MARGIN_SCREENS * screen));
      const meta: WindowMeta = { viewport: wanted };
      view.dispatch(view.state.tr.setMeta(windowedDocumentKey, meta).setMeta("addToHistory", false));
      blocks = pageBlocks(view);
      resize();
    }
    if (!anchor) return;
    const index = blocks[anchor.index]?.node === anchor.node ? anchor.index : blocks.findIndex((b) => b.node === anchor.node);
    if (index < 0) return;
    const shift = blocks[index]!.dom.getBoundingClientRect().top - anchor.top;
    if (Math.abs(shift) >= 0.5) scroller.scrollTop += shift;
  }

  destroy(): void {
    if (this.frame) cancelAnimationFrame(this.frame);
    document.removeEventListener("scroll", this.onScroll, { capture: true });
    this.observer?.disconnect();
  }
}

/**
 * Ctrl+Home and Ctrl+End (with Shift, extending the selection) in a windowed document: the page's
 * own movement would stop at the last real block, so the caret is set in the document.
 */
function documentEndKey(view: EditorView, event: KeyboardEvent): boolean {
  if (!event.ctrlKey || event.altKey || event.metaKey || (event.key !== "Home" && event.key !== "End")) return false;
  if (!windowedDocumentKey.getState(view.state)?.active) return false;
  const { doc, selection } = view.state;
  const target = event.key === "End" ? Selection.atEnd(doc) : Selection.atStart(doc);
  const next = event.shiftKey ? TextSelection.between(selection.$anchor, target.$head) : target;
  view.dispatch(view.state.tr.setSelection(next).scrollIntoView());
  return true;
}

/** The windowing of very long documents, in the editor's extension set. */
export const WindowedDocument = Extension.create({
  name: "windowedDocument",
  addProseMirrorPlugins() {
    const plugin = windowedDocumentPlugin((view) => new WindowWatcher(view));
    plugin.props.handleKeyDown = documentEndKey;
    plugin.props.attributes = (state): Record<string, string> => (windowedDocumentKey.getState(state)?.active ? { [WINDOWED]: "" } : {});
    return [plugin];
  },
});

// The editor's own records of the document's view and of decoration sets, as far as the update of
// a few changed blocks reads them.
interface DocViewLike {
  node: PMNode;
  damage: number;
  innerDeco: unknown;
  outerDeco: readonly unknown[];
  children: BlockDescLike[];
  contentDOM: HTMLElement | null;
  updateInner(node: PMNode, outerDeco: readonly unknown[], innerDeco: unknown, view: EditorView, pos: number): void;
  updateOuterDeco(outerDeco: readonly unknown[]): void;
}
interface BlockDescLike {
  node: PMNode | null;
  dom: Node;
  contentDOM: Node | null;
  spec?: unknown;
  damage: number;
  innerDeco: unknown;
  outerDeco: readonly DecorationLike[];
  update(node: PMNode, outerDeco: readonly DecorationLike[], innerDeco: unknown, view: EditorView, pos: number): boolean;
  updateChildren(view: EditorView, pos: number): void;
  destroy(): void;
}
interface DecorationLike {
  from: number;
  to: number;
  inline: boolean;
  widget: boolean;
  type: { eq(other: unknown): boolean };
}
interface DecoSetLike {
  local: readonly DecorationLike[];
  children: readonly (number | object)[];
}
// The editor's way of drawing a node afresh (the static `create` of its view records).
type DrawNode = (parent: DocViewLike, node: PMNode, outerDeco: readonly DecorationLike[], innerDeco: unknown, view: EditorView, pos: number) => BlockDescLike;
type GroupConstructor = new (members: unknown[]) => unknown;
// The damage of a view whose only change is below it.
const CHILD = 1;

/** The sets of a view's decorations (a group holds several), or null for any other kind. */
function decorationMembers(deco: unknown): DecoSetLike[] | null {
  if (deco === DecorationSet.empty) return [];
  if (deco instanceof DecorationSet) return [deco as unknown as DecoSetLike];
  const members = (deco as { members?: unknown[] }).members;
  if (!Array.isArray(members) || !members.every((m) => m instanceof DecorationSet)) return null;
  return members as unknown as DecoSetLike[];
}

/** A top-level block of the next document to draw again: updated from view `from`, or new (-1). */
interface BlockStep {
  index: number;
  offset: number;
  from: number;
  inner: unknown;
  outer: readonly DecorationLike[];
}

/**
 * The update of a document's view block by block: the blocks from `start` to `oldEnd` of the old
 * document are the blocks from `start` to `newEnd` of the next (the stretch an edit replaced), and
 * `steps` are the blocks of the next document to draw again, in order.
 */
interface BlockPlan {
  start: number;
  oldEnd: number;
  newEnd: number;
  steps: BlockStep[];
}


/** Whether a view's node decorations are those of `locals` from `from` to `to` (as the editor compares them). */
function sameOuter(have: readonly DecorationLike[], locals: readonly DecorationLike[], from: number, to: number): boolean {
  if (have.length !== to - from) return false;
  for (let m = 0; m < have.length; m++) if (have[m] !== locals[from + m] && !have[m]!.type.eq(locals[from + m]!.type)) return false;
  return true;
}

/** The document's own decorations if they are all node decorations (else null), and whether it has any. */
function blockDecorations(members: DecoSetLike[]): boolean | null {
  let any = false;
  for (const set of members) {
    for (const d of set.local) if (d.inline || d.widget) return null;
    if (set.local.length > 0) any = true;
  }
  return any;
}

/** Moves each member's place past the block from `offset` to `end`; false if a set starts inside it (it is not a block's). */
function pastBlock(members: DecoSetLike[], places: number[], offset: number, end: number): boolean {
  for (let k = 0; k < members.length; k++) {
    const list = members[k]!.children;
    if (list[places[k]!] === offset) places[k]! += 3;
    if (places[k]! < list.length && (list[places[k]!] as number) < end) return false;
  }
  return true;
}

/** Member `k`'s set of the block at `offset` that its place was just moved past, or null. */
function setBehind(members: DecoSetLike[], places: number[], k: number, offset: number): unknown {
  const at = places[k]! - 3;
  const list = members[k]!.children;
  return at >= 0 && list[at] === offset ? list[at + 2]! : null;
}

/** Whether a block's sets before and after, member by member, are the very same. */
function sameSets(old: DecoSetLike[], oldPlaces: number[], oldOffset: number, members: DecoSetLike[], places: number[], offset: number): boolean {
  let m = 0;
  let n = 0;
  for (;;) {
    while (m < old.length && setBehind(old, oldPlaces, m, oldOffset) === null) m++;
    while (n < members.length && setBehind(members, places, n, offset) === null) n++;
    if (m === old.length || n === members.length) return m === old.length && n === members.length;
    if (setBehind(old, oldPlaces, m, oldOffset) !== setBehind(members, places, n, offset)) return false;
    m++;
    n++;
  }
}

/** The first of the sorted triples (start, end, value) of `list` that starts at or after `pos`. */
function firstTripleFrom(list: readonly unknown[], pos: number): number {
  let low = 0;
  let high = list.length / 3;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if ((list[mid * 3] as number) < pos) low = mid + 1;
    else high = mid;
  }
  return low * 3;
}

/** The positions of the next document from the first to the end of the last entry found changed. */
interface Span {
  from: number;
  to: number;
}

/**
 * Widens `span` over the entries in which the sorted triples (start, end, value) of `old` from
 * `oldFrom` to `oldTo` and those of `now` from `newFrom` on differ: a stretch of kept blocks, the
 * same in both documents, moved by `newFrom - oldFrom`. Compared from either end; values alike are
 * the same or those `same` takes for alike.
 */
function widenOverChanged(old: readonly unknown[], now: readonly unknown[], same: (a: unknown, b: unknown) => boolean, oldFrom: number, oldTo: number, newFrom: number, span: Span): void {
  const shift = newFrom - oldFrom;
  let a = firstTripleFrom(old, oldFrom);
  let b = firstTripleFrom(now, newFrom);
  const aEnd = firstTripleFrom(old, oldTo);
  const bEnd = firstTripleFrom(now, oldTo + shift);
  const alike = (i: number, j: number) => (old[i] as number) + shift === now[j] && (old[i + 1] as number) + shift === now[j + 1] && (old[i + 2] === now[j + 2] || same(old[i + 2], now[j + 2]));
  while (a < aEnd && b < bEnd && alike(a, b)) {
    a += 3;
    b += 3;
  }
  if (a === aEnd && b === bEnd) return;
  let c = aEnd - 3;
  let d = bEnd - 3;
  while (c >= a && d >= b && alike(c, d)) {
    c -= 3;
    d -= 3;
  }
  if (a < aEnd) span.from = Math.min(span.from, (old[a] as number) + shift);
  if (b < bEnd) span.from = Math.min(span.from, now[b] as number);
  if (c >= a) span.to = Math.max(span.to, (old[c + 1] as number) + shift);
  if (d >= b) span.to = Math.max(span.to, now[d + 1] as number);
}

const sameSet = () => false;
const sameDecoration = (a: unknown, b: unknown) => (a as DecorationLike).type.eq((b as DecorationLike).type);
const asTriples = (decorations: readonly DecorationLike[]): unknown[] => decorations.flatMap((d) => [d.from, d.to, d]);

/** How many blocks the plans looked at one by one, and whose damage they read (for tests). */
export const planCounts = { blocks: 0, damage: 0 };

/**
 * The blocks whose view the document's update would change: the stretch between the blocks an
 * edit kept at either end (where it added or removed blocks), and the kept blocks that were
 * damaged or whose decorations changed. The document's own decorations, before and after, may only
 * be node decorations of its blocks (no widgets between them, no inline ones across them); a kept
 * block's sets before and after are compared by identity, member by member (the layers keep a
 * block's set while its marks stay). Only the blocks from the first to the last one changed are
 * looked at one by one: the kept blocks' entries in the sets are compared in bulk at either end,
 * and the blocks' starts come from those of the document before. `whole` looks at every block.
 * Null when the editor's own update is needed.
 */
export function planBlocks(docView: DocViewLike, next: PMNode, innerDeco: unknown, whole = false): BlockPlan | null {
  const before = childrenOf(docView.node);
  const after = childrenOf(next);
  const descs = docView.children;
  const contentDOM = docView.contentDOM;
  if (descs.length !== before.length || !contentDOM) return null;
  const members = decorationMembers(innerDeco);
  const old = decorationMembers(docView.innerDeco);
  if (!members || !old) return null;
  const hasLocals = blockDecorations(members);
  const hadLocals = blockDecorations(old);
  if (hasLocals === null || hadLocals === null) return null;
  const locals = hasLocals ? (innerDeco as { locals(node: PMNode): readonly DecorationLike[] }).locals(next) : [];
  const shortest = Math.min(before.length, after.length);
  let start = 0;
  while (start < shortest && after[start] === before[start]) start++;
  let tail = 0;
  while (tail < shortest - start && after[after.length - 1 - tail] === before[before.length - 1 - tail]) tail++;
  const oldEnd = before.length - tail;
  const newEnd = after.length - tail;
  const shift = before.length - after.length;
  const oldStarts = startsOf(docView.node);
  const newStarts = startsAfterEdit(oldStarts, next, start, oldEnd, newEnd);
  // The blocks looked at one by one, from `first` to before `last`.
  let first = 0;
  let last = after.length;
  if (!whole && members.length === old.length) {
    const edited = start < oldEnd || start < newEnd;
    const prefixEnd = oldStarts[start]!;
    const oldTail = oldStarts[oldEnd]!;
    const newTail = newStarts[newEnd]!;
    const span: Span = { from: edited ? prefixEnd : Number.POSITIVE_INFINITY, to: edited ? newTail : Number.NEGATIVE_INFINITY };
    const widen = (was: readonly unknown[], now: readonly unknown[], same: (a: unknown, b: unknown) => boolean) => {
      widenOverChanged(was, now, same, 0, prefixEnd, 0, span);
      widenOverChanged(was, now, same, oldTail, oldStarts[before.length]!, newTail, span);
    };
    for (let k = 0; k < members.length; k++) widen(old[k]!.children, members[k]!.children, sameSet);
    if (hasLocals || hadLocals) {
      const oldLocals = hadLocals ? (docView.innerDeco as { locals(node: PMNode): readonly DecorationLike[] }).locals(docView.node) : [];
      widen(asTriples(oldLocals), asTriples(locals), sameDecoration);
    }
    // The kept blocks the page damaged, looked for where it can have damaged them.
    const damagedAt = (j: number) => {
      planCounts.damage++;
      if (descs[j]!.damage === 0 || (j >= start && j < oldEnd)) return;
      const at = j < start ? j : j - shift;
      span.from = Math.min(span.from, newStarts[at]!);
      span.to = Math.max(span.to, newStarts[at + 1]!);
    };
    const sources = damageSources.get(docView);
    let listed = sources?.doc === docView.node;
    if (sources && listed) {
      for (const j of sources.turned) damagedAt(j);
      // (Every block drawn with its text is one of those to be shown, or all are looked at.)
      let drawn = 0;
      for (const [block, at] of sources.shown) {
        const j = lastStartAtOrBefore(oldStarts, before.length, at);
        if (before[j] !== block) break;
        if ((descs[j]!.spec as BlockView | undefined)?.shown) drawn++;
        damagedAt(j);
      }
      listed = drawn === sources.drawn;
    }
    if (!listed) for (let j = 0; j < descs.length; j++) damagedAt(j);
    if (span.from >= span.to) first = last = edited ? start : after.length;
    else {
      first = lastStartAtOrBefore(newStarts, after.length, span.from);
      last = Math.min(after.length, lastStartAtOrBefore(newStarts, after.length, span.to - 1) + 1);
    }
  }
  const offsetAt = newStarts[first]!;
  const places = members.map((set) => firstTripleFrom(set.children, offsetAt));
  const oldPlaces = old.map((set) => firstTripleFrom(set.children, offsetAt));
  let local = 0;
  while (local < locals.length && locals[local]!.from < offsetAt) local++;
  const steps: BlockStep[] = [];
  let offset = offsetAt;
  let oldOffset = offsetAt;
  // Past the old blocks the edit replaced: the offset after them, or -1.
  const pastReplaced = (at: number): number => {
    for (let j = start; j < oldEnd; j++) {
      const endOf = at + before[j]!.nodeSize;
      if (!pastBlock(old, oldPlaces, at, endOf)) return -1;
      at = endOf;
    }
    return at;
  };
  for (let i = first; i < last; i++) {
    planCounts.blocks++;
    const node = after[i]!;
    const end = offset + node.nodeSize;
    if (!pastBlock(members, places, offset, end)) return null;
    // Its node decorations.
    const outerFrom = local;
    for (; local < locals.length && locals[local]!.from === offset; local++) if (locals[local]!.to !== end) return null;
    if (local < locals.length && locals[local]!.from < end) return null;
    const inReplaced = i >= start && i < newEnd;
    if (i === start && (oldOffset = pastReplaced(oldOffset)) < 0) return null;
    let changed = inReplaced;
    const from = !inReplaced ? (i < start ? i : i + shift) : i < oldEnd ? i : -1;
    if (!inReplaced) {
      const oldEndOf = oldOffset + node.nodeSize;
      if (!pastBlock(old, oldPlaces, oldOffset, oldEndOf)) return null;
      const desc = descs[from]!;
      changed = desc.damage !== 0 || !sameSets(old, oldPlaces, oldOffset, members, places, offset) || ((hasLocals || hadLocals) && !sameOuter(desc.outerDeco, locals, outerFrom, local));
      oldOffset = oldEndOf;
    }
    if (changed) {
      // (The page is read only for the blocks drawn again.)
      const desc = from >= 0 ? descs[from]! : null;
      if (desc && (desc.dom.parentNode !== contentDOM || (!inReplaced && desc.node !== node))) return null;
      const sets: unknown[] = [];
      for (let k = 0; k < members.length && !node.isLeaf; k++) {
        const set = setBehind(members, places, k, offset);
        if (set !== null) sets.push(set);
      }
      const inner = sets.length === 0 ? DecorationSet.empty : sets.length === 1 ? sets[0] : new ((innerDeco as object).constructor as GroupConstructor)(sets);
      steps.push({ index: i, offset, from, inner, outer: locals.slice(outerFrom, local) });
    }
    offset = end;
  }
  if (start === last && pastReplaced(oldOffset) < 0) return null;
  if (last === after.length) {
    for (let k = 0; k < members.length; k++) if (places[k]! < members[k]!.children.length) return null;
    for (let k = 0; k < old.length; k++) if (oldPlaces[k]! < old[k]!.children.length) return null;
    if (local < locals.length) return null;
  }
  return { start, oldEnd, newEnd, steps };
}

// The top-level block being drawn afresh by the update below (its view is the windowed kind).
let drawingTopLevel: PMNode | null = null;

/** A fresh view of top-level block `node` at `offset`, with its content drawn. */
function drawBlock(docView: DocViewLike, draw: DrawNode, step: BlockStep, node: PMNode, view: EditorView): BlockDescLike {
  drawingTopLevel = node;
  let desc: BlockDescLike;
  try {
    desc = draw(docView, node, step.outer, step.inner, view, step.offset);
  } finally {
    drawingTopLevel = null;
  }
  if (desc.contentDOM) desc.updateChildren(view, step.offset + 1);
  return desc;
}

/**
 * Updates the blocks of `plan` in place, draws the new ones and removes the ones an edit took
 * away; a block whose view cannot take its node is drawn afresh (as the editor's update does).
 */
function applyPlan(docView: DocViewLike, node: PMNode, plan: BlockPlan, view: EditorView, draw: DrawNode): [BlockDescLike, number][] {
  const contentDOM = docView.contentDOM!;
  const children = docView.children;
  const { start, oldEnd, newEnd } = plan;
  const replaced: BlockDescLike[] = [];
  const drawn: [BlockDescLike, number][] = [];
  for (const step of plan.steps) {
    const child = node.child(step.index);
    const old = step.from >= 0 ? children[step.from]! : null;
    let desc: BlockDescLike;
    if (old) {
      const dom = old.dom;
      if (old.update(child, step.outer, step.inner, view, step.offset)) {
        desc = old;
        if (desc.dom !== dom) contentDOM.replaceChild(desc.dom, dom);
      } else {
        desc = drawBlock(docView, draw, step, child, view);
        old.destroy();
        contentDOM.replaceChild(desc.dom, dom);
      }
    } else {
      desc = drawBlock(docView, draw, step, child, view);
      // After the block before it, which is in place by now.
      const previous = step.index === start ? (start > 0 ? children[start - 1]! : null) : replaced[step.index - start - 1]!;
      contentDOM.insertBefore(desc.dom, previous ? previous.dom.nextSibling : contentDOM.firstChild);
    }
    if (step.index >= start && step.index < newEnd) replaced.push(desc);
    else children[step.from] = desc;
    drawn.push([desc, step.index]);
  }
  if (oldEnd === newEnd) {
    for (let i = start; i < oldEnd; i++) children[i] = replaced[i - start]!;
    return drawn;
  }
  // The blocks an edit took away, past those whose views the new ones took.
  for (let i = start + (newEnd - start); i < oldEnd; i++) {
    const gone = children[i]!;
    gone.destroy();
    if (gone.dom.parentNode === contentDOM) contentDOM.removeChild(gone.dom);
  }
  docView.children = children.slice(0, start).concat(replaced, children.slice(oldEnd));
  return drawn;
}

const fastUpdates = new WeakSet<object>();

/**
 * The document's view of a windowed document updates only the blocks an update changed (the
 * block a key was typed into, the blocks an Enter, a join or a paste replaced, the blocks whose
 * marks a check changed, the blocks turned into placeholders or back), instead of going over every
 * top-level block of the scene; anything it cannot vouch for takes the editor's own update.
 */
function updateChangedBlocks(view: EditorView): void {
  const docView = (view as unknown as { docView?: DocViewLike }).docView;
  if (!docView || fastUpdates.has(docView)) return;
  fastUpdates.add(docView);
  indexBlockPositions(docView as unknown as DescLike);
  const create = (docView.constructor as unknown as { create?: DrawNode }).create;
  if (typeof create !== "function") return;
  const draw = create.bind(docView.constructor);
  const full = docView.updateInner;
  docView.updateInner = function (this: DocViewLike, node, outerDeco, innerDeco, editorView, pos) {
    const plan =
      windowedDocumentKey.getState(editorView.state)?.active && !editorView.composing && (this.damage & ~CHILD) === 0
        ? planBlocks(this, node, innerDeco)
        : null;
    if (!plan) {
      updatingBlocks(this as unknown as DescLike, node, () => full.call(this, node, outerDeco, innerDeco, editorView, pos));
      return;
    }
    const drawn = updatingBlocks(this as unknown as DescLike, node, () => {
      const drawn = applyPlan(this, node, plan, editorView, draw);
      this.updateOuterDeco(outerDeco);
      this.node = node;
      this.innerDeco = innerDeco;
      this.damage = 0;
      return drawn;
    });
    noteBlocksUpdated(this, { start: plan.start, oldEnd: plan.oldEnd, newEnd: plan.newEnd }, drawn as unknown as [DescLike, number][]);
  };
}

// The node views each editor had before a windowed document came.
const plainViews = new WeakMap<EditorView, EditorView["props"]["nodeViews"]>();

/**
 * The first key in a freshly shown windowed document runs code the page has not run on a document
 * of its length: the check of which blocks changed, the plug-ins' steps over its blocks, the
 * lookups between the page and positions. One piece per turn after a paint, each on a throwaway
 * copy or reading only, so that the first key finds that code compiled; a change of the document
 * ends it (the author is typing).
 */
function warmUpTyping(view: EditorView): void {
  const doc = view.state.doc;
  const live = () => !view.isDestroyed && view.state.doc === doc;
  const steps: (() => void)[] = [
    () => {
      const docView = (view as unknown as { docView?: DocViewLike }).docView;
      const deco = docView?.innerDeco;
      for (let i = 0; docView && i < 3; i++) planBlocks(docView, docView.node, deco, i === 0);
    },
    // A letter and a space typed at the caret, into states thrown away.
    () => void view.state.apply(view.state.tr.insertText("q")),
    () => void view.state.apply(view.state.tr.insertText(" ")),
    // A paste of the caret's paragraph and the next one's start, changing the count of blocks.
    () => {
      const { state } = view;
      const $head = state.selection.$head;
      const index = $head.index(0);
      const from = $head.depth > 0 ? $head.before(1) : $head.pos;
      if (index + 1 >= state.doc.childCount) return;
      const to = from + state.doc.child(index).nodeSize + state.doc.child(index + 1).nodeSize;
      // As a paste from another program, so that the paste rules run too.
      state.apply(state.tr.replaceSelection(state.doc.slice(from + 1, to - 1)).setMeta("uiEvent", "paste"));
    },
    () => {
      const { head } = view.state.selection;
      const { node, offset } = view.domAtPos(head);
      view.posAtDOM(node, offset);
      view.coordsAtPos(head);
    },
  ];
  let at = 0;
  const next = () => {
    if (!live() || at >= steps.length) return;
    try {
      steps[at++]!();
    } catch {
      return;
    }
    afterPaintTask(next);
  };
  afterPaintTask(next);
}

/** Puts a fresh state into the view, with the windowed block views when its document is windowed. */
export function installState(view: EditorView, state: EditorState): void {
  if (!plainViews.has(view)) {
    plainViews.set(view, view.props.nodeViews);
    const updateState = view.updateState.bind(view);
    view.updateState = (next: EditorState) => {
      const turned = markTurned(view, next);
      updateChangedBlocks(view);
      const docView = (view as unknown as { docView?: object }).docView;
      const window = windowedDocumentKey.getState(view.state);
      if (docView && window?.active) damageSources.set(docView, { doc: view.state.doc, shown: window.shown, drawn: drawnCounts.get(view) ?? 0, turned });
      try {
        updateState(next);
      } finally {
        if (docView) damageSources.delete(docView);
      }
      updateChangedBlocks(view);
    };
  }
  const plain = plainViews.get(view);
  const windowed = windowedDocumentKey.getState(state)?.active ?? false;
  const nodeViews = windowed ? { ...windowedNodeViews(state.schema), ...plain } : plain;
  if (nodeViews === view.props.nodeViews) view.updateState(state);
  else view.update({ ...view.props, state, nodeViews });
  updateChangedBlocks(view);
  if (windowed) warmUpTyping(view);
}
