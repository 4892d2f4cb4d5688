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
