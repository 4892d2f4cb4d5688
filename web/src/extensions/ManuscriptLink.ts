// The link mark, whose autolink reads only the blocks an edit changed.
import { getChangedRanges, type NodeWithPos, type Range } from "@tiptap/core";
import { isAllowedUri as allowedUri, Link } from "@tiptap/extension-link";
import { isHistoryTransaction } from "@tiptap/pm/history";
import type { MarkType, Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { AddMarkStep, Mapping, RemoveMarkStep, ReplaceAroundStep, ReplaceStep, type Step, type Transform } from "@tiptap/pm/transform";
import { type MultiToken, tokenize } from "linkifyjs";
import { BlockStretch, type BlockCursor, selectionBlock } from "./blockStretch";

// The link extension's own whitespace (DOMPurify's).
const WHITESPACE = "[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]";
const WHITESPACE_RE = new RegExp(WHITESPACE);
const WHITESPACE_END = new RegExp(`${WHITESPACE}$`);
const WHITESPACE_TRAILING = new RegExp(`${WHITESPACE}+$`);

// Steps that leave every top-level block outside their range as it was (the same node).
const LOCAL_STEPS = [ReplaceStep, ReplaceAroundStep, AddMarkStep, RemoveMarkStep];

/**
 * `oldDoc.eq(newDoc)` after `steps` (mapped by `mapping`) made one of the other, comparing only the
 * blocks the steps touched.
 */
function sameDocument(oldDoc: PMNode, newDoc: PMNode, steps: Step[], mapping: Mapping, cursor: BlockCursor): boolean {
  if (!steps.every((step) => LOCAL_STEPS.some((kind) => step instanceof kind))) return oldDoc.eq(newDoc);
  if (oldDoc.childCount !== newDoc.childCount || oldDoc.content.size !== newDoc.content.size || !oldDoc.sameMarkup(newDoc)) return false;
  let low = Number.POSITIVE_INFINITY;
  let high = Number.NEGATIVE_INFINITY;
  steps.forEach((step, i) => {
    const map = mapping.maps[i]!;
    const { from, to } = step as Step & { from: number; to: number };
    low = Math.min(map.map(low, -1), map.map(from, -1));
    high = Math.max(map.map(high, 1), map.map(to, 1));
  });
  if (low > high) return true;
  const stretch = { ...cursor };
  BlockStretch.of(newDoc, stretch, low, low);
  for (let i = stretch.index, pos = stretch.start; i < newDoc.childCount && pos <= high; i++) {
    if (!oldDoc.child(i).eq(newDoc.child(i))) return false;
    pos += newDoc.child(i).nodeSize;
  }
  return true;
}

// The link extension's check that the tokens are one link, or one link in brackets.
function isValidLinkStructure(tokens: ReturnType<MultiToken["toObject"]>[]): boolean {
  if (tokens.length === 1) return tokens[0]!.isLink;
  if (tokens.length === 3 && tokens[1]!.isLink) return ["()", "[]"].includes(tokens[0]!.value + tokens[2]!.value);
  return false;
}

/** The link extension's removal of a link from the whitespace that ends `range`. */
function unlinkTrailingWhitespace(tr: Transaction, range: Range, type: MarkType, cursor: BlockCursor): void {
  const stretch = BlockStretch.of(tr.doc, cursor, range.from, range.to);
  const end = stretch.around(range.to);
  if (!end.before?.isText) return;
  const inserted = stretch.textBetween(range.from, range.to, "\uFFFC", "\uFFFC");
  const trailing = inserted.match(WHITESPACE_TRAILING)?.[0];
  if (!trailing) return;
  const whitespaceFrom = range.to - trailing.length;
  const links = stretch.marksBetween(whitespaceFrom, range.to).filter((item) => item.mark.type === type);
  if (!links.length) return;
  const after = end.after;
  if (after && links.some((item) => item.mark.isInSet(after.marks))) return;
  const storedMarks = tr.storedMarks;
  tr.removeMark(whitespaceFrom, range.to, type);
  tr.setStoredMarks(storedMarks);
  if (tr.selection.empty && tr.selection.from === range.to) tr.removeStoredMark(type);
}

interface AutolinkOptions {
  type: MarkType;
  defaultProtocol: string;
  validate: (url: string) => boolean;
  shouldAutoLink: (url: string) => boolean;
}

/**
 * The link extension's autolink (the same links: a URL ended by whitespace, the first block of a
 * split, none inside code or over a link) with the transactions' steps taken as they are, where
 * the extension applies them again to the whole document to combine them, and the text read in the
 * blocks they changed.
 */
export function autolinkByChange(options: AutolinkOptions): Plugin {
  return new Plugin({
    key: new PluginKey("autolinkByChange"),
    appendTransaction: (transactions, oldState, newState) => {
      if (!transactions.some((tr) => tr.docChanged) || transactions.some((tr) => tr.getMeta("preventAutolink"))) return;
      const steps = transactions.flatMap((tr) => tr.steps);
      const mapping = new Mapping(transactions.flatMap((tr) => tr.mapping.maps));
      const cursor = selectionBlock(newState);
      if (sameDocument(oldState.doc, newState.doc, steps, mapping, cursor)) return;
      const { tr } = newState;

      if (!transactions.some(isHistoryTransaction)) {
        const inserted: Range[] = [];
        steps.forEach((step, index) => {
          if (!(step instanceof ReplaceStep) || !step.slice.size) return;
          const rest = mapping.slice(index + 1);
          const from = rest.map(step.from, 1);
          const to = rest.map(step.from + step.slice.size, -1);
          if (from < to) inserted.push({ from, to });
        });
        // Later spaces unlinked before earlier ones are checked.
        inserted.sort((a, b) => b.to - a.to);
        for (const range of inserted) unlinkTrailingWhitespace(tr, range, options.type, cursor);
      }

      const { code } = newState.schema.marks;
      for (const { newRange } of getChangedRanges({ steps, mapping } as unknown as Transform)) {
        const stretch = BlockStretch.of(newState.doc, cursor, newRange.from, newRange.to);
        const blocks: NodeWithPos[] = [];
        stretch.nodesBetween(newRange.from, newRange.to, (node, pos) => {
          if (node.isTextblock) blocks.push({ node, pos });
        });
        const block = blocks[0];
        if (!block) continue;
        let text: string;
        if (blocks.length > 1) {
          // The first of the blocks (of two, when Enter split one).
          text = stretch.textBetween(block.pos, block.pos + block.node.nodeSize, undefined, " ");
        } else {
          if (!WHITESPACE_END.test(stretch.textBetween(newRange.from, newRange.to, " ", " "))) continue;
          text = stretch.textBetween(block.pos, newRange.to, undefined, " ");
        }
        const words = text.split(WHITESPACE_RE).filter(Boolean);
        const word = words[words.length - 1];
        if (!word) continue;
        const wordStart = block.pos + text.lastIndexOf(word);
        const tokens = tokenize(word).map((t) => t.toObject(options.defaultProtocol));
        if (!isValidLinkStructure(tokens)) continue;
        for (const link of tokens) {
          if (!link.isLink) continue;
          const from = wordStart + link.start + 1;
          const to = wordStart + link.end + 1;
          if (code && stretch.rangeHasMark(from, to, code)) continue;
          if (!options.validate(link.value) || !options.shouldAutoLink(link.value)) continue;
          if (stretch.marksBetween(from, to).some((item) => item.mark.type === options.type)) continue;
          tr.addMark(from, to, options.type.create({ href: link.href }));
        }
      }
      return tr.steps.length ? tr : undefined;
    },
  });
}

/**
 * The link mark as the manuscript uses it: typed and pasted URLs become links, and typing at a
 * link's end goes on with it (the stock autolink's inclusive mark), the autolink reading only the
 * blocks an edit changed.
 */
export const ManuscriptLink = Link.extend({
  inclusive: () => true,
  addOptions() {
    return { ...this.parent!(), autolink: false };
  },
  addProseMirrorPlugins() {
    const { protocols, defaultProtocol, isAllowedUri, shouldAutoLink } = this.options;
    const validate = (url: string) => isAllowedUri(url, { defaultValidate: (href) => !!allowedUri(href, protocols), protocols, defaultProtocol });
    return [...(this.parent?.() ?? []), autolinkByChange({ type: this.type, defaultProtocol, validate, shouldAutoLink })];
  },
});
