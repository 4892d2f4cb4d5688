// Where a proofreading issue's text lies in the editor document, and its fixes applied as one
// undoable step each.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { ProofreadIssue } from "../services/proofread/taxonomy";

export interface DocRange {
  from: number;
  to: number;
}

/** The document position of a plain-text offset (text nodes joined without separators); null past the end. */
export function textOffsetToDocPos(doc: PMNode, textOffset: number): number | null {
  let seen = 0;
  let found: number | null = null;
  doc.descendants((node, pos) => {
    if (found !== null) return false;
    if (!node.isText) return true;
    const length = node.text!.length;
    if (seen + length > textOffset) {
      found = pos + (textOffset - seen);
      return false;
    }
    seen += length;
    return false;
  });
  return found;
}

export function getDocPlainText(doc: PMNode): string {
  let text = "";
  doc.descendants((node) => {
    if (node.isText) text += node.text;
    return true;
  });
  return text;
}

export function normalizeTypography(str: string): string {
  return str
    .replace(/[\u2018\u2019\u201a\u201b]/g, "'")
    .replace(/[\u201c\u201d\u201e\u201f]/g, '"')
    .replace(/[\u2012-\u2015]/g, "-")
    .replace(/\u2026/g, "...");
}

export const normalizeForComparison = (a: string, b: string): boolean => normalizeTypography(a).toLowerCase() === normalizeTypography(b).toLowerCase();

/** The document's text with the position of each character; block breaks are "\n" without one. */
function positionedText(doc: PMNode): { text: string; positions: (number | null)[] } {
  let text = "";
  const positions: (number | null)[] = [];
  let blockHasText = false;
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      if (blockHasText && node.textContent !== "") {
        text += "\n";
        positions.push(null);
      }
      if (node.textContent !== "") blockHasText = true;
      return true;
    }
    if (node.isText) {
      for (let i = 0; i < node.text!.length; i++) {
        text += node.text![i];
        positions.push(pos + i);
      }
    }
    return true;
  });
  return { text, positions };
}

/** Each character normalised, keeping the position it came from (an ellipsis gives three). */
function normalized(text: string, positions: (number | null)[]): { text: string; positions: (number | null)[] } {
  let out = "";
  const outPositions: (number | null)[] = [];
  for (let i = 0; i < text.length; i++) {
    const n = normalizeTypography(text[i]!);
    out += n;
    for (let k = 0; k < n.length; k++) outPositions.push(positions[i] ?? null);
  }
  return { text: out, positions: outPositions };
}

export function findSpanInDoc(doc: PMNode, span: string, caseInsensitive = false): DocRange | null {
  if (!span) return null;
  const base = positionedText(doc);
  const passes: [string, (number | null)[], string][] = [[base.text, base.positions, span]];
  if (caseInsensitive) passes.push([base.text.toLowerCase(), base.positions, span.toLowerCase()]);
  const norm = normalized(base.text, base.positions);
  const normSpan = normalizeTypography(span);
  if (norm.text !== base.text || normSpan !== span) {
    passes.push([norm.text, norm.positions, normSpan]);
    if (caseInsensitive) passes.push([norm.text.toLowerCase(), norm.positions, normSpan.toLowerCase()]);
  }
  for (const [text, positions, needle] of passes) {
    const at = text.indexOf(needle);
    if (at < 0) continue;
    const matched = positions.slice(at, at + needle.length).filter((p): p is number => p !== null);
    if (matched.length === 0) continue;
    return { from: matched[0]!, to: matched[matched.length - 1]! + 1 };
  }
  return null;
}

const blockText = (doc: PMNode, range: DocRange) => doc.textBetween(range.from, range.to, "\n");

/** The range of an issue's own positions (spelling) or offsets, when they still hold its span. */
export function recordedRange(doc: PMNode, issue: ProofreadIssue): DocRange | null {
  const { rangeStart: start, rangeEnd: end } = issue;
  if (start === null || end === null || start < 0 || end <= start) return null;
  if (issue.layer === "spelling") return end <= doc.content.size ? { from: start, to: end } : null;
  const from = textOffsetToDocPos(doc, start);
  const last = textOffsetToDocPos(doc, end - 1);
  if (from === null || last === null || from > last) return null;
  const range = { from, to: last + 1 };
  return !issue.span || normalizeForComparison(blockText(doc, range), issue.span) ? range : null;
}

/** The range an issue's underline goes over, or null when its text cannot be found. */
export function issueRange(doc: PMNode, issue: ProofreadIssue): DocRange | null {
  return recordedRange(doc, issue) ?? findSpanInDoc(doc, issue.span) ?? findSpanInDoc(doc, issue.span, true);
}

/** The range a fix replaces: offsets without comparison, else the span. */
function fixRange(doc: PMNode, issue: ProofreadIssue): DocRange | null {
  const { rangeStart: start, rangeEnd: end } = issue;
  if (start !== null && end !== null && end > start) {
    const from = issue.layer === "spelling" ? start : textOffsetToDocPos(doc, start);
    const last = issue.layer === "spelling" ? end - 1 : textOffsetToDocPos(doc, end - 1);
    if (from !== null && last !== null && from <= last && last + 1 <= doc.content.size) return { from, to: last + 1 };
  }
  return findSpanInDoc(doc, issue.span) ?? findSpanInDoc(doc, issue.span, true);
}

export function applyProofreadFix(editor: Editor | null, issue: ProofreadIssue | null): boolean {
  if (!editor || !issue || issue.replacement === null) return false;
  const doc = editor.state.doc;
  let range = fixRange(doc, issue);
  if (!range) return false;
  if (doc.textBetween(range.from, range.to) !== issue.span) {
    range = findSpanInDoc(doc, issue.span);
    if (!range) return false;
  }
  const tr = editor.state.tr;
  if (issue.replacement === "") tr.delete(range.from, range.to);
  else tr.replaceWith(range.from, range.to, editor.state.schema.text(issue.replacement));
  editor.view.dispatch(tr);
  return true;
}

/** Applies every fix that still matches in one step, from the end backwards; overlapping later fixes are skipped. */
export function applyAllFixes(editor: Editor | null, issues: ProofreadIssue[]): number {
  if (!editor) return 0;
  const doc = editor.state.doc;
  const found: { range: DocRange; replacement: string }[] = [];
  for (const issue of issues) {
    if (issue.replacement === null) continue;
    const range = fixRange(doc, issue);
    if (range && doc.textBetween(range.from, range.to) === issue.span) found.push({ range, replacement: issue.replacement });
  }
  found.sort((a, b) => a.range.from - b.range.from);
  const kept: typeof found = [];
  for (const f of found) {
    const last = kept[kept.length - 1];
    if (last && f.range.from < last.range.to) continue;
    kept.push(f);
  }
  if (kept.length === 0) return 0;
  const tr = editor.state.tr;
  for (const { range, replacement } of kept.reverse()) {
    if (replacement === "") tr.delete(range.from, range.to);
    else tr.replaceWith(range.from, range.to, editor.state.schema.text(replacement));
  }
  editor.view.dispatch(tr);
  return kept.length;
}
