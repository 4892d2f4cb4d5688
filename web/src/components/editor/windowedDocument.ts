// A very long document in the editor: the document stays whole (positions, find, comments, spell
// checking, word counts and saves all work on it), but the page holds real text only for the
// top-level blocks around the viewport, the selection and the current find match. Every other
// block is a placeholder of its measured (or estimated) height, so that typing costs the page the
// same whatever the length of the scene.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorState, Selection, Transaction } from "@tiptap/pm/state";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { DecorationSet } from "@tiptap/pm/view";
import { changeBetween, lastStartAtOrBefore, noteChange, startsAfterChange, startsOf } from "../../extensions/blockStarts";
import { activeMatchStarts, searchHighlightKey } from "../../extensions/searchHighlightKey";

/** Documents of at least this many characters (or top-level blocks) are windowed. */
export const WINDOWED_MIN_SIZE = 1_000_000;
export const WINDOWED_MIN_BLOCKS = 4000;
/** Blocks kept shown on either side of the selection's ends. */
export const SELECTION_NEIGHBOURS = 2;
/** At most this many blocks shown for the viewport. */
export const MAX_VIEWPORT_BLOCKS = 600;
/** Blocks shown at the start of a fresh document, before the viewport is known. */
export const INITIAL_BLOCKS = 60;

export function isLargeDocument(doc: PMNode): boolean {
  return doc.content.size >= WINDOWED_MIN_SIZE || doc.childCount >= WINDOWED_MIN_BLOCKS;
}

/** A range of document positions covering whole top-level blocks. */
export interface BlockRange {
  from: number;
  to: number;
}

export interface WindowState {
  active: boolean;
  /** The blocks around the viewport, as the page last reported them (mapped through edits). */
  viewport: BlockRange | null;
  /** The blocks shown, with their starts (an edit makes new nodes of the blocks it changes). */
  shown: Map<PMNode, number>;
  /** Blocks the last step kept that turn from placeholders into text, and back. */
  show: PMNode[];
  hide: PMNode[];
  /** The find highlight the shown blocks were worked out against. */
  search: DecorationSet | undefined;
}

export interface WindowMeta {
  viewport?: BlockRange;
}

export const windowedDocumentKey = new PluginKey<WindowState>("windowedDocument");

/** The index and start of the top-level block holding `pos` (the last block for the document's end), by a search of its blocks' starts. */
export function blockAt(doc: PMNode, pos: number, starts: Int32Array = startsOf(doc)): { index: number; offset: number } {
  if (doc.childCount === 0) return { index: 0, offset: 0 };
  const index = lastStartAtOrBefore(starts, doc.childCount, Math.max(0, Math.min(pos, doc.content.size)));
  return { index, offset: starts[index]! };
}

/** The starts of `tr`'s document, from those of the one before where its change is known. */
function startsAfter(tr: Transaction | null, doc: PMNode): Int32Array {
  if (tr?.docChanged && tr.doc === doc) {
    noteChange(tr);
    const change = changeBetween(tr.before, doc);
    if (change) return startsAfterChange(tr.before, doc, change.from, change.oldTo);
  }
  return startsOf(doc);
}

/** Adds the blocks from the one holding `from` on, while they begin before `to` (at most `max`). */
function addBlocks(doc: PMNode, starts: Int32Array, from: number, to: number, max: number, into: Map<number, PMNode>): void {
  let { index, offset } = blockAt(doc, from, starts);
  for (let n = 0; index < doc.childCount && n < max && (n === 0 || offset < to); n++, index++) {
    const child = doc.child(index);
    into.set(offset, child);
    offset += child.nodeSize;
  }
}

/** Adds the block holding `pos` and `around` blocks on either side of it. */
function addAround(doc: PMNode, starts: Int32Array, pos: number, around: number, into: Map<number, PMNode>): void {
  const { index } = blockAt(doc, pos, starts);
  const first = Math.max(0, index - around);
  addBlocks(doc, starts, starts[first]!, Number.POSITIVE_INFINITY, index - first + around + 1, into);
}

/**
 * The blocks to show, by their start: those of the viewport range, those holding the selection's
 * ends with their neighbours, and those holding the extra positions.
 */
export function shownBlocks(doc: PMNode, viewport: BlockRange | null, selection: Pick<Selection, "from" | "to">, extra: readonly number[] = [], starts: Int32Array = startsOf(doc)): Map<number, PMNode> {
  const shown = new Map<number, PMNode>();
  if (doc.childCount === 0) return shown;
  if (viewport) addBlocks(doc, starts, viewport.from, viewport.to, MAX_VIEWPORT_BLOCKS, shown);
  addAround(doc, starts, selection.from, SELECTION_NEIGHBOURS, shown);
  if (selection.to !== selection.from) addAround(doc, starts, selection.to, SELECTION_NEIGHBOURS, shown);
  for (const pos of extra) addAround(doc, starts, pos, 0, shown);
  return shown;
}

/** The starts of the blocks to show, ascending. */
export function blocksToShow(doc: PMNode, viewport: BlockRange | null, selection: Pick<Selection, "from" | "to">, extra: number[] = []): number[] {
  return [...shownBlocks(doc, viewport, selection, extra).keys()].sort((a, b) => a - b);
}

function compute(state: EditorState, viewport: BlockRange | null, search: DecorationSet | undefined, previous: WindowState | null, tr: Transaction | null): WindowState {
  const shown = new Map<PMNode, number>();
  const starts = startsAfter(tr, state.doc);
  for (const [offset, node] of shownBlocks(state.doc, viewport, state.selection, activeMatchStarts(search), starts)) shown.set(node, offset);
  const show: PMNode[] = [];
  const hide: PMNode[] = [];
  if (previous && tr) {
    for (const node of shown.keys()) if (!previous.shown.has(node)) show.push(node);
    // Blocks no longer shown that the step kept as they were.
    for (const [node, offset] of previous.shown) {
      if (shown.has(node)) continue;
      const at = tr.docChanged ? tr.mapping.map(offset, 1) : offset;
      if (at < state.doc.content.size && (!tr.docChanged || blockStartingAt(state.doc, starts, at) === node)) hide.push(node);
    }
  }
  return { active: true, viewport, shown, search, show, hide };
}

/** The top-level block that starts at `pos`, if one does. */
function blockStartingAt(doc: PMNode, starts: Int32Array, pos: number): PMNode | null {
  const { index, offset } = blockAt(doc, pos, starts);
  return offset === pos ? doc.child(index) : null;
}

function initialViewport(doc: PMNode): BlockRange {
  let to = 0;
  for (let i = 0; i < Math.min(INITIAL_BLOCKS, doc.childCount); i++) to += doc.child(i).nodeSize;
  return { from: 0, to };
}

const INACTIVE: WindowState = { active: false, viewport: null, shown: new Map(), search: undefined, show: [], hide: [] };

/** The plugin's state in a document: which blocks are shown. */
export const windowStateField = {
  init(state: EditorState): WindowState {
    if (!isLargeDocument(state.doc)) return INACTIVE;
    return compute(state, initialViewport(state.doc), searchHighlightKey.getState(state), null, null);
  },
  apply(tr: Transaction, previous: WindowState, state: EditorState): WindowState {
    if (!previous.active) return previous;
    const meta = tr.getMeta(windowedDocumentKey) as WindowMeta | undefined;
    const search = searchHighlightKey.getState(state);
    if (!meta && !tr.docChanged && !tr.selectionSet && search === previous.search) return previous;
    let viewport = meta?.viewport ?? previous.viewport;
    if (!meta?.viewport && viewport && tr.docChanged) {
      const from = tr.mapping.map(viewport.from, -1);
      viewport = { from, to: Math.max(from, tr.mapping.map(viewport.to, 1)) };
    }
    return compute(state, viewport, search, previous, tr);
  },
};

export function windowedDocumentPlugin(view?: Plugin["spec"]["view"]): Plugin<WindowState> {
  return new Plugin<WindowState>({
    key: windowedDocumentKey,
    state: {
      init: (_config, state) => windowStateField.init(state),
      apply: (tr, value, _old, state) => windowStateField.apply(tr, value, state),
    },
    view,
  });
}

/** Whether a block is shown in a state (blocks of a document that is not windowed always are). */
export function isShownIn(state: EditorState, node: PMNode): boolean {
  const window = windowedDocumentKey.getState(state);
  return !window?.active || window.shown.has(node);
}

// A block's text length, kept per node: the estimate of every placeholder reads it.
const textLengths = new WeakMap<PMNode, number>();
function textLength(node: PMNode): number {
  let length = textLengths.get(node);
  if (length === undefined) textLengths.set(node, (length = node.textContent.length));
  return length;
}

/**
 * Measured heights of blocks (a block an edit changed is a new node, measured again once shown),
 * and an estimate for blocks never shown, from the height per character of those measured.
 */
export class HeightCache {
  private heights = new WeakMap<PMNode, number>();
  private changes = 0;
  private measuredChars = 0;
  private measuredPx = 0;
  private width = 0;
  private estimate: number | null = null;

  constructor(
    private readonly pxPerChar = 0.32,
    private readonly minHeight = 24,
  ) {}

  /** Forgets every height when the text column changes width. */
  setWidth(width: number): void {
    if (width === this.width) return;
    this.width = width;
    this.changes += 1;
    this.heights = new WeakMap();
    this.measuredChars = 0;
    this.measuredPx = 0;
    this.estimate = null;
  }

  record(node: PMNode, px: number): void {
    if (!(px > 0) || this.heights.get(node) === px) return;
    if (!this.heights.has(node) && textLength(node) > 0) {
      this.measuredChars += textLength(node);
      this.measuredPx += px;
    }
    this.heights.set(node, px);
  }

  measured(node: PMNode): number | undefined {
    return this.heights.get(node);
  }

  heightOf(node: PMNode): number {
    const known = this.heights.get(node);
    if (known !== undefined) return known;
    return Math.max(this.minHeight, Math.round(textLength(node) * this.perChar()));
  }

  /** Moves whenever the height of a block not measured may have changed (the estimate or the width). */
  get version(): number {
    this.perChar();
    return this.changes;
  }

  /**
   * The height per character of the blocks measured; it moves only by a tenth or more, since each
   * move changes the height of every placeholder on the page.
   */
  private perChar(): number {
    if (this.measuredChars < 2000) return this.estimate ?? this.pxPerChar;
    const measured = this.measuredPx / this.measuredChars;
    if (this.estimate === null || Math.abs(measured - this.estimate) > this.estimate / 10) {
      this.estimate = measured;
      this.changes += 1;
    }
    return this.estimate;
  }
}
