// Whitespace and paragraph rules for imported manuscript text.
import type { ImportFormat } from "../formats";

/** Line ends, trailing blanks, runs of blank lines, split bold marks; plain text is reflowed. */
export function normalizeContent(text: string, format: ImportFormat): string {
  if (!text) return "";
  let out = text
    .replace(/\r/g, "")
    .replace(/[ \t]+$/gm, "")
    .replace(/\n{3,}/g, "\n\n")
    .replace(/^(\[[^\]]+\]):\t+/gm, "$1: ")
    .replace(/^(.*)\*\*\s*\n+([^\n]*\*\*)\s*$/gm, "$1**$2");
  if (format === "plaintext") out = reflowPlaintextParagraphs(out);
  return out.trim();
}

/** Joins the lines of each paragraph; paragraphs are separated by one blank line. */
export function reflowPlaintextParagraphs(text: string): string {
  if (!text) return text;
  return text
    .split(/\n{2,}/)
    .map((p) => p.replace(/\n/g, " ").replace(/\s+/g, " ").trim())
    .filter((p) => p !== "")
    .join("\n\n");
}

function isFullyItalic(line: string): boolean {
  const t = line.trim();
  if (t.length <= 2) return false;
  for (const mark of ["_", "*"]) {
    if (t.startsWith(mark) && t.endsWith(mark) && t[1] !== mark && t[t.length - 2] !== mark) return true;
  }
  return false;
}

const isBlank = (line: string | undefined) => line === undefined || line.trim() === "";

/** A line that is wholly in italics becomes a paragraph of its own. */
export function preserveItalicParagraphs(text: string): string {
  if (!text) return text;
  const lines = text.split("\n");
  const out: string[] = [];
  lines.forEach((line, i) => {
    if (!isFullyItalic(line)) {
      out.push(line);
      return;
    }
    if (out.length > 0 && !isBlank(out[out.length - 1])) out.push("");
    out.push(line);
    if (i < lines.length - 1 && !isBlank(lines[i + 1])) out.push("");
  });
  return out.join("\n");
}

const NOT_PROSE = [/^#{1,6}\s/, /^[-*+]\s/, /^\d+\.\s/, /^>/, /^```/, /^(?:---+|\*\*\*+|\*\s\*\s\*|#\s#\s#|~~~+)$/];

const isProse = (trimmed: string) => trimmed !== "" && !NOT_PROSE.some((re) => re.test(trimmed));

/** Puts a blank line between two consecutive prose lines (Markdown only), outside code fences. */
export function ensureMarkdownParagraphBreaks(text: string, format: ImportFormat): string {
  if (!text || (format !== "markdown" && format !== "ulysses")) return text;
  const lines = text.split("\n");
  const out: string[] = [];
  let inFence = false;
  lines.forEach((line, i) => {
    const t = line.trim();
    if (t.startsWith("```")) {
      inFence = !inFence;
      out.push(line);
      return;
    }
    out.push(line);
    if (inFence) return;
    const next = lines[i + 1];
    if (next === undefined) return;
    const n = next.trim();
    if (isProse(t) && isProse(n) && !n.startsWith("```")) out.push("");
  });
  return out.join("\n");
}

/** Carriage returns removed, white space collapsed, trimmed. */
export function normalizeTitle(title: string): string {
  if (!title) return "";
  return title.replace(/\r/g, "").replace(/\s+/g, " ").trim();
}
