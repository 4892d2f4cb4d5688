// Plain text of scene HTML that keeps its paragraph structure, for comparing versions.

// The references plain text decodes, each once; "&amp;" last, so "&amp;lt;" stays "&lt;".
const REFERENCES: [RegExp, string][] = [
  [/&lt;/g, "<"],
  [/&gt;/g, ">"],
  [/&quot;/g, '"'],
  [/&#39;/g, "'"],
  [/&rsquo;/g, "\u2019"],
  [/&lsquo;/g, "\u2018"],
  [/&rdquo;/g, "\u201d"],
  [/&ldquo;/g, "\u201c"],
  [/&mdash;/g, "\u2014"],
  [/&ndash;/g, "\u2013"],
  [/&hellip;/g, "\u2026"],
  [/&nbsp;/g, " "],
  [/&amp;/g, "&"],
];

/**
 * Plain text with a blank line at each paragraph boundary and a line feed for each line break;
 * other tags dropped, the common character references decoded, runs of spaces and tabs
 * collapsed (newlines kept), trimmed.
 */
export function htmlToPlainTextPreserveParas(html: string): string {
  if (!html) return "";
  let text = html
    .replace(/<\/p>\s*<p(?:\s[^>]*)?>/gi, "\n\n")
    .replace(/<br\s*\/?>/gi, "\n")
    .replace(/<[^>]*>/g, "");
  for (const [reference, character] of REFERENCES) text = text.replace(reference, character);
  return text.replace(/[ \t]+/g, " ").replace(/\n{3,}/g, "\n\n").trim();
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
