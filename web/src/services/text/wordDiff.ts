// Word-level differences between two plain texts (paragraphs separated by blank lines).

export type DiffSegmentType = "equal" | "insert" | "delete";

export interface DiffSegment {
  type: DiffSegmentType;
  value: string;
}

/** Above this many tokens in either text, paragraphs are compared by index instead of words. */
export const WORD_DIFF_TOKEN_LIMIT = 4000;

export const PARAGRAPH_BREAK = "\n\n";

const PARAGRAPH_SPLIT = /\n{2,}/;

/** Words and paragraph breaks, in order: a break before every paragraph but the first. */
export function wordTokens(text: string): string[] {
  const tokens: string[] = [];
  text.split(PARAGRAPH_SPLIT).forEach((paragraph, i) => {
    if (i > 0) tokens.push(PARAGRAPH_BREAK);
    for (const word of paragraph.split(/\s+/)) if (word !== "") tokens.push(word);
  });
  return tokens;
}

/** Paragraph i of one text against paragraph i of the other, breaks between them. */
function paragraphDiff(oldText: string, newText: string): DiffSegment[] {
  const paragraphs = (text: string) => text.split(PARAGRAPH_SPLIT).filter((p) => p !== "");
  const a = paragraphs(oldText);
  const b = paragraphs(newText);
  const segments: DiffSegment[] = [];
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (i > 0) segments.push({ type: "equal", value: PARAGRAPH_BREAK });
    const before = a[i]?.trim() ?? "";
    const after = b[i]?.trim() ?? "";
    if (before !== "" && before === after) {
      segments.push({ type: "equal", value: before });
      continue;
    }
    if (before !== "") segments.push({ type: "delete", value: before });
    if (after !== "") segments.push({ type: "insert", value: after });
  }
  return segments;
}

type Op = { type: DiffSegmentType; token: string };

/**
 * Longest-common-subsequence alignment, walked back from the end with insertions taken first,
 * so that at each changed spot the deletions stand before the insertions.
 */
function alignTokens(a: string[], b: string[]): Op[] {
  const n = a.length;
  const m = b.length;
  const width = m + 1;
  // table[i * width + j]: common subsequence length of a[0..i) and b[0..j).
  const table = new Uint16Array((n + 1) * width);
  for (let i = 1; i <= n; i++) {
    const ai = a[i - 1];
    for (let j = 1; j <= m; j++) {
      table[i * width + j] = ai === b[j - 1] ? table[(i - 1) * width + j - 1]! + 1 : Math.max(table[(i - 1) * width + j]!, table[i * width + j - 1]!);
    }
  }
  const ops: Op[] = [];
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && a[i - 1] === b[j - 1]) {
      ops.push({ type: "equal", token: a[i - 1]! });
      i--;
      j--;
    } else if (j > 0 && (i === 0 || table[i * width + j - 1]! >= table[(i - 1) * width + j]!)) {
      ops.push({ type: "insert", token: b[j - 1]! });
      j--;
    } else {
      ops.push({ type: "delete", token: a[i - 1]! });
      i--;
    }
  }
  return ops.reverse();
}

/** Consecutive tokens of one type become one segment joined by single blanks; breaks stay apart. */
function mergeOps(ops: Op[]): DiffSegment[] {
  const segments: DiffSegment[] = [];
  let lastIsBreak = true;
  for (const { type, token } of ops) {
    const isBreak = token === PARAGRAPH_BREAK;
    const last = segments[segments.length - 1];
    if (last && last.type === type && !isBreak && !lastIsBreak) last.value += ` ${token}`;
    else segments.push({ type, value: token });
    lastIsBreak = isBreak;
  }
  return segments;
}

/**
 * The differences from `oldText` to `newText`: one equal segment when they are identical;
 * else a word-by-word comparison, or paragraph by paragraph (by index) when either text has
 * more tokens than the limit.
 */
export function computeWordDiff(oldText: string, newText: string): DiffSegment[] {
  if (oldText === newText) return [{ type: "equal", value: oldText }];
  const a = wordTokens(oldText);
  const b = wordTokens(newText);
  if (a.length > WORD_DIFF_TOKEN_LIMIT || b.length > WORD_DIFF_TOKEN_LIMIT) return paragraphDiff(oldText, newText);
  return mergeOps(alignTokens(a, b));
}
