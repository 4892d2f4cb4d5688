// Editor HTML ⇄ Markdown for scene and section bodies. What Markdown cannot express
// (alignment, ornaments, font spans, comment anchors, underline, strike, resized images,
// blank paragraphs) is kept as raw HTML, which the Markdown reader passes back through.
// HTML read back from files is sanitised before it reaches the page.
import DOMPurify from "dompurify";
import { Marked, Tokenizer } from "marked";
import TurndownService from "turndown";

import { nextTask } from "../../utils/nextTask";
import { noteSplices, spliceBetween, splicedLength, type Splice } from "../../utils/textSplice";
import type { BodyCodec } from "./manuscript";

type TNode = TurndownService.Node;

const classes = (node: TNode): string[] => ((node as HTMLElement).getAttribute?.("class") ?? "").split(/\s+/);
const hasClass = (node: TNode, name: string) => classes(node).includes(name);
const attr = (node: TNode, name: string) => (node as HTMLElement).getAttribute?.(name) ?? null;
const outer = (node: TNode) => (node as HTMLElement).outerHTML;
const asBlock = (node: TNode) => `\n\n${outer(node)}\n\n`;

const ALIGNED = /text-align\s*:\s*(center|right)/i;
const BLOCK_NAMES = new Set([
  "ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "BODY", "CANVAS", "CENTER", "DD", "DIR", "DIV", "DL", "DT",
  "FIELDSET", "FIGCAPTION", "FIGURE", "FOOTER", "FORM", "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6",
  "HEADER", "HGROUP", "HR", "HTML", "LI", "MAIN", "MENU", "NAV", "NOSCRIPT", "OL", "OUTPUT", "P", "PRE",
  "SECTION", "TABLE", "TBODY", "TD", "TFOOT", "TH", "THEAD", "TR", "UL",
]);

function blankReplacement(_content: string, node: TNode): string {
  if (node.nodeName === "P") {
    return /text-align/i.test(attr(node, "style") ?? "") ? asBlock(node) : "\n\n<p></p>\n\n";
  }
  if (hasClass(node, "ornament-block")) return asBlock(node);
  if (hasClass(node, "ornament-inline")) return outer(node);
  return BLOCK_NAMES.has(node.nodeName) ? "\n\n" : "";
}

function createTurndown(): TurndownService {
  const service = new TurndownService({
    headingStyle: "atx",
    hr: "---",
    bulletListMarker: "-",
    codeBlockStyle: "fenced",
    emDelimiter: "*",
    strongDelimiter: "**",
    blankReplacement,
  });
  service.remove(["script", "style"]);
  // Text that would read as HTML or a character reference is escaped too.
  const standardEscape = service.escape.bind(service);
  service.escape = (text: string) => standardEscape(text).replace(/[<&]/g, (c) => `\\${c}`);

  // Later rules are tried first, so they are added in order of rising precedence.
  service.addRule("sceneBreak", { filter: "hr", replacement: () => "\n\n---\n\n" });
  service.addRule("alignedBlock", {
    filter: (node) => /^(P|H[1-6])$/.test(node.nodeName) && ALIGNED.test(attr(node, "style") ?? ""),
    replacement: (_c, node) => asBlock(node),
  });
  service.addRule("ornamentBlock", {
    filter: (node) => node.nodeName === "DIV" && hasClass(node, "ornament-block"),
    replacement: (_c, node) => asBlock(node),
  });
  service.addRule("ornamentInline", {
    filter: (node) => node.nodeName === "SPAN" && hasClass(node, "ornament-inline"),
    replacement: (_c, node) => outer(node),
  });
  service.addRule("fontFamily", {
    filter: (node) => node.nodeName === "SPAN" && attr(node, "data-font-family") !== null,
    replacement: (_c, node) => outer(node),
  });
  service.addRule("inlineKept", {
    filter: (node) =>
      (node.nodeName === "SPAN" && attr(node, "data-comment-id") !== null) || node.nodeName === "U" || node.nodeName === "S",
    replacement: (_c, node) => outer(node),
  });
  service.addRule("resizedImage", {
    filter: (node) => node.nodeName === "IMG" && attr(node, "data-width-percent") !== null,
    replacement: (_c, node) => asBlock(node),
  });
  return service;
}

let turndown: TurndownService | null = null;

// Inline ornaments are empty atoms; the converter's white-space collapsing would eat the
// blank after one, so each stands in the text as a private-use token until the end.
const TOKEN = /\uE000(\d+)\uE001/g;

function convertWhole(html: string): string {
  turndown ??= createTurndown();
  const template = document.createElement("template");
  template.innerHTML = html;
  const kept: string[] = [];
  for (const span of template.content.querySelectorAll("span.ornament-inline")) {
    kept.push(span.outerHTML);
    span.replaceWith(document.createTextNode(`\uE000${kept.length - 1}\uE001`));
  }
  const markdown = turndown.turndown(template.content as unknown as HTMLElement).trim();
  return kept.length === 0 ? markdown : markdown.replace(TOKEN, (_m, i: string) => kept[Number(i)] ?? "");
}

// A long text is converted in groups of top-level blocks, and each group's Markdown is kept
// against the group's HTML: an edit converts again only the group it falls in. A group ends
// where its content says (so an edit does not move the later ends), between two blocks that the
// converter sets apart by a blank line, as it does in the whole text.
const BY_GROUPS_CHARS = 64 * 1024;
const GROUP_BLOCKS = 64;
const TAG = /<(\/?)([a-zA-Z][\w-]*)(?:[^>"']|"[^"]*"|'[^']*')*>/g;
const VOID_TAGS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
const SET_APART = /^<(?:p|h[1-6]|blockquote|ul|ol|pre)[\s>]/i;

/** The top-level elements of HTML in order, or null when it holds anything else at the top (text, comments). */
export function topLevelBlocks(html: string): string[] | null {
  if (html.includes("<!")) return null;
  const blocks: string[] = [];
  let depth = 0;
  let start = 0;
  TAG.lastIndex = 0;
  for (let m = TAG.exec(html); m; m = TAG.exec(html)) {
    if (depth === 0 && m.index !== start) return null;
    const name = m[2]!.toLowerCase();
    if (m[1]) depth -= 1;
    else if (!VOID_TAGS.has(name)) depth += 1;
    if (depth < 0) return null;
    if (depth === 0) {
      blocks.push(html.slice(start, TAG.lastIndex));
      start = TAG.lastIndex;
    }
  }
  return depth === 0 && start === html.length ? blocks : null;
}

const endsGroup = (block: string): boolean => {
  let hash = block.length;
  for (let i = 0; i < block.length && i < 96; i++) hash = (Math.imul(hash, 31) + block.charCodeAt(i)) | 0;
  return (hash & 15) === 0;
};

/** Where the groups of consecutive blocks end (one past each group's last block), cut only between two blocks set apart. */
export function groupEnds(blocks: readonly string[]): number[] {
  const ends: number[] = [];
  let count = 0;
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i]!;
    count += 1;
    const next = blocks[i + 1];
    if (next !== undefined && SET_APART.test(block) && SET_APART.test(next) && (endsGroup(block) || count >= GROUP_BLOCKS)) {
      ends.push(i + 1);
      count = 0;
    }
  }
  if (count > 0) ends.push(blocks.length);
  return ends;
}

/** Consecutive blocks joined into groups, cut only between two blocks set apart. */
export function blockGroups(blocks: readonly string[]): string[] {
  let start = 0;
  return groupEnds(blocks).map((end) => blocks.slice(start, (start = end)).join(""));
}

// The top-level blocks of the texts the editor wrote last, as it told them: each unchanged
// block is the very string it was before, so neither the blocks nor the groups are looked for
// again in the whole text, and a group is known again by its blocks without reading them.
const KEPT_TEXTS = 2;
let toldBlocks: { html: string; blocks: readonly string[] }[] = [];

/** The editor's word on how a text it wrote is made of top-level blocks (their HTML joined is the text). */
export function noteTopLevelBlocks(html: string, blocks: readonly string[]): void {
  toldBlocks = [...toldBlocks.filter((t) => t.html !== html).slice(-(KEPT_TEXTS - 1)), { html, blocks }];
}

/** The top-level blocks a text was told to be made of, or null. */
export const knownBlocks = (html: string): readonly string[] | null => toldBlocks.find((t) => t.html === html)?.blocks ?? null;

interface KeptGroup {
  blocks: readonly string[];
  markdown: string;
}

/** How many groups were converted since the page started (tests read it). */
export let groupsConverted = 0;

/** A long text's Markdown with nothing kept: its blocks found in it and every group converted afresh (tests compare). */
export function htmlToMarkdownAfresh(html: string): string {
  const blocks = topLevelBlocks(html);
  if (!blocks) return convertWhole(html);
  return blockGroups(blocks).map(convertWhole).filter((m) => m !== "").join("\n\n");
}

// The groups of the last few long texts converted (several scenes may be long), under their first block.
let keptGroups: Map<string, KeptGroup[]>[] = [];

const sameBlocks = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

function keptGroup(members: readonly string[], where: readonly Map<string, KeptGroup[]>[], found?: Map<Map<string, KeptGroup[]>, number>): KeptGroup | undefined {
  for (let i = where.length - 1; i >= 0; i--) {
    const group = where[i]!.get(members[0]!)?.find((g) => sameBlocks(g.blocks, members));
    if (!group) continue;
    found?.set(where[i]!, (found.get(where[i]!) ?? 0) + 1);
    return group;
  }
  return undefined;
}

function keep(where: Map<string, KeptGroup[]>, group: KeptGroup): void {
  const under = where.get(group.blocks[0]!);
  if (!under) where.set(group.blocks[0]!, [group]);
  else if (!under.includes(group)) under.push(group);
}

function convertGroup(members: readonly string[]): KeptGroup {
  groupsConverted += 1;
  return { blocks: members, markdown: convertWhole(members.join("")) };
}

// The groups converted ahead of a long text's next conversion.
let aheadGroups = new Map<string, KeptGroup[]>();

/** Markdown of HTML converted group by group, each group's Markdown kept for the next time. */
export function htmlToMarkdownByGroups(html: string): string {
  const blocks = knownBlocks(html) ?? topLevelBlocks(html);
  if (!blocks) return convertWhole(html);
  const now = new Map<string, KeptGroup[]>();
  const parts: KeptGroup[] = [];
  const found = new Map<Map<string, KeptGroup[]>, number>();
  let start = 0;
  for (const end of groupEnds(blocks)) {
    const members = blocks.slice(start, end);
    start = end;
    const group = keptGroup(members, [aheadGroups, ...keptGroups, now], found) ?? convertGroup(members);
    keep(now, group);
    if (group.markdown !== "") parts.push(group);
  }
  // The groups of the text this one was made from give way to its own, those of another long text stay.
  let source: Map<string, KeptGroup[]> | undefined;
  for (const [where, hits] of found) if (where !== now && where !== aheadGroups && hits > (found.get(source!) ?? 0)) source = where;
  keptGroups = [...keptGroups.filter((g) => g !== source).slice(-(KEPT_TEXTS - 1)), now];
  return joinByChange(parts);
}

// The long Markdown texts written last: their groups in order, and the text joined whole at some
// earlier write that the groups before `head` and the last `tail` groups are cut from (as the
// editor's read does with its blocks), so that a text is neither joined again from all its
// groups nor compared whole with the last one at each write.
interface Written {
  parts: readonly KeptGroup[];
  // lengths[i]: the length of the Markdown of groups [0, i), separators not counted.
  lengths: readonly number[];
  markdown: string;
  base: string;
  head: number;
  tail: number;
  // Each group's place, made when a text is compared with this one past its common ends.
  places?: Map<KeptGroup, number>;
}
let written: Written[] = [];
const SEPARATOR = "\n\n";

// Where group `k` starts in a text of groups joined by separators.
const startOf = (lengths: readonly number[], k: number) => lengths[k]! + SEPARATOR.length * k;
// The length of groups [from, to) of a text joined, separators between them.
const joinedLength = (lengths: readonly number[], from: number, to: number) => (to > from ? startOf(lengths, to) - startOf(lengths, from) - SEPARATOR.length : 0);
const joined = (parts: readonly KeptGroup[], from: number, to: number) => parts.slice(from, to).map((g) => g.markdown).join(SEPARATOR);

// What lies in a text of `parts` between its first `head` and last `tail` groups, separators included.
function between(parts: readonly KeptGroup[], head: number, tail: number): string {
  const middle = joined(parts, head, parts.length - tail);
  const lead = head > 0 && (middle !== "" || tail > 0) ? SEPARATOR : "";
  return lead + middle + (tail > 0 && middle !== "" ? SEPARATOR : "");
}

// The stretch of `text` (of `count` groups whose lengths are `lengths`) between its first `head` and last `tail` groups.
function cutAround(text: string, lengths: readonly number[], count: number, head: number, tail: number): { at: number; removed: number } {
  const at = joinedLength(lengths, 0, head);
  return { at, removed: text.length - at - joinedLength(lengths, count - tail, count) };
}

// The splice of `was`'s text that puts the groups [c, d) of `parts` in place of its groups [a, b),
// the groups on either side of them being the same in both; null where the two read the same.
function groupSplice(was: Written, a: number, b: number, parts: readonly KeptGroup[], c: number, d: number): Splice | null {
  const m = was.parts.length;
  const length = was.markdown.length;
  const text = joined(parts, c, d);
  if (b > a && d > c) {
    // Groups for groups (a letter typed, which may move where a group ends): only what differs within them.
    const inside = spliceBetween(joined(was.parts, a, b), text);
    return inside ? { ...inside, at: startOf(was.lengths, a) + inside.at } : null;
  }
  if (d > c) {
    if (a < m) return { at: startOf(was.lengths, a), removed: 0, text: text + SEPARATOR };
    return { at: length, removed: 0, text: m > 0 ? SEPARATOR + text : text };
  }
  if (b < m) return { at: startOf(was.lengths, a), removed: startOf(was.lengths, b) - startOf(was.lengths, a), text: "" };
  const at = a > 0 ? startOf(was.lengths, a) - SEPARATOR.length : 0;
  return { at, removed: length - at, text: "" };
}

// The splices that make the text of `parts` from `was`'s: between their common ends, each run of
// groups of `was` kept in order stays, the rest is replaced.
function groupSplices(was: Written, parts: readonly KeptGroup[], head: number, tail: number): Splice[] {
  const m = was.parts.length;
  const n = parts.length;
  if (head === m && head === n) return [];
  let places = was.places;
  if (!places) {
    places = new Map();
    for (let i = 0; i < m; i++) if (!places.has(was.parts[i]!)) places.set(was.parts[i]!, i);
    was.places = places;
  }
  const out: Splice[] = [];
  const put = (splice: Splice | null) => splice && out.push(splice);
  let a = head;
  let c = head;
  for (let j = head; j < n - tail; j++) {
    const i = places.get(parts[j]!);
    if (i === undefined || i < a || i >= m - tail) continue;
    if (i > a || j > c) put(groupSplice(was, a, i, parts, c, j));
    a = i + 1;
    c = j + 1;
  }
  if (m - tail > a || n - tail > c) put(groupSplice(was, a, m - tail, parts, c, n - tail));
  return out;
}

/** The groups' Markdown joined; the splices from the last long text written that shares groups with it are recorded. */
function joinByChange(parts: readonly KeptGroup[]): string {
  const n = parts.length;
  const lengths = new Array<number>(n + 1);
  lengths[0] = 0;
  for (let i = 0; i < n; i++) lengths[i + 1] = lengths[i]! + parts[i]!.markdown.length;
  const length = joinedLength(lengths, 0, n);
  let prev: Written | undefined;
  let head = 0;
  let tail = 0;
  for (const w of written) {
    const m = w.parts.length;
    let h = 0;
    while (h < n && h < m && parts[h] === w.parts[h]) h++;
    let t = 0;
    while (t < n - h && t < m - h && parts[n - 1 - t] === w.parts[m - 1 - t]) t++;
    if (h + t > head + tail) [prev, head, tail] = [w, h, t];
  }
  // Edits at both ends: the text that holds its second group.
  if (!prev && n > 0) for (const w of written) if (w.parts.includes(parts[Math.min(n - 1, 1)]!)) prev = w;
  let markdown: string;
  let kept: Pick<Written, "base" | "head" | "tail">;
  const baseHead = prev ? Math.min(prev.head, head) : 0;
  const baseTail = prev ? Math.min(prev.tail, tail) : 0;
  // Joined whole again once what differs from the base is over a quarter of the text.
  if (!prev || (joinedLength(lengths, baseHead, n - baseTail) + 2 * SEPARATOR.length) * 4 > length) {
    markdown = parts.map((g) => g.markdown).join(SEPARATOR);
    kept = { base: markdown, head: n, tail: n };
  } else {
    const base = prev.base;
    const { at, removed } = cutAround(base, lengths, n, baseHead, baseTail);
    markdown = base.slice(0, at) + between(parts, baseHead, baseTail) + base.slice(at + removed);
    kept = { base, head: baseHead, tail: baseTail };
  }
  if (prev) {
    const splices = groupSplices(prev, parts, head, tail);
    if (splicedLength(prev.markdown.length, splices) === markdown.length) noteSplices(prev.markdown, markdown, splices);
  }
  // The text this one was made from gives way to it.
  written = [...written.filter((w) => w !== prev).slice(-(KEPT_TEXTS - 1)), { parts, lengths, markdown, ...kept }];
  return markdown;
}

/**
 * Converts ahead the groups of a long text that are not kept yet, in slices of `sliceMs` with
 * the page's turns between, so that its next conversion finds every group (the first write of a
 * long scene after its open converts all of them).
 */
export async function convertAhead(html: string, sliceMs = 8): Promise<void> {
  if (html.length <= BY_GROUPS_CHARS) return;
  let blocks = knownBlocks(html);
  if (!blocks) {
    blocks = topLevelBlocks(html);
    if (!blocks) return;
    // The conversion that follows need not look for them again.
    noteTopLevelBlocks(html, blocks);
  }
  const ahead = new Map<string, KeptGroup[]>();
  aheadGroups = ahead;
  let start = 0;
  let sliceStart = performance.now();
  for (const end of groupEnds(blocks)) {
    const members = blocks.slice(start, end);
    start = end;
    if (keptGroup(members, [ahead, ...keptGroups])) continue;
    keep(ahead, convertGroup(members));
    if (performance.now() - sliceStart < sliceMs) continue;
    await nextTask();
    sliceStart = performance.now();
  }
}

export function htmlToMarkdown(html: string): string {
  if (!html || html === "<p></p>") return "";
  return html.length > BY_GROUPS_CHARS ? htmlToMarkdownByGroups(html) : convertWhole(html);
}

// WebKit's regular-expression engine runs marked's setext-heading rule in its interpreter, at
// tens of microseconds a character, on every paragraph. The rule can only match when a line of
// "=" or "-" follows a text line before the first blank line, so elsewhere it is skipped.
const SETEXT_UNDERLINE = /\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/;
const BLANK_LINE = /\n[ \t]*\n/;

function mayBeSetextHeading(src: string): boolean {
  const blank = src.search(BLANK_LINE);
  return SETEXT_UNDERLINE.test(blank < 0 ? src : src.slice(0, blank));
}

// Two more of marked's inline patterns (the link and code-span mask, and punctuation outside code)
// use back references, which WebKit also interprets; each is scanned over every paragraph with
// emphasis. Neither can match without one of a few characters, so a compiled test for those runs
// first and the pattern only where it may match.
export class GuardedPattern extends RegExp {
  private readonly guard: RegExp;
  // matchAll and split copy a pattern through its constructor as (pattern, flags): the copy keeps the guard.
  constructor(pattern: RegExp, guard: RegExp | string) {
    const copied = typeof guard === "string";
    super(pattern.source, copied ? guard : pattern.flags);
    this.guard = !copied ? guard : pattern instanceof GuardedPattern ? pattern.guard : /[\s\S]/;
  }
  override exec(text: string): RegExpExecArray | null {
    if (!this.guard.test(this.lastIndex > 0 ? text.slice(this.lastIndex) : text)) {
      this.lastIndex = 0;
      return null;
    }
    return super.exec(text);
  }
}

/** The inline patterns that are guarded, each with the characters one of which any match holds. */
export const MASK_GUARDS: Record<string, RegExp> = { blockSkip: /[[`<]/, anyPunctuationOutsideCode: /[`\\]/ };

type InlineRules = Record<string, RegExp>;
function guardedTokenizer(): Tokenizer {
  const tokenizer = new Tokenizer();
  let rules: Tokenizer["rules"];
  // The lexer hands each tokenizer the shared rule set; this one keeps a copy with the guards.
  Object.defineProperty(tokenizer, "rules", {
    configurable: true,
    get: () => rules,
    set: (given: Tokenizer["rules"]) => {
      const inline = given.inline as unknown as InlineRules;
      const guarded: InlineRules = { ...inline };
      for (const [name, guard] of Object.entries(MASK_GUARDS)) guarded[name] = new GuardedPattern(inline[name]!, guard);
      rules = { ...given, inline: guarded as unknown as Tokenizer["rules"]["inline"] };
    },
  });
  return tokenizer;
}

const marked = new Marked({ gfm: true, breaks: false, async: false, tokenizer: guardedTokenizer() });
// false: the standard rule decides; undefined: no setext heading here.
marked.use({ tokenizer: { lheading: (src: string) => (mayBeSetextHeading(src) ? false : undefined) } });

let purifier: ReturnType<typeof DOMPurify> | null = null;

const SAFE_ADDRESS = /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|sms|cid|xmpp|matrix):|asset:\/\/localhost\/|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

/** Removes scripts, event handlers and unsafe addresses; keeps the editor's classes, styles and data attributes. */
export function sanitizeHtml(html: string): string {
  if (!purifier) {
    // An instance of our own, configured once: a configuration given with each call is
    // parsed again on every call.
    purifier = typeof window === "undefined" ? DOMPurify : DOMPurify(window);
    // The addresses the sanitiser allows by default, and the web view's of local pictures.
    purifier.setConfig({ ADD_ATTR: ["target"], ALLOW_DATA_ATTR: true, ALLOWED_URI_REGEXP: SAFE_ADDRESS });
  }
  // The leading blank keeps the first element intact under DOM implementations whose
  // node iteration skips it; it is removed again afterwards.
  return purifier.sanitize(` ${html}`).replace(/^ /, "");
}

// WebKit runs several of marked's block rules (quote, table, HTML, rule, setext heading) over the
// whole rest of the text at each block, in its interpreter: a long scene took time that grew with
// the square of its length (a quarter of a megabyte, eight seconds). The text is read in pieces of
// a few kilobytes instead, cut only at blank lines after which no block of the text before can go
// on: the next line starts a plain paragraph, and no fence, comment or raw HTML block is open.
const PIECE_CHARS = 2048;
const PLAIN_START = /^[\p{L}\p{N}“‘"'(]/u;
const ORDERED_ITEM = /^\p{N}{1,9}[.)](?:[ \t]|$)/u;
// A reference definition may be used anywhere in the text: such a text is read whole.
const REFERENCE_DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;
const OPENERS: [RegExp, RegExp][] = [
  [/<!--/g, /-->/g],
  [/<(?:pre|script|style|textarea)\b/gi, /<\/(?:pre|script|style|textarea)>/gi],
  [/<\?/g, /\?>/g],
  [/<!\[CDATA\[/g, /\]\]>/g],
];
const FENCE = /^ {0,3}(?:`{3,}|~{3,})/;

const count = (text: string, pattern: RegExp) => text.match(pattern)?.length ?? 0;

/** The text cut into pieces that read as the whole text reads; one piece when it is short. */
export function markdownPieces(markdown: string): string[] {
  if (markdown.length <= PIECE_CHARS || REFERENCE_DEFINITION.test(markdown)) return [markdown];
  const lines = markdown.split("\n");
  const pieces: string[] = [];
  let length = 0;
  let fenced = false;
  let pieceStart = 0;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    if (FENCE.test(line)) fenced = !fenced;
    length += line.length + 1;
    const next = lines[i + 1];
    if (length < PIECE_CHARS || fenced || next === undefined || line.trim() !== "" || !PLAIN_START.test(next) || ORDERED_ITEM.test(next)) continue;
    const piece = lines.slice(pieceStart, i + 1).join("\n");
    if (OPENERS.some(([open, close]) => count(piece, open) > count(piece, close))) continue;
    pieces.push(piece);
    pieceStart = i + 1;
    length = 0;
  }
  pieces.push(lines.slice(pieceStart).join("\n"));
  return pieces;
}

/** Markdown as HTML, not yet sanitised: for a thread without a DOM, whose output is sanitised later. */
export function markdownToRawHtml(markdown: string): string {
  if (!markdown) return "";
  const html = markdownPieces(markdown).map((piece) => marked.parse(piece) as string).join("\n");
  return html.trim().replace(/>\n+</g, "><");
}

export function markdownToHtml(markdown: string): string {
  const html = markdownToRawHtml(markdown);
  return html === "" ? "" : sanitizeHtml(html);
}

export const markdownCodec: BodyCodec = { htmlToMarkdown, markdownToHtml };
