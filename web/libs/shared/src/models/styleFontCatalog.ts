// The curated typefaces offered wherever a font is chosen, each with the CSS fallback chain
// used to draw it.

export type FontCategory = "serif" | "sans-serif" | "monospace";

export const FONT_CATEGORIES: { id: FontCategory; label: string }[] = [
  { id: "serif", label: "Serif" },
  { id: "sans-serif", label: "Sans-Serif" },
  { id: "monospace", label: "Monospace" },
];

export interface FontCatalogEntry {
  id: string;
  label: string;
  category: FontCategory;
  fallbackChain: string;
  genericFamily: FontCategory;
  /** The installed face the book PDF is set in (the PDF generator's table of book faces). */
  bookFace: string;
}

const entry = (id: string, category: FontCategory, fallbackChain: string, bookFace: string): FontCatalogEntry => ({
  id,
  label: id,
  category,
  fallbackChain,
  genericFamily: category,
  bookFace,
});

export const FONT_CATALOG: FontCatalogEntry[] = [
  entry("Georgia", "serif", "Georgia, 'Times New Roman', serif", "TeX Gyre Schola"),
  entry("Times New Roman", "serif", "'Times New Roman', Times, serif", "TeX Gyre Termes"),
  entry("Palatino", "serif", "Palatino, 'Palatino Linotype', 'Book Antiqua', serif", "TeX Gyre Pagella"),
  entry("Baskerville", "serif", "Baskerville, 'Baskerville Old Face', Georgia, serif", "Baskervald ADF Std"),
  entry("Charter", "serif", "Charter, Georgia, serif", "Charis SIL"),
  entry("Iowan Old Style", "serif", "'Iowan Old Style', Palatino, Georgia, serif", "TeX Gyre Pagella"),
  entry("Garamond", "serif", "Garamond, 'EB Garamond', Georgia, serif", "EB Garamond"),
  entry("Hoefler Text", "serif", "'Hoefler Text', Georgia, serif", "EB Garamond"),
  entry("Cochin", "serif", "Cochin, Georgia, serif", "EB Garamond"),
  entry("Helvetica Neue", "sans-serif", "'Helvetica Neue', Helvetica, Arial, sans-serif", "TeX Gyre Heros"),
  entry("Avenir", "sans-serif", "Avenir, 'Avenir Next', 'Helvetica Neue', sans-serif", "TeX Gyre Adventor"),
  entry("Futura", "sans-serif", "Futura, 'Trebuchet MS', sans-serif", "TeX Gyre Adventor"),
  entry("Gill Sans", "sans-serif", "'Gill Sans', 'Gill Sans MT', Calibri, sans-serif", "Gillius ADF"),
  entry("Optima", "sans-serif", "Optima, Candara, sans-serif", "Gillius ADF"),
  entry("Verdana", "sans-serif", "Verdana, Geneva, sans-serif", "DejaVu Sans"),
  entry("Courier New", "monospace", "'Courier New', Courier, monospace", "TeX Gyre Cursor"),
  entry("Menlo", "monospace", "Menlo, Monaco, 'Courier New', monospace", "DejaVu Sans Mono"),
  entry("Monaco", "monospace", "Monaco, Menlo, monospace", "DejaVu Sans Mono"),
];

export const GENERIC_FONTS: { id: FontCategory; label: string; genericFamily: FontCategory }[] = [
  { id: "serif", label: "Serif (generic)", genericFamily: "serif" },
  { id: "sans-serif", label: "Sans-Serif (generic)", genericFamily: "sans-serif" },
  { id: "monospace", label: "Monospace (generic)", genericFamily: "monospace" },
];

/** A font menu's text for a catalogue entry: its name, and the face the book is set in when that is another. */
export function fontMenuLabel(font: FontCatalogEntry): string {
  return font.bookFace === font.id ? font.label : `${font.label} (${font.bookFace})`;
}

const CHAINS = new Map(FONT_CATALOG.map((font) => [font.id, font.fallbackChain]));

/** The CSS font-family list for a stored font value; catalogue ids match exactly, anything else passes through. */
export function getFontFallbackChain(font: string | null | undefined): string | null {
  if (!font) return null;
  return CHAINS.get(font) ?? font;
}

// ---- The faces the previews draw a font in ------------------------------------------------

/** The families the book PDF sets in an installed face of the same design: the catalogue's, and those its generic lists name. */
const BOOK_FACES = new Map<string, string>([
  ...FONT_CATALOG.map((font): [string, string] => [font.id, font.bookFace]),
  ["Times", "TeX Gyre Termes"],
  ["Arial", "TeX Gyre Heros"],
]);

/**
 * Installed families whose faces come in optical sizes, each size also a family of its own:
 * the one the book PDF sets text in. (The small size of EB Garamond maps Greek and Cyrillic
 * letters of its italic to empty glyphs.)
 */
const TEXT_SIZE_FACES = new Map<string, string>([["EB Garamond", "EB Garamond 12"]]);

/** A generic family alone as the book PDF writes it: the PDF generator's stand-ins, then the family. */
const GENERIC_LISTS: Record<string, string> = {
  serif: "Georgia, 'Times New Roman', serif",
  "sans-serif": "'Helvetica Neue', Avenir, Arial, sans-serif",
  monospace: "'Courier New', Menlo, monospace",
};

const GENERIC = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"]);

/** The stored font values a preview draws in other faces than their own names: the catalogue's and the sized families. */
export const PREVIEW_REDRAWN_FONTS: readonly string[] = [...FONT_CATALOG.map((font) => font.id), ...TEXT_SIZE_FACES.keys()];

/** The names of a CSS font-family list, unquoted, in order. */
export function fontFamilyNames(list: string): string[] {
  return list
    .split(",")
    .map((name) => name.trim().replace(/^["']+|["']+$/g, "").trim())
    .filter(Boolean);
}

/**
 * The CSS font-family list a preview draws a stored font value in: the faces the book PDF sets
 * it in, in the PDF's order. Each family of the value's chain is followed by the installed face
 * the PDF sets it in, a family whose sizes are families of their own is drawn in its text size,
 * and a generic family alone stands after the generator's stand-ins for it.
 */
export function getPreviewFontFamily(font: string | null | undefined): string | null {
  const chain = getFontFallbackChain(font?.trim());
  if (!chain) return null;
  const names = fontFamilyNames(chain);
  const generic = names.length === 1 ? GENERIC_LISTS[names[0]!.toLowerCase()] : undefined;
  const out: string[] = [];
  const add = (name: string) => {
    const face = TEXT_SIZE_FACES.get(name) ?? name;
    if (!out.includes(face)) out.push(face);
  };
  for (const name of generic ? fontFamilyNames(generic) : names) {
    add(name);
    const face = BOOK_FACES.get(name);
    if (face) add(face);
  }
  return out.map((name) => (GENERIC.has(name.toLowerCase()) ? name : `'${name.replace(/'/g, "\\'")}'`)).join(", ");
}
