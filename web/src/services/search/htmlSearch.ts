// Searching and replacing in stored scene HTML. Each text node is searched on its own, so a
// match never spans a tag.
import { countWordsInHtml } from "../project/htmlText";
import { type MatchContext, countMatches, replaceMatches, type TextEdit } from "./searchPattern";

export type FormattingFilter = null | "bold" | "italic" | "underline";

const FILTER_TAGS: Record<"bold" | "italic" | "underline", string[]> = {
  bold: ["strong", "b"],
  italic: ["em", "i"],
  underline: ["u"],
};

function parseFragment(html: string): HTMLTemplateElement {
  const template = document.createElement("template");
  template.innerHTML = html;
  return template;
}

function textNodes(root: Node): Text[] {
  const nodes: Text[] = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n as Text);
  return nodes;
}

const BLOCK_TAGS = new Set(["P", "H1", "H2", "H3", "H4", "H5", "H6", "LI", "UL", "OL", "BLOCKQUOTE", "PRE", "DIV", "HR", "TABLE", "TR", "TD", "TH"]);

/**
 * The text nodes in reading order, with null where a block starts or ends or an atom (an empty
 * element, an inline ornament) sits; the text of inline ornaments is left out.
 */
function textRuns(root: Node): (Text | null)[] {
  const runs: (Text | null)[] = [];
  const walk = (node: Node) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) runs.push(child as Text);
      else if (child.nodeType === 1) {
        const el = child as Element;
        const ornament = el.classList.contains("ornament-inline");
        const separate = BLOCK_TAGS.has(el.tagName) || !el.firstChild || ornament;
        if (separate) runs.push(null);
        if (!ornament) walk(el);
        if (separate) runs.push(null);
      }
    }
  };
  walk(root);
  return runs;
}

/** The characters just outside each run: its neighbours' touching characters, none at a separator. */
export function runContexts(runs: readonly (string | null)[]): MatchContext[] {
  return runs.map((_, i) => ({ before: runs[i - 1]?.slice(-1) ?? "", after: runs[i + 1]?.slice(0, 1) ?? "" }));
}

/** Matches in the HTML's text; with a filter only the text of elements of that formatting. */
export function countInHtml(html: string, re: RegExp | null, filter: FormattingFilter = null): number {
  if (!re || html === "") return 0;
  const root = parseFragment(html).content;
  let n = 0;
  if (filter) {
    for (const tag of FILTER_TAGS[filter]) {
      root.querySelectorAll(tag).forEach((el) => (n += countMatches(re, el.textContent ?? "")));
    }
    return n;
  }
  for (const node of textNodes(root)) n += countMatches(re, node.data);
  return n;
}

export interface HtmlReplaceResult {
  html: string;
  count: number;
  /** Replacements placed in the text of the new HTML (text nodes joined without separator). */
  edits: TextEdit[];
  /** That text, the base the edits refer to. */
  text: string;
}

export interface HtmlReplaceOptions {
  /** Each replacement takes the case of its match (John → Marcus, JOHN → MARCUS). */
  preserveCase?: boolean;
  /**
   * Word boundaries see across formatting: a run of text is searched with its neighbours'
   * touching characters, so a name continued by formatting ("Ann<em>abel</em>") is not a whole
   * word. Block edges, atoms and inline ornaments separate, and ornament text is not searched.
   */
  acrossFormatting?: boolean;
}

/**
 * Every match replaced literally, text node by text node, and the fragment serialised again:
 * the one replacement of stored HTML, for find and replace and for the manuscript-wide name
 * replacement alike.
 */
export function replaceInHtml(html: string, re: RegExp, replacement: string, options: HtmlReplaceOptions = {}): HtmlReplaceResult {
  const template = parseFragment(html);
  const runs = options.acrossFormatting ? textRuns(template.content) : textNodes(template.content);
  // Boundaries are judged on the text as it was, before any run changed.
  const contexts = options.acrossFormatting ? runContexts(runs.map((n) => n?.data ?? null)) : null;
  let count = 0;
  let text = "";
  const edits: TextEdit[] = [];
  runs.forEach((node, i) => {
    if (!node) return;
    const r = replaceMatches(re, node.data, replacement, options.preserveCase === true, contexts?.[i]);
    if (r.count > 0) {
      for (const e of r.edits) edits.push({ ...e, at: e.at + text.length });
      count += r.count;
      node.data = r.text;
    }
    text += node.data;
  });
  if (count === 0) return { html, count: 0, edits, text };
  return { html: template.innerHTML, count, edits, text };
}

/** The text of the HTML's text nodes joined without separator. */
export function textOfHtml(html: string): string {
  let text = "";
  for (const node of textNodes(parseFragment(html).content)) text += node.data;
  return text;
}

/**
 * Takes back edits in HTML whose text may have changed since: each edit still found at its
 * place (see `locateEdits`) gets its old text back. Returns null when none could be taken back.
 */
export function revertInHtml(html: string, base: string, edits: TextEdit[]): { html: string; reverted: number } | null {
  const template = parseFragment(html);
  const nodes = textNodes(template.content);
  let current = "";
  const starts: number[] = [];
  for (const node of nodes) {
    starts.push(current.length);
    current += node.data;
  }
  const placed = locateEdits(base, current, edits);
  let reverted = 0;
  // Last to first, so earlier offsets stay valid.
  for (let i = placed.length - 1; i >= 0; i--) {
    const { at, edit } = placed[i]!;
    const k = nodeIndexAt(starts, at);
    const node = nodes[k];
    if (!node) continue;
    const local = at - starts[k]!;
    if (local + edit.newText.length > node.data.length && edit.newText.length > 0) continue;
    node.data = node.data.slice(0, local) + edit.oldText + node.data.slice(local + edit.newText.length);
    reverted += 1;
  }
  if (reverted === 0) return null;
  return { html: template.innerHTML, reverted };
}

function nodeIndexAt(starts: number[], at: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * Where the edits made in `base` lie in `current`, a later version of it. The texts are compared
 * by their common start and end; edits inside the changed middle, or whose new text is no longer
 * there, are left out. Ascending by position.
 */
export function locateEdits(base: string, current: string, edits: TextEdit[]): { at: number; edit: TextEdit }[] {
  const max = Math.min(base.length, current.length);
  let prefix = 0;
  while (prefix < max && base.charCodeAt(prefix) === current.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  while (
    suffix < max - prefix &&
    base.charCodeAt(base.length - 1 - suffix) === current.charCodeAt(current.length - 1 - suffix)
  )
    suffix++;
  const shift = current.length - base.length;
  const out: { at: number; edit: TextEdit }[] = [];
  for (const edit of edits) {
    const end = edit.at + edit.newText.length;
    let at: number;
    if (end <= prefix && !(edit.newText.length === 0 && edit.at === prefix && shift !== 0)) at = edit.at;
    else if (edit.at >= base.length - suffix) at = edit.at + shift;
    else continue;
    if (current.slice(at, at + edit.newText.length) !== edit.newText) continue;
    out.push({ at, edit });
  }
  return out;
}

/** Word count of stored HTML: every tag separates words. */
export const wordCountOfHtml = countWordsInHtml;
