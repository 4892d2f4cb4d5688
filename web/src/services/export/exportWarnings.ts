// What the PDF generator reports beside a finished book, said in the author's words: which font
// stood in for which and where, which face set the characters the book's fonts lack, and which
// picture was left out.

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

const fontName = (name: string) => name.replace(/(^|\s)(\p{Ll})/gu, (_m, space: string, c: string) => space + c.toUpperCase());

type Rule = [RegExp, (...groups: string[]) => string];

const RULES: Rule[] = [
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
    /^no font on this machine has the characters? "(.*)"(\u2026)?: (?:it is printed as an empty box|(\d+) of them are printed as empty boxes)$/,
    (chars, more, count) =>
      count
        ? `No font on this computer has the characters \u201c${chars}\u201d${more ? " and others" : ""}: they are printed as empty boxes (${count} in all).`
        : `No font on this computer has the character \u201c${chars}\u201d: it is printed as an empty box.`,
  ],
  [
    /^the characters? "(.*)"(\u2026)? (is|are) set in "(.*)"$/,
    (chars, more, verb, face) =>
      verb === "is"
        ? `The book\u2019s fonts have no \u201c${chars}\u201d: it is set in \u201c${face}\u201d.`
        : `The book\u2019s fonts have no \u201c${chars}\u201d${more ? " and others" : ""}: these characters are set in \u201c${face}\u201d.`,
  ],
  [
    /^running head "(.*)" is not understood as formatting/,
    (template) => `The running head \u201c${template}\u201d is printed as plain text: its formatting marks are not understood.`,
  ],
  [
    /^a line is wider than the space available/,
    () => "A line of the text is wider than the page and runs into the margin: a very long word or web address that cannot be broken.",
  ],
  [
    /^(?:block that cannot break is taller than the page|block broken across pages overflows)/,
    () => "Something in the text is taller than a page and runs off it: a picture or a passage that cannot be split.",
  ],
  [/^text lies outside the page/, () => "Some of the text falls outside the page and is not printed."],
  [/^image contains foreign object/, () => "A picture holds parts that cannot be printed; they are left out of it."],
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

