// Plain text of scene HTML that keeps its paragraph structure, for comparing versions.
import { decodeCharacterReference } from "@proselane/shared/utils/characterReferences";

const BLOCK_TAG = /<\/?(?:p|div|h[1-6]|li|ul|ol|blockquote|pre|section|article|header|footer|figure|figcaption|table|thead|tbody|tr|td|th|hr)\b[^>]*>/gi;

function decodeEntities(text: string): string {
  return text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, ref: string) => {
    const decoded = decodeCharacterReference(ref[0] === "#" ? ref : ref.toLowerCase());
    // In plain text a no-break space is a space and a soft hyphen nothing.
    return decoded === null ? whole : decoded.replace(/\u00a0/g, " ").replace(/\u00ad/g, "");
  });
}

/**
 * Plain text with a blank line between paragraphs and a line feed for each line break; tags
 * dropped, common character references decoded, runs of blanks collapsed, trimmed.
 */
export function htmlToPlainTextPreserveParas(html: string): string {
  if (!html) return "";
  // Line ends in the source are blanks in HTML; only tags make lines.
  const text = html
    .replace(/[\r\n]+/g, " ")
    .replace(/<br\s*\/?>/gi, "\n")
    .replace(BLOCK_TAG, "\n\n")
    .replace(/<[^>]*>/g, "");
  return decodeEntities(text)
    .replace(/\u00a0/g, " ")
    .replace(/[ \t]+/g, " ")
    .replace(/ *\n */g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

/** Editor HTML of plain text: one paragraph per blank-line block, single line feeds as line breaks. */
export function plainTextToHtml(text: string): string {
  if (!text) return "";
  return text
    .split(/\n{2,}/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "")
    .map((piece) => `<p>${piece.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br>")}</p>`)
    .join("");
}
