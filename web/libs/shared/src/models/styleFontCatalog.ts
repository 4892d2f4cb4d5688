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
}

const entry = (id: string, category: FontCategory, fallbackChain: string): FontCatalogEntry => ({
  id,
  label: id,
  category,
  fallbackChain,
  genericFamily: category,
});

export const FONT_CATALOG: FontCatalogEntry[] = [
  entry("Georgia", "serif", "Georgia, 'Times New Roman', serif"),
  entry("Times New Roman", "serif", "'Times New Roman', Times, serif"),
  entry("Palatino", "serif", "Palatino, 'Palatino Linotype', 'Book Antiqua', serif"),
  entry("Baskerville", "serif", "Baskerville, 'Baskerville Old Face', Georgia, serif"),
  entry("Charter", "serif", "Charter, Georgia, serif"),
  entry("Iowan Old Style", "serif", "'Iowan Old Style', Palatino, Georgia, serif"),
  entry("Garamond", "serif", "Garamond, 'EB Garamond', Georgia, serif"),
  entry("Hoefler Text", "serif", "'Hoefler Text', Georgia, serif"),
  entry("Cochin", "serif", "Cochin, Georgia, serif"),
  entry("Helvetica Neue", "sans-serif", "'Helvetica Neue', Helvetica, Arial, sans-serif"),
  entry("Avenir", "sans-serif", "Avenir, 'Avenir Next', 'Helvetica Neue', sans-serif"),
  entry("Futura", "sans-serif", "Futura, 'Trebuchet MS', sans-serif"),
  entry("Gill Sans", "sans-serif", "'Gill Sans', 'Gill Sans MT', Calibri, sans-serif"),
  entry("Optima", "sans-serif", "Optima, Candara, sans-serif"),
  entry("Verdana", "sans-serif", "Verdana, Geneva, sans-serif"),
  entry("Courier New", "monospace", "'Courier New', Courier, monospace"),
  entry("Menlo", "monospace", "Menlo, Monaco, 'Courier New', monospace"),
  entry("Monaco", "monospace", "Monaco, Menlo, monospace"),
];

export const GENERIC_FONTS: { id: FontCategory; label: string; genericFamily: FontCategory }[] = [
  { id: "serif", label: "Serif (generic)", genericFamily: "serif" },
  { id: "sans-serif", label: "Sans-Serif (generic)", genericFamily: "sans-serif" },
  { id: "monospace", label: "Monospace (generic)", genericFamily: "monospace" },
];

const CHAINS = new Map(FONT_CATALOG.map((font) => [font.id, font.fallbackChain]));

/** The CSS font-family list for a stored font value; catalogue ids match exactly, anything else passes through. */
export function getFontFallbackChain(font: string | null | undefined): string | null {
  if (!font) return null;
  return CHAINS.get(font) ?? font;
}
