// The one search pattern of the editor: used for counting, highlighting and replacing.
import { errorMessage } from "../../platform/errors";

export type SearchOperator = "chapter" | "scene" | "character" | "location" | "tag";

export interface ParsedTerm {
  operator: SearchOperator | null;
  term: string;
}

const OPERATOR_RE = /^(chapter|scene|character|location|tag):(.+)$/i;

/** Splits an operator prefix ("scene: storm") off a typed term. */
export function parseSearchTerm(raw: string): ParsedTerm {
  const m = OPERATOR_RE.exec(raw);
  if (!m) return { operator: null, term: raw };
  return { operator: (m[1] ?? "").toLowerCase() as SearchOperator, term: (m[2] ?? "").trim() };
}

export interface PatternOptions {
  useRegex: boolean;
  wholeWord: boolean;
  caseSensitive: boolean;
}

const SPECIAL_RE = /[.*+?^${}()|[\]\\]/g;

export function escapeRegExp(text: string): string {
  return text.replace(SPECIAL_RE, "\\$&");
}

/** The pattern source for an effective term; no wrapping group for whole words. */
export function patternSource(term: string, opts: PatternOptions): string {
  const body = opts.useRegex ? term : escapeRegExp(term);
  return opts.wholeWord ? `\\b${body}\\b` : body;
}

/** The compiled pattern for an effective term, or null when empty or invalid. */
export function buildSearchPattern(term: string, opts: PatternOptions): RegExp | null {
  if (term === "") return null;
  try {
    return new RegExp(patternSource(term, opts), opts.caseSensitive ? "g" : "gi");
  } catch {
    return null;
  }
}

/** The compiler's message for a typed pattern, or null when it compiles. */
export function validatePattern(term: string): string | null {
  try {
    new RegExp(term);
    return null;
  } catch (e) {
    return errorMessage(e);
  }
}

/** Calls `fn` for every match of `re` in `text`; a zero-length match counts once and moves on one character. */
export function forEachMatch(re: RegExp, text: string, fn: (index: number, match: RegExpExecArray) => void): void {
  re.lastIndex = 0;
  let m: RegExpExecArray | null;
  while ((m = re.exec(text)) !== null) {
    fn(m.index, m);
    if (m[0].length === 0) re.lastIndex = m.index + 1;
  }
  re.lastIndex = 0;
}

export function countMatches(re: RegExp | null, text: string): number {
  if (!re) return 0;
  let n = 0;
  forEachMatch(re, text, () => n++);
  return n;
}

/** Reuses one compiled pattern while the term and the three options stay the same. */
export class PatternCache {
  private key: string | null = null;
  private re: RegExp | null = null;

  get(term: string, opts: PatternOptions): RegExp | null {
    const key = `${opts.useRegex ? 1 : 0}${opts.wholeWord ? 1 : 0}${opts.caseSensitive ? 1 : 0}\u0000${term}`;
    if (key !== this.key) {
      this.key = key;
      this.re = buildSearchPattern(term, opts);
    }
    return this.re;
  }
}

/** The replacement with the case of the matched text carried over (John → Marcus, JOHN → MARCUS). */
export function adaptCase(matched: string, replacement: string): string {
  if (matched === "" || replacement === "") return replacement;
  if (matched === matched.toUpperCase()) return replacement.toUpperCase();
  const first = matched.charAt(0);
  const rest = matched.slice(1);
  if (first === first.toUpperCase() && rest === rest.toLowerCase()) {
    return replacement.charAt(0).toUpperCase() + replacement.slice(1).toLowerCase();
  }
  if (matched === matched.toLowerCase()) return replacement.toLowerCase();
  return replacement;
}

/** The characters just outside a text, which decide the word boundaries at its ends. */
export interface MatchContext {
  before: string;
  after: string;
}

const NO_CONTEXT: MatchContext = { before: "", after: "" };

/** As `forEachMatch`, with the text searched between its context characters: only matches wholly inside the text are given. */
export function forEachMatchIn(
  re: RegExp,
  text: string,
  context: MatchContext,
  fn: (index: number, match: RegExpExecArray) => void,
): void {
  forEachMatch(re, context.before + text + context.after, (at, m) => {
    const index = at - context.before.length;
    if (index >= 0 && index + m[0].length <= text.length) fn(index, m);
  });
}

/**
 * Every match of `re` in `text` replaced by `replacement` taken literally (no group references).
 * With a context the text is searched between those characters, and only matches that lie
 * wholly inside the text count.
 */
export function replaceMatches(
  re: RegExp,
  text: string,
  replacement: string,
  preserveCase: boolean,
  context: MatchContext = NO_CONTEXT,
): { text: string; count: number; edits: TextEdit[] } {
  let out = "";
  let last = 0;
  let count = 0;
  const edits: TextEdit[] = [];
  forEachMatchIn(re, text, context, (index, m) => {
    const newText = preserveCase ? adaptCase(m[0], replacement) : replacement;
    out += text.slice(last, index);
    edits.push({ at: out.length, oldText: m[0], newText });
    out += newText;
    last = index + m[0].length;
    count += 1;
  });
  if (count === 0) return { text, count, edits };
  return { text: out + text.slice(last), count, edits };
}

/** One replacement, as placed in the text produced by a replace: `newText` starts at `at`. */
export interface TextEdit {
  at: number;
  oldText: string;
  newText: string;
}
