// The positions of the document view's top-level blocks, found from the document's block starts
// and an index of the blocks' views, where the editor's own view walks the sizes of every block
// before the one it looks for (a key's reads between the page and positions ask several times).
import type { Node as PMNode } from "@tiptap/pm/model";
import { changeBetween, childrenOf, lastStartAtOrBefore, startsAfterChange, startsOf } from "../../extensions/blockStarts";

/** The editor's record of a view, as far as the reads below use it. */
export interface DescLike {
  node: PMNode | null;
  dom: Node;
  contentDOM: HTMLElement | null;
  children: DescLike[];
  readonly border: number;
  posBeforeChild(child: DescLike): number;
  descAt(pos: number): unknown;
  domFromPos(pos: number, side: number): { node: Node; offset: number; atom?: number };
  parseRange(from: number, to: number, base?: number): unknown;
}

/** A stretch of blocks an update replaced: `start` to `oldEnd` before, `start` to `newEnd` after. */
interface Edit {
  start: number;
  oldEnd: number;
  newEnd: number;
}

/** The edits kept before the index is built again. */
const MAX_EDITS = 256;

/**
 * Where each block's view was last seen among the root's children, and the edits that moved the
 * blocks since: an index seen at epoch `e` is mapped through `edits` from `e - base` on.
 */
class BlockIndex {
  seen = new WeakMap<object, { index: number; epoch: number }>();
  base = 0;
  edits: Edit[] = [];
  updating = 0;
  // The document for which the views were found not to be one per block, and the one for which
  // the index was built (each until the next update).
  unaligned: PMNode | null = null;
  builtFor: PMNode | null = null;

  get epoch(): number {
    return this.base + this.edits.length;
  }

  forget(): void {
    this.base = this.epoch + 1;
    this.edits = [];
  }
}

const indices = new WeakMap<object, BlockIndex>();

/** How many times an index was built (each looks at every block), for tests. */
export const indexCounts = { built: 0 };

/** Whether the root's views are one per top-level block of its document, checked in full. */
function aligned(root: DescLike, blocks: readonly PMNode[]): boolean {
  const children = root.children;
  if (children.length !== blocks.length) return false;
  for (let i = 0; i < children.length; i++) if (children[i]!.node !== blocks[i]) return false;
  return true;
}

/** The index of `child` among the root's views and the document's blocks, or -1 when not vouched for. */
function blockIndexOf(root: DescLike, index: BlockIndex, child: DescLike): number {
  const node = root.node!;
  if (index.updating > 0 || index.unaligned === node) return -1;
  const blocks = childrenOf(node);
  const children = root.children;
  if (children.length !== blocks.length) return -1;
  let at = find(index, child);
  if ((at < 0 || children[at] !== child) && index.builtFor !== node) {
    build(root, index, blocks);
    at = find(index, child);
  }
  return at >= 0 && children[at] === child && child.node === blocks[at] ? at : -1;
}

function find(index: BlockIndex, child: DescLike): number {
  const entry = index.seen.get(child);
  if (!entry || entry.epoch < index.base) return -1;
  let at = entry.index;
  for (let e = entry.epoch - index.base; e < index.edits.length && at >= 0; e++) {
    const edit = index.edits[e]!;
    if (at >= edit.oldEnd) at += edit.newEnd - edit.oldEnd;
    else if (at >= edit.start) at = -1;
  }
  if (at >= 0) {
    entry.index = at;
    entry.epoch = index.epoch;
  }
  return at;
}

function build(root: DescLike, index: BlockIndex, blocks: readonly PMNode[]): void {
  indexCounts.built++;
  if (!aligned(root, blocks)) {
    index.unaligned = root.node;
    return;
  }
  index.forget();
  index.builtFor = root.node;
  index.seen = new WeakMap();
  const epoch = index.epoch;
  root.children.forEach((child, i) => index.seen.set(child, { index: i, epoch }));
}

/** The top-level block holding `pos` (from its start to before its end), with its start and end; null when not vouched for. */
function blockAt(root: DescLike, index: BlockIndex, pos: number): { child: DescLike; start: number; end: number } | null {
  const node = root.node!;
  const count = node.childCount;
  if (index.updating > 0 || index.unaligned === node || root.children.length !== count || count === 0) return null;
  const starts = startsOf(node);
  const i = lastStartAtOrBefore(starts, count, pos);
  const start = starts[i]!;
  const end = starts[i + 1]!;
  const child = root.children[i]!;
  if (pos < start || pos >= end || child.node !== childrenOf(node)[i] || child.border === 0) return null;
  return { child, start, end };
}

/**
 * Gives the document's view `root` reads by the blocks' starts: the position before a child, the
 * view and the page's place at a position, and the stretch of the page to read back after an
 * input. Each answers what the editor's own walk answers; whatever it cannot vouch for (during an
 * update, a widget among the blocks, a position between blocks) takes that walk.
 */
export function indexBlockPositions(root: DescLike): void {
  if (indices.has(root)) return;
  const index = new BlockIndex();
  indices.set(root, index);
  const own = {
    posBeforeChild: root.posBeforeChild,
    descAt: root.descAt,
    domFromPos: root.domFromPos,
    parseRange: root.parseRange,
  };
  root.posBeforeChild = function (this: DescLike, child) {
    const at = blockIndexOf(this, index, child);
    return at >= 0 ? startsOf(this.node!)[at]! : own.posBeforeChild.call(this, child);
  };
  root.descAt = function (this: DescLike, pos) {
    const block = blockAt(this, index, pos);
    if (!block) return own.descAt.call(this, pos);
    return pos === block.start ? block.child : block.child.descAt(pos - block.start - block.child.border);
  };
  root.domFromPos = function (this: DescLike, pos, side) {
    const block = blockAt(this, index, pos);
    if (!block || pos === block.start) return own.domFromPos.call(this, pos, side);
    return block.child.domFromPos(pos - block.start - block.child.border, side);
  };
  root.parseRange = function (this: DescLike, from, to, base = 0) {
    const block = base === 0 ? blockAt(this, index, from) : null;
    const child = block?.child;
    if (block && child && from > block.start && to <= block.end - child.border && child.contentDOM && this.contentDOM?.contains(child.contentDOM)) {
      return child.parseRange(from, to, block.start + child.border);
    }
    return own.parseRange.call(this, from, to, base);
  };
}

/**
 * Runs an update of `root`'s children to document `next`; the reads take the editor's walk
 * meanwhile. The starts of `next` come from those of the document before where the edits between
 * them are known.
 */
export function updatingBlocks<T>(root: DescLike, next: PMNode, update: () => T): T {
  const index = indices.get(root);
  if (!index) return update();
  const change = root.node && root.node !== next ? changeBetween(root.node, next) : null;
  if (change) startsAfterChange(root.node!, next, change.from, change.oldTo);
  index.updating++;
  try {
    return update();
  } finally {
    index.updating--;
    index.unaligned = index.builtFor = null;
  }
}

/**
 * After an update of `root` by blocks: those from `start` to `oldEnd` became those from `start`
 * to `newEnd`, and `drawn` are views at their new indices. (After the editor's own update the
 * index keeps what it saw: an index is only taken where the view found there is the one looked
 * for, and the index is built again when one is not.)
 */
export function noteBlocksUpdated(root: object, edit: Edit, drawn: readonly [DescLike, number][]): void {
  const index = indices.get(root);
  if (!index) return;
  if (index.edits.length >= MAX_EDITS) index.forget();
  else if (edit.oldEnd !== edit.newEnd) index.edits.push(edit);
  const epoch = index.epoch;
  for (const [desc, at] of drawn) index.seen.set(desc, { index: at, epoch });
}
