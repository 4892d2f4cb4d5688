// Text rules for imported manuscripts, applied in a fixed order by normalizeImportedText.
import type { ImportFormat } from "../formats";
import { cleanStrayPunctuation, normalizeEllipses, normalizeEmDashes } from "./punctuation";
import { ensureMarkdownParagraphBreaks, normalizeContent, preserveItalicParagraphs } from "./whitespace";

export * from "./casing";
export * from "./numbers";
export * from "./punctuation";
export * from "./titles";
export * from "./whitespace";

export function normalizeImportedText(raw: string, format: ImportFormat): string {
  if (!raw) return "";
  let text = normalizeContent(raw, format);
  text = preserveItalicParagraphs(text);
  text = ensureMarkdownParagraphBreaks(text, format);
  text = normalizeEmDashes(text);
  text = normalizeEllipses(text);
  return cleanStrayPunctuation(text);
}
