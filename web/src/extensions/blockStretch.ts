// Reads of a few top-level blocks of a long document, walked to from a block whose place is known.
import { Fragment, type MarkType, type Node as PMNode } from "@tiptap/pm/model";
import type { MarkRange } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";

/** A top-level block's index and start. */
export interface BlockCursor {
  index: number;
  start: number;
}

/**
 * A stretch of a document's top-level blocks, found from a block whose index and start are known
 * (the selection's), by walking the blocks between: a document's own lookups walk every block
 * before a position. Positions are the document's.
 */
export class BlockStretch {
  private constructor(
    private readonly content: Fragment,
    private readonly start: number,
  ) {}

  /** The blocks of `doc` around `from`…`to`, walked to from `cursor` (moved to the first of them). */
  static of(doc: PMNode, cursor: BlockCursor, from: number, to: number): BlockStretch {
    const n = doc.childCount;
    if (n === 0) return new BlockStretch(Fragment.empty, 0);
    let { index, start } = cursor;
    if (index >= n) {
      index = n - 1;
      start = doc.content.size - doc.child(index).nodeSize;
    }
    const target = Math.max(0, from - 1);
    while (index > 0 && target < start) start -= doc.child(--index).nodeSize;
    while (index < n - 1 && target >= start + doc.child(index).nodeSize) start += doc.child(index++).nodeSize;
    cursor.index = index;
    cursor.start = start;
    const blocks: PMNode[] = [];
    for (let i = index, pos = start; i < n && pos <= to; i++) {
      const block = doc.child(i);
      blocks.push(block);
      pos += block.nodeSize;
    }
    return new BlockStretch(Fragment.fromArray(blocks), start);
  }

  /** `doc.nodesBetween(from, to, f)`. */
  nodesBetween(from: number, to: number, f: (node: PMNode, pos: number) => boolean | void): void {
    this.content.nodesBetween(from - this.start, to - this.start, f, this.start);
  }

  /** `doc.textBetween(from, to, blockSeparator, leafText)`. */
  textBetween(from: number, to: number, blockSeparator?: string, leafText?: string): string {
    return this.content.textBetween(from - this.start, to - this.start, blockSeparator, leafText);
  }

  /** `doc.rangeHasMark(from, to, type)`. */
  rangeHasMark(from: number, to: number, type: MarkType): boolean {
    let found = false;
    if (to > from) this.nodesBetween(from, to, (node) => {
      if (type.isInSet(node.marks)) found = true;
      return !found;
    });
    return found;
  }

  /** Tiptap's `getMarksBetween(from, to, doc)` of a range that is not empty. */
  marksBetween(from: number, to: number): MarkRange[] {
    const marks: MarkRange[] = [];
    this.nodesBetween(from, to, (node, pos) => {
      for (const mark of node.marks) marks.push({ from: pos, to: pos + node.nodeSize, mark });
    });
    return marks;
  }

  /** The nodes before and after `pos` (null where `pos` lies between top-level blocks). */
  around(pos: number): { before: PMNode | null; after: PMNode | null; inBlock: boolean } {
    let offset = this.start;
    for (let i = 0; i < this.content.childCount; i++) {
      const block = this.content.child(i);
      if (pos > offset && pos < offset + block.nodeSize) {
        const $pos = block.resolve(pos - offset - 1);
        return { before: $pos.nodeBefore, after: $pos.nodeAfter, inBlock: true };
      }
      offset += block.nodeSize;
    }
    return { before: null, after: null, inBlock: false };
  }
}

/** The top-level index and start of the block holding the selection's head. */
export function selectionBlock(state: EditorState): BlockCursor {
  const $head = state.selection.$head;
  return { index: $head.index(0), start: $head.depth > 0 ? $head.before(1) : $head.pos };
}
