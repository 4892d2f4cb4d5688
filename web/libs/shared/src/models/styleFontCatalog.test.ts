import { describe, expect, it } from "vitest";
import { FONT_CATALOG, getFontFallbackChain } from "./styleFontCatalog";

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
