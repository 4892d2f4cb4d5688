// What the style model needs to know of an ornament that a style names by id: its kind,
// artwork or text, preview text and natural size. The ornament library registers its
// built-in entries here; project ornaments are passed in by the caller.

export type OrnamentKind = "unicode" | "textPattern" | "svg" | "image";

export interface StyleOrnament {
  id: string;
  name: string;
  type: OrnamentKind;
  /** The character or text, the inline SVG markup (empty for artwork loaded by id), or an image path. */
  value: string;
  previewText?: string | null;
  defaultSize?: number | null;
}

let builtinLookup: (id: string) => StyleOrnament | null = () => null;

/** Installs the lookup of built-in ornaments by id. */
export function registerBuiltinOrnamentLookup(lookup: (id: string) => StyleOrnament | null): void {
  builtinLookup = lookup;
}

/** The built-in ornament with that id, else the custom one, else null; null for an empty id. */
export function resolveStyleOrnament(id: string | null | undefined, customOrnaments: readonly StyleOrnament[] = []): StyleOrnament | null {
  if (!id) return null;
  return builtinLookup(id) ?? customOrnaments.find((ornament) => ornament.id === id) ?? null;
}

/** The text shown for an ornament: preview text for artwork, the value itself for text ornaments. */
export function ornamentDisplayText(ornament: StyleOrnament | null | undefined): string | null {
  if (!ornament) return null;
  return ornament.type === "svg" || ornament.type === "image" ? (ornament.previewText ?? null) : ornament.value;
}
