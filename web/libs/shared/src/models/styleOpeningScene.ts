// Opening treatments of chapters and scenes: the opening paragraphs get class names and their
// first words are wrapped in a span; the look comes from the book stylesheet's rules.
import type { OpeningSceneGroup } from "./styleDefinition.js";
import { decodeCharacterReference } from "../utils/characterReferences.js";

type OpeningScene = Partial<OpeningSceneGroup> | null | undefined;

export const OPENING_PARAGRAPH_CLASS = "opening-paragraph";
export const SCENE_OPENING_CLASS = "scene-opening";
export const OPENING_TRANSFORM_CLASS = "opening-transform";

const DEFAULT_SCOPE = "firstPhrase";
const DEFAULT_WORD_COUNT = 3;

// ---- Split points ------------------------------------------------------------------------

/**
 * Where the opening words end in a text. `leadingSpaceStops` makes "firstNWords" give 0 for a
 * text that starts with white space (the plain-text split does, the HTML path does not).
 */
export function computeSplitPoint(text: string, scope: string, wordCount: number, leadingSpaceStops: boolean): number {
  if (!text) return 0;
  switch (scope) {
    case "firstWord":
      return /^\S+/.exec(text)?.[0].length ?? 0;
    case "firstNWords": {
      if (leadingSpaceStops && /^\s/.test(text)) return 0;
      // A count of 0 (or less) counts as the default.
      const floored = Number.isFinite(wordCount) ? Math.floor(wordCount) : DEFAULT_WORD_COUNT;
      const wanted = floored > 0 ? floored : DEFAULT_WORD_COUNT;
      let words = 0;
      let point = 0;
      for (const run of text.match(/\S+|\s+/g) ?? []) {
        point += run.length;
        if (/\S/.test(run) && ++words >= wanted) break;
      }
      return point;
    }
    case "firstPhrase": {
      let point = text.length;
      const delimiter = /[,;:\u2014]/.exec(text);
      if (delimiter) point = delimiter.index;
      const sentence = /[.!?](?=\s|$)/.exec(text);
      if (sentence && sentence.index + 1 < point) point = sentence.index + 1;
      return point;
    }
    default:
      return 0;
  }
}

const TRANSFORM_CSS: Record<string, string> = {
  smallCaps: "font-variant: small-caps",
  allCaps: "text-transform: uppercase",
};

export interface TextTransformResult {
  transformed: string;
  rest: string;
  transformCSS: string;
}

export function applyTextTransform(
  text: string,
  transformType: string | null | undefined,
  scope: string | null | undefined,
  wordCount: number | null | undefined = DEFAULT_WORD_COUNT,
): TextTransformResult {
  const none = { transformed: "", rest: text, transformCSS: "" };
  if (!text || !transformType || transformType === "none") return none;
  const point = computeSplitPoint(text, scope ?? "", wordCount ?? DEFAULT_WORD_COUNT, true);
  if (point <= 0) return none;
  return { transformed: text.slice(0, point), rest: text.slice(point), transformCSS: TRANSFORM_CSS[transformType] ?? "" };
}

/** The word count of a group's "firstNWords" lead-in: 3 when unset (a 0 counts as 3 where the split is made). */
export function leadInWordCount(value: unknown): number {
  if (value === null || value === undefined || value === "" || typeof value === "boolean") return DEFAULT_WORD_COUNT;
  const n = Number(value);
  return Number.isFinite(n) ? n : DEFAULT_WORD_COUNT;
}

export function resolveTransformType(group: OpeningScene, isSceneOpening: boolean): string {
  const type = group?.textTransformType;
  if (!group || !type || type === "none") return "none";
  if (isSceneOpening) return String(type);
  return group.dropCapEnabled || group.raisedInitialEnabled ? "none" : String(type);
}

// ---- A small HTML reader for paragraph content -----------------------------------------

/** The text a character reference stands for; an unknown name counts as one ordinary character. */
function decodeReference(reference: string): string {
  return decodeCharacterReference(reference.slice(1, -1)) ?? "\ufffd";
}

// A text node is a list of pieces: runs of plain characters and single character references.
interface TextPiece {
  raw: string;
  text: string;
  reference: boolean;
}
type HtmlNode =
  | { kind: "text"; pieces: TextPiece[] }
  | { kind: "element"; name: string; open: string; close: string; children: HtmlNode[] }
  | { kind: "raw"; raw: string };

const VOID_ELEMENTS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);

function textPieces(raw: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  const pattern = /&(?:#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);/g;
  let last = 0;
  for (let match = pattern.exec(raw); match; match = pattern.exec(raw)) {
    if (match.index > last) {
      const plain = raw.slice(last, match.index);
      pieces.push({ raw: plain, text: plain, reference: false });
    }
    pieces.push({ raw: match[0], text: decodeReference(match[0]), reference: true });
    last = match.index + match[0].length;
  }
  if (last < raw.length) pieces.push({ raw: raw.slice(last), text: raw.slice(last), reference: false });
  return pieces;
}

const TAG_SOURCE = /<!--[\s\S]*?-->|<\/?[A-Za-z][^\s/>]*(?:"[^"]*"|'[^']*'|[^'">])*>/.source;

function parseFragment(html: string): HtmlNode[] {
  const TAG = new RegExp(TAG_SOURCE, "g");
  const root: HtmlNode[] = [];
  const stack: { name: string; node: Extract<HtmlNode, { kind: "element" }> }[] = [];
  const children = () => (stack.length ? stack[stack.length - 1]!.node.children : root);
  let last = 0;
  const text = (raw: string) => {
    if (raw) children().push({ kind: "text", pieces: textPieces(raw) });
  };
  for (let match = TAG.exec(html); match; match = TAG.exec(html)) {
    text(html.slice(last, match.index));
    last = match.index + match[0].length;
    const tag = match[0];
    if (tag.startsWith("<!--")) {
      children().push({ kind: "raw", raw: tag });
      continue;
    }
    const name = /^<\/?([^\s/>]+)/.exec(tag)![1]!.toLowerCase();
    if (tag.startsWith("</")) {
      const at = stack.map((entry) => entry.name).lastIndexOf(name);
      if (at < 0) {
        children().push({ kind: "raw", raw: tag });
        continue;
      }
      while (stack.length > at + 1) stack.pop();
      stack.pop()!.node.close = tag;
      continue;
    }
    if (VOID_ELEMENTS.has(name) || tag.endsWith("/>")) {
      children().push({ kind: "raw", raw: tag });
      continue;
    }
    const node: Extract<HtmlNode, { kind: "element" }> = { kind: "element", name, open: tag, close: "", children: [] };
    children().push(node);
    stack.push({ name, node });
  }
  text(html.slice(last));
  return root;
}

const displayedText = (nodes: HtmlNode[]): string =>
  nodes
    .map((node) =>
      node.kind === "text" ? node.pieces.map((piece) => piece.text).join("") : node.kind === "element" ? displayedText(node.children) : "",
    )
    .join("");

const serialize = (nodes: HtmlNode[]): string =>
  nodes
    .map((node) =>
      node.kind === "text"
        ? node.pieces.map((piece) => piece.raw).join("")
        : node.kind === "element"
          ? node.open + serialize(node.children) + node.close
          : node.raw,
    )
    .join("");

const openSpan = `<span class="${OPENING_TRANSFORM_CLASS}">`;

/**
 * Wraps the first `count` displayed characters of a node list: each stretch that lies within
 * one parent gets one span; where the range ends inside a child element, the span closes
 * before it and the child's leading part is wrapped inside it.
 */
function wrapLeading(nodes: HtmlNode[], count: number): string {
  let out = "";
  let span = "";
  let remaining = count;
  const flush = () => {
    if (span) out += openSpan + span + "</span>";
    span = "";
  };
  for (const node of nodes) {
    if (remaining <= 0) {
      out += serialize([node]);
      continue;
    }
    const length = displayedText([node]).length;
    if (length <= remaining) {
      span += serialize([node]);
      remaining -= length;
      continue;
    }
    if (node.kind === "text") {
      let tail = "";
      for (const piece of node.pieces) {
        if (remaining <= 0) tail += piece.raw;
        else if (piece.reference || piece.text.length <= remaining) {
          span += piece.raw;
          remaining -= piece.text.length;
        } else {
          span += piece.raw.slice(0, remaining);
          tail += piece.raw.slice(remaining);
          remaining = 0;
        }
      }
      flush();
      out += tail;
    } else if (node.kind === "element") {
      flush();
      out += node.open + wrapLeading(node.children, remaining) + node.close;
    }
    remaining = 0;
  }
  flush();
  return out;
}

// ---- Chapter and scene openings ----------------------------------------------------------

const SCENE_HEADER_PREFIX = /^\s*<div class="scene-header">[\s\S]*?<\/div>\s*/;
const FIRST_PARAGRAPH = /<p(?:\s[^>]*)?>/;

function treatPiece(piece: string, className: string, isSceneOpening: boolean, group: Partial<OpeningSceneGroup>): string {
  const header = SCENE_HEADER_PREFIX.exec(piece);
  const prefix = header ? header[0] : "";
  const body = piece.slice(prefix.length);
  // The first paragraph with text: an empty one (or one holding only a picture) keeps its place
  // and leaves the treatment to the next.
  const paragraphs = new RegExp(FIRST_PARAGRAPH.source, "g");
  let open: RegExpExecArray | null = null;
  let contentStart = 0;
  let closeAt = -1;
  for (let found = paragraphs.exec(body); found; found = paragraphs.exec(body)) {
    const start = found.index + found[0].length;
    const close = body.indexOf("</p>", start);
    if (close < 0) return piece;
    if (displayedText(parseFragment(body.slice(start, close))).trim()) {
      [open, contentStart, closeAt] = [found, start, close];
      break;
    }
    paragraphs.lastIndex = close;
  }
  if (!open) return piece;

  const classAttribute = /\sclass="([^"]*)"/.exec(open[0]);
  const tag = classAttribute
    ? open[0].replace(classAttribute[0], ` class="${classAttribute[1]} ${className}"`)
    : `${open[0].slice(0, -1)} class="${className}">`;

  let content = body.slice(contentStart, closeAt);
  if (resolveTransformType(group, isSceneOpening) !== "none") {
    const nodes = parseFragment(content);
    const scope = group.textTransformScope ? String(group.textTransformScope) : DEFAULT_SCOPE;
    const wordCount = leadInWordCount(group.textTransformWordCount);
    const point = computeSplitPoint(displayedText(nodes), scope, wordCount, false);
    if (point > 0) content = wrapLeading(nodes, point);
  }
  return prefix + body.slice(0, open.index) + tag + content + body.slice(closeAt);
}

const hasLeadIn = (group: Partial<OpeningSceneGroup>) =>
  (!!group.textTransformType && group.textTransformType !== "none") || !!group.indentSuppression || !!group.openingLineTracking;

export function applyOpeningSceneToHtml(html: string, group: OpeningScene): string {
  if (!html || !group) return html;
  if (!group.dropCapEnabled && !group.raisedInitialEnabled && !hasLeadIn(group)) return html;
  return html
    .split(/(<hr[^>]*\/?>)/i)
    .map((piece, index) => {
      if (index % 2 === 1) return piece;
      return index === 0 ? treatPiece(piece, OPENING_PARAGRAPH_CLASS, false, group) : treatPiece(piece, SCENE_OPENING_CLASS, true, group);
    })
    .join("");
}

export function applySceneOpeningToHtml(html: string, group: OpeningScene): string {
  if (!html || !group || !hasLeadIn(group)) return html;
  return treatPiece(html, SCENE_OPENING_CLASS, true, group);
}
