// The one word-counting rule of the program (editor, snapshots, sessions, goals): the text as
// the editor holds it, split at the space character only. Tabs and no-break spaces do not
// separate words; blocks and leaf nodes (line breaks, images, ornaments) do.

/** A count as every view shows it: with the digit grouping of the user's locale ("12,480"). */
export const formatCount = (n: number): string => n.toLocaleString();

export const countWords = (text: string): number => text.split(" ").filter((piece) => piece !== "").length;

// Elements that lie inside a word without separating it; every other tag is a block or a leaf.
const INLINE_TAGS = new Set([
  "a", "abbr", "b", "bdi", "bdo", "cite", "code", "del", "dfn", "em", "font", "i", "ins", "kbd", "mark",
  "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "u", "var",
]);

const NAMED: Record<string, string> = { nbsp: "\u00a0", amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", thinsp: "\u2009", ensp: "\u2002", emsp: "\u2003" };

const decodeReference = (whole: string, name: string): string => {
  if (name[0] !== "#") return NAMED[name.toLowerCase()] ?? whole;
  const code = name[1] === "x" || name[1] === "X" ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
  return Number.isFinite(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
};

/** The text of HTML as the editor reads it: one space for each block or leaf, inline tags gone. */
export function editorTextOfHtml(html: string): string {
  return html
    .replace(/<!--[\s\S]*?-->/g, "")
    .replace(/<\/?([a-zA-Z][\w-]*)\b[^>]*>/g, (tag, name: string) => {
      const inline = INLINE_TAGS.has(name.toLowerCase()) && !/\bdata-ornament-id\b/.test(tag);
      return inline ? "" : " ";
    })
    .replace(/[ \t\n\r\f]+/g, " ")
    .replace(/&(#[xX][0-9a-fA-F]+|#\d+|[a-zA-Z]+);/g, decodeReference);
}

/** Words of HTML by the editor's rule. */
export const countWordsInHtmlText = (html: string): number => countWords(editorTextOfHtml(html));
