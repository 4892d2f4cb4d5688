// Searching and replacing in the live editor's document, text node by text node.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";
import { locateEdits, runContexts } from "./htmlSearch";
import { adaptCase, forEachMatch, forEachMatchIn, type TextEdit } from "./searchPattern";

export interface DocMatch {
  from: number;
  to: number;
  text: string;
}

/**
 * Every match in the document, each text node searched on its own, in document order. Across
 * formatting (as `replaceInHtml` does it), a text node is searched with the touching characters
 * of its neighbours in the same text block; other inline nodes separate.
 */
export function docMatches(doc: PMNode, re: RegExp, options: { acrossFormatting?: boolean } = {}): DocMatch[] {
  const out: DocMatch[] = [];
  if (!options.acrossFormatting) {
    doc.descendants((node, pos) => {
      if (!node.isText || !node.text) return;
      forEachMatch(re, node.text, (index, m) => out.push({ from: pos + index, to: pos + index + m[0].length, text: m[0] }));
    });
    return out;
  }
  doc.descendants((block, pos) => {
    if (!block.isTextblock) return true;
    const starts: number[] = [];
    const runs: (string | null)[] = [];
    block.forEach((child, offset) => {
      starts.push(pos + 1 + offset);
      runs.push(child.isText ? (child.text ?? "") : null);
    });
    const contexts = runContexts(runs);
    runs.forEach((text, i) => {
      if (!text) return;
      forEachMatchIn(re, text, contexts[i]!, (index, m) => {
        out.push({ from: starts[i]! + index, to: starts[i]! + index + m[0].length, text: m[0] });
      });
    });
    return false;
  });
  return out;
}

export type DocRange = { from: number; to: number } | null;

/** The matches lying wholly inside the range; all of them without one. */
export const withinRange = <T extends { from: number; to: number }>(matches: T[], range: DocRange): T[] =>
  range ? matches.filter((m) => m.from >= range.from && m.to <= range.to) : matches;

/** Replaces one range by text carrying the marks that run across it; empty text deletes. */
function replaceRange(tr: Transaction, from: number, to: number, text: string): void {
  if (text === "") {
    tr.delete(from, to);
    return;
  }
  const $from = tr.doc.resolve(from);
  const marks = from === to ? $from.marks() : $from.marksAcross(tr.doc.resolve(to)) ?? [];
  tr.replaceWith(from, to, tr.doc.type.schema.text(text, marks));
}

export interface TrackedRange {
  from: number;
  to: number;
  oldText: string;
  newText: string;
}

/**
 * Replaces the matches in one transaction, last to first. Returns the ranges the new texts take
 * in the resulting document (ascending); the transaction is not dispatched.
 */
export function replaceMatchesInTr(
  tr: Transaction,
  matches: DocMatch[],
  replacement: string,
  preserveCase: boolean,
): TrackedRange[] {
  const texts = matches.map((m) => (preserveCase ? adaptCase(m.text, replacement) : replacement));
  for (let i = matches.length - 1; i >= 0; i--) replaceRange(tr, matches[i]!.from, matches[i]!.to, texts[i]!);
  const ranges: TrackedRange[] = [];
  let shift = 0;
  matches.forEach((m, i) => {
    const newText = texts[i]!;
    const from = m.from + shift;
    ranges.push({ from, to: from + newText.length, oldText: m.text, newText });
    shift += newText.length - (m.to - m.from);
  });
  return ranges;
}

/** The document's text nodes joined without separator, with each node's start in both spaces. */
export function docText(doc: PMNode): { text: string; nodes: { pos: number; offset: number; length: number }[] } {
  let text = "";
  const nodes: { pos: number; offset: number; length: number }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    nodes.push({ pos, offset: text.length, length: node.text.length });
    text += node.text;
  });
  return { text, nodes };
}

/** The tracked ranges whose new text is still in place, in the document as it is now. */
export function intactRanges(doc: PMNode, ranges: TrackedRange[]): TrackedRange[] {
  return ranges.filter(
    (r) => r.from >= 0 && r.to <= doc.content.size && r.to - r.from === r.newText.length && doc.textBetween(r.from, r.to) === r.newText,
  );
}

/** Ranges of the editor's document for edits recorded against the text `base`. */
export function rangesFromText(doc: PMNode, base: string, edits: TextEdit[]): TrackedRange[] {
  const { text, nodes } = docText(doc);
  const out: TrackedRange[] = [];
  let k = 0;
  for (const { at, edit } of locateEdits(base, text, edits)) {
    while (k + 1 < nodes.length && nodes[k + 1]!.offset <= at) k++;
    const node = nodes[k];
    if (!node) continue;
    const local = at - node.offset;
    if (edit.newText.length > 0 && local + edit.newText.length > node.length) continue;
    out.push({ from: node.pos + local, to: node.pos + local + edit.newText.length, oldText: edit.oldText, newText: edit.newText });
  }
  return out;
}

/** Puts the old texts back over the given ranges in one transaction, last to first. */
export function revertRangesInTr(tr: Transaction, ranges: TrackedRange[]): void {
  const sorted = [...ranges].sort((a, b) => a.from - b.from);
  for (let i = sorted.length - 1; i >= 0; i--) replaceRange(tr, sorted[i]!.from, sorted[i]!.to, sorted[i]!.oldText);
}

export const liveDoc = (editor: Editor | null): PMNode | null => (editor && !editor.isDestroyed ? editor.state.doc : null);
