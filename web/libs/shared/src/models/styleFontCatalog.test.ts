import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { FONT_CATALOG, fontMenuLabel, getFontFallbackChain, getPreviewFontFamily } from "./styleFontCatalog";

describe("getFontFallbackChain", () => {
  it.each([
    ["Garamond", "Garamond, 'EB Garamond', Georgia, serif"],
    ["Georgia", "Georgia, 'Times New Roman', serif"],
    ["Iowan Old Style", "'Iowan Old Style', Palatino, Georgia, serif"],
    ["Helvetica Neue", "'Helvetica Neue', Helvetica, Arial, sans-serif"],
    ["Menlo", "Menlo, Monaco, 'Courier New', monospace"],
    ["serif", "serif"],
    ["sans-serif", "sans-serif"],
    ["Georgia, serif", "Georgia, serif"],
    ["Fancy Display", "Fancy Display"],
    ["georgia", "georgia"],
  ])("%s gives %s", (font, chain) => {
    expect(getFontFallbackChain(font)).toBe(chain);
  });

  it("gives null for no font", () => {
    expect(getFontFallbackChain("")).toBeNull();
    expect(getFontFallbackChain(null)).toBeNull();
    expect(getFontFallbackChain(undefined)).toBeNull();
  });

  it("ends every chain in its generic family", () => {
    expect(FONT_CATALOG).toHaveLength(18);
    for (const font of FONT_CATALOG) expect(font.fallbackChain.endsWith(font.category)).toBe(true);
  });
});

describe("book faces", () => {
  // The PDF generator's table: {"Georgia", "TeX Gyre Schola", "fonts-texgyre"}, …
  // Vitest runs in web/.
  const generator = readFileSync(`${process.cwd()}/../native/pdf/system_fonts.cpp`, "utf8");
  const table = new Map([...generator.matchAll(/\{"([^"]+)", "([^"]+)", "fonts-[a-z0-9-]+"\}/g)].map((m) => [m[1]!, m[2]!]));

  it("names for every family the face the PDF generator sets it in", () => {
    expect(table.size).toBeGreaterThanOrEqual(18);
    for (const font of FONT_CATALOG) expect([font.id, font.bookFace]).toEqual([font.id, table.get(font.id)]);
  });

  it.each([
    ["Palatino", "Palatino (TeX Gyre Pagella)"],
    ["Garamond", "Garamond (EB Garamond)"],
    ["Charter", "Charter (Charis SIL)"],
  ])("lists %s in the menu as %s", (id, label) => {
    expect(fontMenuLabel(FONT_CATALOG.find((f) => f.id === id)!)).toBe(label);
  });

  it("keeps the stored ids and labels", () => {
    for (const font of FONT_CATALOG) expect(font.label).toBe(font.id);
  });
});

describe("getPreviewFontFamily", () => {
  it.each([
    // EB Garamond in its text size, whose italic has Greek and Cyrillic; Georgia's face stands in for what it lacks.
    ["Garamond", "'Garamond', 'EB Garamond 12', 'Georgia', 'TeX Gyre Schola', serif"],
    ["EB Garamond", "'EB Garamond 12'"],
    ["'EB Garamond', serif", "'EB Garamond 12', serif"],
    ["Georgia", "'Georgia', 'TeX Gyre Schola', 'Times New Roman', 'TeX Gyre Termes', serif"],
    ["serif", "'Georgia', 'TeX Gyre Schola', 'Times New Roman', 'TeX Gyre Termes', serif"],
    ["sans-serif", "'Helvetica Neue', 'TeX Gyre Heros', 'Avenir', 'TeX Gyre Adventor', 'Arial', sans-serif"],
    ["Menlo", "'Menlo', 'DejaVu Sans Mono', 'Monaco', 'Courier New', 'TeX Gyre Cursor', monospace"],
    ["Fancy Display", "'Fancy Display'"],
    ["O'Neil Sans", "'O\\'Neil Sans'"],
  ])("%s is drawn in %s", (font, list) => {
    expect(getPreviewFontFamily(font)).toBe(list);
  });

  it("gives null for no font", () => {
    expect(getPreviewFontFamily("")).toBeNull();
    expect(getPreviewFontFamily(undefined)).toBeNull();
  });

  it("follows the chains the PDF generator writes for the catalogue's families", () => {
    const generator = readFileSync(`${process.cwd()}/../native/pdf/style_values.cpp`, "utf8");
    const chains = new Map([...generator.matchAll(/\{"([^"]+)", "([^"]+)"\},/g)].map((m) => [m[1]!, m[2]!]));
    for (const font of FONT_CATALOG) expect([font.id, chains.get(font.id)]).toEqual([font.id, font.fallbackChain]);
  });
});
