// Replaces one plain-text sentence inside editor HTML, leaving the markup around it alone.

export interface SentenceReplacement {
  html: string;
  replaced: boolean;
}

const normalizeSpace = (text: string) => text.replace(/\s+/g, " ").trim();

/** Where a match in the whitespace-normalised text lies in the original text. */
function mapNormalizedRange(text: string, start: number, end: number): [number, number] {
  let count = 0;
  let from = -1;
  let seenText = false;
  for (let i = 0; i < text.length; i++) {
    if (from < 0 && count === start) from = i;
    if (count === end) return [from, i];
    const space = /\s/.test(text[i]!);
    if (!space) {
      seenText = true;
      count++;
    } else if (seenText && (i === 0 || !/\s/.test(text[i - 1]!))) {
      count++;
    }
  }
  return [from < 0 ? text.length : from, text.length];
}

/**
 * Replaces the first occurrence of `oldSentence` in the text of `html` by `newSentence` (as
 * text); a sentence that differs only in whitespace is found too. Formatting follows the text
 * node where the match begins.
 */
export function replaceSentenceInHtml(html: string, oldSentence: string, newSentence: string): SentenceReplacement {
  if (!html || !oldSentence) return { html, replaced: false };
  const root = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html").body;
  const nodes: { node: Text; start: number; end: number }[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let full = "";
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = (n as Text).data;
    nodes.push({ node: n as Text, start: full.length, end: full.length + text.length });
    full += text;
  }
  let from = full.indexOf(oldSentence);
  let to = from + oldSentence.length;
  if (from < 0) {
    const needle = normalizeSpace(oldSentence);
    const at = needle === "" ? -1 : normalizeSpace(full).indexOf(needle);
    if (at < 0) return { html, replaced: false };
    [from, to] = mapNormalizedRange(full, at, at + needle.length);
  }
  let first = true;
  for (const { node, start, end } of nodes) {
    if (end <= from || start >= to) continue;
    const text = node.data;
    const before = text.slice(0, Math.max(0, from - start));
    const after = text.slice(Math.max(0, Math.min(text.length, to - start)));
    if (first) {
      node.data = before + newSentence + after;
      first = false;
    } else {
      node.data = after;
    }
  }
  return { html: root.innerHTML, replaced: true };
}
