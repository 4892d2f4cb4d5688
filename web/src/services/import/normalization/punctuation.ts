// Dash, ellipsis and stray-punctuation rules for imported text.

const HYPHEN_RULE = /^\s*-{3,}\s*$/;
const BREAK_LINE = /^\s*(?:\*{3,}|#{3,}|~{3,}|-{3,})\s*$/;

const perLine = (text: string, keep: RegExp, change: (line: string) => string) =>
  text
    .split("\n")
    .map((line) => (keep.test(line) ? line : change(line)))
    .join("\n");

/** A double hyphen between two word characters becomes an em dash without spaces. */
export function normalizeEmDashes(text: string): string {
  if (!text) return text;
  return perLine(text, HYPHEN_RULE, (line) => line.replace(/(\w)\s*--\s*(?=\w)/g, "$1\u2014"));
}

/** ". . ." and "..." become "…". */
export function normalizeEllipses(text: string): string {
  if (!text) return text;
  return text.replace(/\.\s\.\s\./g, "\u2026").replace(/\.\.\./g, "\u2026");
}

/** Doubled commas and semicolons, and blanks before . ! ? , ; are removed. */
export function cleanStrayPunctuation(text: string): string {
  if (!text) return text;
  return perLine(text, BREAK_LINE, (line) =>
    line
      .replace(/,{2,}/g, ",")
      .replace(/;{2,}/g, ";")
      .replace(/\s+([.!?])/g, "$1")
      .replace(/\s+([,;])/g, "$1"),
  );
}
