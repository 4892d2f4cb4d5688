// The ornament library: built-in ornaments, categories, genres, presets, lookup and search.
// No state and no I/O; the project's and the global ornaments are passed in by the caller.
import { getOrnamentCatalogue } from "./ornamentCatalogue.mjs";
import { SVG_ORNAMENT_DEFINITIONS } from "./ornamentSvgs";
import type { OrnamentDefinition } from "./ornamentTypes";
import { type StyleOrnament, registerBuiltinOrnamentLookup } from "./styleOrnamentRef";

export type { OrnamentDefinition, OrnamentType } from "./ornamentTypes";
export { SVG_ORNAMENT_DEFINITIONS };

const NS = 'xmlns="http://www.w3.org/2000/svg"';

function made(
  id: string,
  name: string,
  type: OrnamentDefinition["type"],
  value: string,
  previewText: string | null,
  tags: string,
  genre: string[],
  defaultSize: number,
  spacing: number,
): OrnamentDefinition {
  return {
    id,
    name,
    type,
    value,
    previewText: previewText ?? value,
    tags: tags.split(", "),
    genre,
    defaultSize,
    defaultSpacingAbove: `${spacing}pt`,
    defaultSpacingBelow: `${spacing}pt`,
  };
}

const SIGIL =
  `<svg ${NS} width="48" height="48" viewBox="0 0 48 48" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">` +
  '<circle cx="24" cy="24" r="16"/><path d="M24 8v32M8 24h32M12.7 12.7l22.6 22.6M35.3 12.7L12.7 35.3"/><circle cx="24" cy="24" r="6"/></svg>';
const FLOURISH =
  `<svg ${NS} width="120" height="24" viewBox="0 0 120 24" fill="none" stroke="currentColor" stroke-width="1.5">` +
  '<path d="M8 12c10-10 20 10 30 0s16-8 20 0M112 12c-10-10-20 10-30 0s-16-8-20 0"/><circle cx="60" cy="12" r="2" fill="currentColor" stroke="none"/></svg>';
const GRID =
  `<svg ${NS} width="80" height="20" viewBox="0 0 80 20" fill="none" stroke="currentColor" stroke-width="1">` +
  '<path d="M0 10h80M20 6v8M40 3v14M60 6v8"/><rect x="36" y="6" width="8" height="8" fill="currentColor"/></svg>';

/** The 17 hand-made ornaments of the library, in library order. */
const HAND_MADE: readonly OrnamentDefinition[] = [
  made("min-dot", "Centered Dot", "unicode", "\u2022", null, "typographic, dot, bullet, simple, clean", [], 1.0, 12),
  made("min-triple-asterisk", "Triple Asterisk", "textPattern", "* * *", null, "typographic, asterisk, stars, simple, classic, dinkus", [], 1.0, 14),
  made("min-rule", "Thin Rule", "unicode", "\u2015", null, "typographic, rule, line, horizontal, simple, thin", [], 1.0, 10),
  made("classic-fleuron", "Fleuron", "unicode", "\u2767", null, "classic, fleuron, leaf, rotunda, traditional, ornamental", ["literary", "historical"], 1.2, 16),
  made("classic-dinkus", "Dinkus", "unicode", "\u2042", null, "classic, dinkus, asterism, dots, three, section", ["literary"], 1.2, 18),
  made("classic-double-rule", "Double Rule", "textPattern", "\u2550\u2550", null, "classic, rule, double, line, border, traditional", ["literary", "historical", "nonfiction"], 1.0, 20),
  made("fantasy-starburst", "Starburst", "unicode", "\u2726", null, "needs-triage, celestial, star, burst, sparkle, magic, radiant", ["fantasy", "ya"], 1.3, 18),
  made("fantasy-moon", "Crescent Moon", "unicode", "\u263E", null, "needs-triage, celestial, moon, crescent, night, lunar", ["fantasy", "gothic", "horror"], 1.4, 20),
  made("fantasy-sigil", "Arcane Sigil", "svg", SIGIL, "\u2726\u2727\u2726", "needs-triage, sigil, arcane, magic, circle, mystical, rune", ["fantasy"], 1.0, 24),
  made("romance-flourish", "Curled Flourish", "svg", FLOURISH, "\u2767\u00B7\u2619", "needs-triage, flourishes, flourish, curl, swirl, elegant, decorative", ["romance"], 1.0, 22),
  made("romance-heart", "Small Heart", "unicode", "\u2665", null, "needs-triage, heart, love, valentine, romantic", ["romance"], 1.0, 16),
  made("romance-rule", "Soft Rule", "textPattern", "\u2014 \u2014 \u2014", null, "needs-triage, dividers, rule, dash, soft, gentle, separator", ["romance", "literary"], 1.0, 20),
  made("scifi-dots", "Tri-Dot", "textPattern", "\u2022 \u2022 \u2022", null, "needs-triage, typographic, dots, three, technical, minimal, digital", ["scifi"], 1.0, 14),
  made("scifi-delta", "Delta Symbol", "unicode", "\u2206", null, "needs-triage, delta, triangle, change, mathematical, scientific", ["scifi", "thriller"], 1.2, 18),
  made("scifi-grid", "Grid Line", "svg", GRID, "\u25A0 \u25A1 \u25A0", "needs-triage, grid, digital, technical, circuit, matrix", ["scifi"], 1.0, 20),
  made("util-centered-rule", "Centered Rule", "unicode", "\u2014", null, "dividers, rule, dash, em-dash, simple, universal", [], 1.0, 12),
  made("util-diamond", "Diamond", "unicode", "\u25C6", null, "geometric, diamond, rhombus, simple", [], 1.0, 14),
];

/** Every built-in ornament in display order: hand-made, hand-drawn vectors, then the catalogue. */
export const BUILTIN_ORNAMENTS: readonly OrnamentDefinition[] = Object.freeze([
  ...HAND_MADE,
  ...SVG_ORNAMENT_DEFINITIONS,
  ...(getOrnamentCatalogue() as readonly OrnamentDefinition[]),
]);

export interface OrnamentCategory {
  id: string;
  label: string;
}

export const ORNAMENT_CATEGORIES: readonly OrnamentCategory[] = [
  { id: "classic", label: "Classic" },
  { id: "nature", label: "Nature" },
  { id: "botanical", label: "Botanical" },
  { id: "flourishes", label: "Flourishes" },
  { id: "geometric", label: "Geometric" },
  { id: "typographic", label: "Typographic" },
  { id: "dividers", label: "Dividers" },
  { id: "celestial", label: "Celestial" },
  { id: "frames", label: "Frames & Borders" },
  { id: "corners", label: "Corners" },
  { id: "animals", label: "Animals" },
  { id: "heraldic", label: "Heraldic" },
  { id: "art-deco", label: "Art Deco" },
  { id: "art-nouveau", label: "Art Nouveau" },
  { id: "celtic", label: "Celtic" },
  { id: "eastern", label: "Eastern" },
  { id: "religious", label: "Religious" },
  { id: "nautical", label: "Nautical" },
  { id: "seasonal", label: "Seasonal" },
  { id: "architecture", label: "Architecture" },
  { id: "travel", label: "Travel & Maps" },
  { id: "food-drink", label: "Food & Drink" },
  { id: "objects", label: "Objects" },
  { id: "miscellaneous", label: "Miscellaneous" },
  { id: "needs-triage", label: "Needs Triage" },
];

export interface OrnamentGenre {
  id: string;
  label: string;
}

export const ORNAMENT_GENRES: readonly OrnamentGenre[] = [
  { id: "fantasy", label: "Fantasy" },
  { id: "romance", label: "Romance" },
  { id: "scifi", label: "Sci-Fi" },
  { id: "thriller", label: "Thriller" },
  { id: "horror", label: "Horror" },
  { id: "mystery", label: "Mystery" },
  { id: "historical", label: "Historical" },
  { id: "literary", label: "Literary Fiction" },
  { id: "childrens", label: "Children's" },
  { id: "ya", label: "Young Adult" },
  { id: "nonfiction", label: "Non-Fiction" },
  { id: "poetry", label: "Poetry" },
  { id: "western", label: "Western" },
  { id: "steampunk", label: "Steampunk" },
  { id: "gothic", label: "Gothic" },
];

/** Ornament fields a preset assigns, per style target. */
export interface HeadingOrnamentAssignment {
  ornamentAbove: string | null;
  ornamentBelow: string | null;
  ornamentLeft: string | null;
  ornamentRight: string | null;
}

export interface OrnamentPreset {
  id: string;
  label: string;
  assignments: {
    part_title: HeadingOrnamentAssignment;
    chapter_title: HeadingOrnamentAssignment;
    scene_break: { ornament: string | null };
  };
}

const heading = (above: string | null, below: string | null, left: string | null, right: string | null) => ({
  ornamentAbove: above,
  ornamentBelow: below,
  ornamentLeft: left,
  ornamentRight: right,
});

const preset = (
  id: string,
  label: string,
  part: HeadingOrnamentAssignment,
  chapter: HeadingOrnamentAssignment,
  sceneBreak: string,
): OrnamentPreset => ({ id, label, assignments: { part_title: part, chapter_title: chapter, scene_break: { ornament: sceneBreak } } });

export const ORNAMENT_PRESETS: Readonly<Record<string, OrnamentPreset>> = {
  minimal: preset("minimal", "Minimal", heading(null, "min-rule", null, null), heading(null, "min-rule", null, null), "min-triple-asterisk"),
  classic: preset(
    "classic",
    "Classic",
    heading("classic-double-rule", null, "classic-fleuron", "classic-fleuron"),
    heading("classic-fleuron", null, null, null),
    "classic-dinkus",
  ),
  fantasy: preset("fantasy", "Fantasy", heading("fantasy-sigil", null, null, null), heading("fantasy-moon", null, null, null), "fantasy-starburst"),
  romance: preset(
    "romance",
    "Romance",
    heading("romance-rule", null, "romance-heart", "romance-heart"),
    heading("romance-flourish", null, null, null),
    "romance-heart",
  ),
  scifi: preset("scifi", "Sci-Fi", heading("scifi-grid", null, null, null), heading("scifi-delta", null, null, null), "scifi-dots"),
  generic: preset("generic", "Generic", heading(null, "util-centered-rule", null, null), heading(null, "util-centered-rule", null, null), "util-diamond"),
};

const BUILTIN_BY_ID: ReadonlyMap<string, OrnamentDefinition> = new Map(BUILTIN_ORNAMENTS.map((o) => [o.id, o]));
const CATEGORY_IDS: ReadonlySet<string> = new Set(ORNAMENT_CATEGORIES.map((c) => c.id));

/** The built-in with this id, else the first of `others` with it, else null (also for an empty id). */
export function resolveOrnament(
  id: string | null | undefined,
  others: readonly OrnamentDefinition[] = [],
): OrnamentDefinition | null {
  if (!id) return null;
  return BUILTIN_BY_ID.get(id) ?? others.find((o) => o.id === id) ?? null;
}

/** What stands for the ornament as text: the preview for artwork, the value for text ornaments. */
export function getOrnamentDisplayText(ornament: OrnamentDefinition | null | undefined): string | null {
  if (!ornament) return null;
  return ornament.type === "svg" || ornament.type === "image" ? ornament.previewText : (ornament.value ?? null);
}

/** The ornament's tags that are category ids, in tag order. */
export function getOrnamentCategories(ornament: OrnamentDefinition | null | undefined): string[] {
  if (!ornament?.tags) return [];
  return ornament.tags.filter((tag) => CATEGORY_IDS.has(tag));
}

export interface OrnamentFilter {
  query?: string;
  genre?: string;
}

/** The ornaments that carry the genre and whose name or a tag contains the query, in input order. */
export function searchOrnaments(
  ornaments: readonly OrnamentDefinition[],
  filter: OrnamentFilter = {},
): OrnamentDefinition[] {
  let result = [...ornaments];
  if (filter.genre) {
    const genre = filter.genre;
    result = result.filter((o) => o.genre?.includes(genre) ?? false);
  }
  const query = filter.query?.toLowerCase().trim();
  if (query) {
    result = result.filter(
      (o) => o.name.toLowerCase().includes(query) || o.tags.some((tag) => tag.toLowerCase().includes(query)),
    );
  }
  return result;
}

// The style model resolves ornament ids through this lookup; artwork fetched by id has no value.
const styleOrnaments = new Map<string, StyleOrnament>();
registerBuiltinOrnamentLookup((id) => {
  const cached = styleOrnaments.get(id);
  if (cached) return cached;
  const ornament = BUILTIN_BY_ID.get(id);
  if (!ornament) return null;
  const entry: StyleOrnament = { ...ornament, value: ornament.value ?? "" };
  styleOrnaments.set(id, entry);
  return entry;
});
