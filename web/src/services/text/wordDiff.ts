// Word-level differences between two plain texts (paragraphs separated by blank lines).

export type DiffSegmentType = "equal" | "insert" | "delete";

export interface DiffSegment {
  type: DiffSegmentType;
  value: string;
}

/** Above this many tokens in either text, whole paragraphs are compared instead of words. */
export const WORD_DIFF_TOKEN_LIMIT = 4000;

export const PARAGRAPH_BREAK = "\n\n";

// The largest table two texts within the token limit need; beyond it (only for paragraph
// tokens of very long texts) the changed middle is one deletion and one insertion.
const MAX_TABLE_CELLS = (WORD_DIFF_TOKEN_LIMIT + 1) ** 2;

const PARAGRAPH_SPLIT = /\n[ \t]*\n\s*/;

function paragraphsOf(text: string): string[] {
  return text
    .split(PARAGRAPH_SPLIT)
    .map((p) => p.trim())
    .filter((p) => p !== "");
}

function withBreaks(paragraphs: string[], expand: (p: string) => string[]): string[] {
  const tokens: string[] = [];
  paragraphs.forEach((p, i) => {
    if (i > 0) tokens.push(PARAGRAPH_BREAK);
    tokens.push(...expand(p));
  });
  return tokens;
}

/** Words and paragraph breaks, in order. */
export function wordTokens(text: string): string[] {
  return withBreaks(paragraphsOf(text), (p) => p.split(/\s+/).filter(Boolean));
}

/** Paragraphs and the breaks between them. */
export function paragraphTokens(text: string): string[] {
  return withBreaks(paragraphsOf(text), (p) => [p]);
}

type Op = { type: DiffSegmentType; token: string };

/** Longest-common-subsequence alignment of two token lists. */
function alignTokens(a: string[], b: string[]): Op[] {
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const ops: Op[] = [];
  for (let i = 0; i < start; i++) ops.push({ type: "equal", token: a[i]! });

  const n = endA - start;
  const m = endB - start;
  if (n > 0 && m > 0 && (n + 1) * (m + 1) <= MAX_TABLE_CELLS) {
    const width = m + 1;
    // table[i][j]: length of the common subsequence of a[start+i..endA) and b[start+j..endB).
    const table = n < 65535 && m < 65535 ? new Uint16Array((n + 1) * width) : new Uint32Array((n + 1) * width);
    for (let i = n - 1; i >= 0; i--) {
      const ai = a[start + i];
      for (let j = m - 1; j >= 0; j--) {
        table[i * width + j] =
          ai === b[start + j] ? table[(i + 1) * width + j + 1]! + 1 : Math.max(table[(i + 1) * width + j]!, table[i * width + j + 1]!);
      }
    }
    let i = 0;
    let j = 0;
    while (i < n && j < m) {
      if (a[start + i] === b[start + j]) {
        ops.push({ type: "equal", token: a[start + i]! });
        i++;
        j++;
      } else if (table[(i + 1) * width + j]! >= table[i * width + j + 1]!) {
        ops.push({ type: "delete", token: a[start + i]! });
        i++;
      } else {
        ops.push({ type: "insert", token: b[start + j]! });
        j++;
      }
    }
    for (; i < n; i++) ops.push({ type: "delete", token: a[start + i]! });
    for (; j < m; j++) ops.push({ type: "insert", token: b[start + j]! });
  } else {
    for (let i = start; i < endA; i++) ops.push({ type: "delete", token: a[i]! });
    for (let j = start; j < endB; j++) ops.push({ type: "insert", token: b[j]! });
  }

  for (let i = endA; i < a.length; i++) ops.push({ type: "equal", token: a[i]! });
  return ops;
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
 * else a word-by-word comparison, or paragraph by paragraph when either text is long (the
 * paragraphs are aligned too, so one inserted paragraph leaves the later ones equal).
 */
export function computeWordDiff(oldText: string, newText: string): DiffSegment[] {
  if (oldText === newText) return [{ type: "equal", value: oldText }];
  let a = wordTokens(oldText);
  let b = wordTokens(newText);
  if (a.length > WORD_DIFF_TOKEN_LIMIT || b.length > WORD_DIFF_TOKEN_LIMIT) {
    a = paragraphTokens(oldText);
    b = paragraphTokens(newText);
  }
  return mergeOps(alignTokens(a, b));
}
