// What the PDF generator reports beside a finished book, said in the author's words: which font
// stood in for which and where, and which design value was not understood and what was used instead.
import { STYLE_TARGET_LABELS, isStyleTarget } from "@proselane/shared/models/styleDefinition.js";

const EXPECTED: Record<string, string> = {
  length: "a size such as 12pt or 1.5em",
  alignment: "left, center or right",
  "font style": "normal or italic",
  "font weight": "a weight such as normal, bold or 400",
  number: "a number such as 1.5",
};

const IMAGE_REASONS: Record<string, string> = {
  "not found": "the file was not found",
  "outside the project folder": "it lies outside the project folder",
  "not a file of the project": "it is not a file of the project",
  "no project folder is open": "no project is open",
  "not a file": "it is not a file",
  "too large": "the file is too large",
  "not a supported image (PNG, JPEG, GIF, WebP or SVG)": "it is no PNG, JPEG, GIF, WebP or SVG picture",
  "too many pixels": "it is far too large a picture to print",
  "refers to other files": "it refers to other files on this computer",
  damaged: "its file is damaged",
};

/** "chapter_title top margin" → ["Chapter Title", "top margin"]. */
function styleAndProperty(what: string): [string, string] {
  const space = what.indexOf(" ");
  const target = space < 0 ? what : what.slice(0, space);
  const property = space < 0 ? "value" : what.slice(space + 1);
  const label = isStyleTarget(target) ? STYLE_TARGET_LABELS[target] : target.replace(/_/g, " ").replace(/^./, (c) => c.toUpperCase());
  return [label, property];
}

/** A value as the design panels write it: "11pt" → "11 pt", "\"regular\"" → "regular". */
function plainValue(value: string): string {
  const unquoted = value.replace(/^"(.*)"$/, "$1");
  return unquoted.replace(/^(-?[\d.]+)(pt|em|mm|cm|in)$/, "$1 $2");
}

const fontName = (name: string) => name.replace(/(^|\s)(\p{Ll})/gu, (_m, space: string, c: string) => space + c.toUpperCase());

type Rule = [RegExp, (...groups: string[]) => string];

const RULES: Rule[] = [
  [
    /^(.+?) "(.*)" is not an? (length|alignment|font style|font weight|number); (.+) is used$/,
    (what, value, kind, used) => {
      const [style, property] = styleAndProperty(what!);
      const expected = EXPECTED[kind!] ? ` (${EXPECTED[kind!]} was expected)` : "";
      return `${style}: the ${property} \u201c${value}\u201d was not understood${expected}, so ${plainValue(used!)} was used.`;
    },
  ],
  [
    /^font "(.*)" is set in "(.*?)"(?: in (.+))?$/,
    (family, face, places) =>
      places
        ? `The font \u201c${family}\u201d is not on this computer: \u201c${face}\u201d stands in for it in ${places}.`
        : `The font \u201c${family}\u201d is not on this computer: the book is set in \u201c${face}\u201d in its place.`,
  ],
  [
    /^unknown font family: (.+?)(?: \(hint: .*\))?$/,
    (family) => `The font \u201c${fontName(family!)}\u201d is not on this computer, so another font stood in for it.`,
  ],
  [
    /^image "(.*)" is left out: (.+)$/,
    (file, why) => `The picture \u201c${file}\u201d is not in the book: ${IMAGE_REASONS[why!] ?? why}.`,
  ],
  [
    /^layout did not converge/,
    () => "Some page numbers or running heads may be off: the pages did not settle in the time the typesetter allows.",
  ],
];

/** One generator warning as a sentence for the author. */
export function describeExportWarning(raw: string): string {
  // Places in the generated source mean nothing to the author.
  const text = raw.replace(/ at line \d+:\d+/, "").trim();
  for (const [pattern, say] of RULES) {
    const match = pattern.exec(text);
    if (match) return say(...match.slice(1));
  }
  return `The typesetter noted: ${text.replace(/ \(hint: .*\)$/, "")}.`.replace(/\.\.$/, ".");
}

/** The warnings of one export, each said once, in the order reported. */
export function describeExportWarnings(raw: readonly string[]): string[] {
  return [...new Set(raw.map(describeExportWarning))];
}

