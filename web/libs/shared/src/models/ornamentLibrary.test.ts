import { describe, expect, it } from "vitest";
import {
  BUILTIN_ORNAMENTS,
  ORNAMENT_CATEGORIES,
  ORNAMENT_GENRES,
  ORNAMENT_PRESETS,
  type OrnamentDefinition,
  SVG_ORNAMENT_DEFINITIONS,
  getOrnamentCategories,
  getOrnamentDisplayText,
  resolveOrnament,
  searchOrnaments,
} from "./ornamentLibrary";
import { resolveStyleOrnament } from "./styleOrnamentRef";

const catalogue = BUILTIN_ORNAMENTS.slice(31);
const byId = (id: string) => BUILTIN_ORNAMENTS.find((o) => o.id === id)!;
const setOf = (id: string) => id.replace(/-\d{3}[a-z]?$/, "");

describe("built-in list", () => {
  it("holds 17 hand-made, 14 vector and 4,163 catalogue entries in that order", () => {
    expect(BUILTIN_ORNAMENTS).toHaveLength(4194);
    expect(BUILTIN_ORNAMENTS.slice(0, 3).map((o) => o.id)).toEqual(["min-dot", "min-triple-asterisk", "min-rule"]);
    expect(BUILTIN_ORNAMENTS[16]!.id).toBe("util-diamond");
    expect(BUILTIN_ORNAMENTS.slice(17, 31)).toEqual(SVG_ORNAMENT_DEFINITIONS);
    expect(SVG_ORNAMENT_DEFINITIONS.map((o) => o.id)).toEqual([
      "svg-lotus", "svg-palmette", "svg-ribbon-flourish", "svg-wave-ornament", "svg-interlaced-rings", "svg-asterism",
      "svg-ornamental-rule", "svg-arrow-rule", "svg-dotted-chain", "svg-braided-rule", "svg-art-deco-bar",
      "svg-six-point-star", "svg-sun-ornament", "svg-eclipse",
    ]);
    expect(catalogue).toHaveLength(4163);
    expect(new Set(catalogue.map((o) => setOf(o.id))).size).toBe(139);
  });

  it("has unique ids", () => {
    expect(new Set(BUILTIN_ORNAMENTS.map((o) => o.id)).size).toBe(4194);
  });

  it("sorts the catalogue by id in code-point order, seasonal sets first", () => {
    const ids = catalogue.map((o) => o.id);
    const sorted = [...ids].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    expect(ids).toEqual(sorted);
    expect(ids[0]!.startsWith("Christmas-")).toBe(true);
    expect(ids.at(-1)!.startsWith("zoo-")).toBe(true);
  });

  it("gives catalogue entries exactly the pinned fields and defaults", () => {
    for (const entry of catalogue) {
      expect(Object.keys(entry)).toEqual([
        "id", "name", "type", "previewText", "tags", "genre", "defaultSize", "defaultSpacingAbove", "defaultSpacingBelow",
      ]);
      expect(entry.type).toBe("svg");
      expect(entry.defaultSize).toBe(1);
      expect(entry.defaultSpacingAbove).toBe("18pt");
      expect(entry.defaultSpacingBelow).toBe("18pt");
      expect(entry.tags.length).toBeGreaterThanOrEqual(5);
      expect(entry.tags.length).toBeLessThanOrEqual(11);
      expect([...entry.previewText]).toHaveLength(1);
    }
  });

  it("numbers ids 1 to 90 with three digits; only horror-005 has letter variants", () => {
    const lettered: string[] = [];
    for (const { id } of catalogue) {
      const match = /^(.+)-(\d{3})([a-z]?)$/.exec(id);
      expect(match, id).not.toBeNull();
      const n = Number(match![2]);
      expect(n).toBeGreaterThanOrEqual(1);
      expect(n).toBeLessThanOrEqual(90);
      if (match![3]) lettered.push(id);
    }
    expect(lettered).toEqual(["horror-005a", "horror-005b"]);
  });

  it.each([
    ["forest animals-007", "Forest Animals 007"],
    ["NewYears-014", "Newyears 014"],
    ["bears-3-012", "Bears 3 012"],
    ["swirls_and_scrollworks-012", "Swirls And Scrollworks 012"],
    ["home-improvement-001", "Home Improvement 001"],
    ["horror-005a", "Horror 005a"],
  ])("names %s %s", (id, name) => {
    const entry = catalogue.find((o) => o.id === id);
    if (entry) expect(entry.name).toBe(name);
    else {
      // The number is generated; check the rule on an entry of the same set.
      const sibling = catalogue.find((o) => setOf(o.id) === setOf(id))!;
      expect(sibling.name).toBe(`${name.replace(/ \S+$/, "")} ${sibling.id.slice(setOf(id).length + 1)}`);
    }
  });

  it.each([
    ["comedy", 46, "classic", "\u273F"],
    ["mystery", 60, "classic", "\u25C6"],
    ["weather", 61, "nature", "\u2740"],
    ["centerpieces-3", 18, "flourishes", "\u2766"],
    ["finials", 61, "flourishes", "\u2318"],
    ["lunettes", 60, "geometric", "\u263D"],
    ["quatrefoils", 62, "geometric", "\u2724"],
    ["interpuncts", 41, "typographic", "\u00B7"],
    ["cornerpieces", 72, "corners", "\u2518"],
    ["forest animals", 47, "animals", "\u25C6"],
    ["dogs-2", 20, "animals", "\u25C6"],
    ["faith", 52, "religious", "\u271D"],
    ["Christmas", 38, "seasonal", "\u2746"],
    ["horror", 15, "miscellaneous", "\u2620"],
    ["fantasy", 33, "miscellaneous", "\u2694"],
    ["romance", 17, "miscellaneous", "\u2764"],
    ["space-travel", 2, "miscellaneous", "\u25C7"],
  ])("set %s has %i entries of category %s shown as %s", (set, count, category, preview) => {
    const entries = catalogue.filter((o) => setOf(o.id) === set);
    expect(entries).toHaveLength(count);
    for (const entry of entries) {
      expect(entry.tags[0]).toBe(category);
      expect(entry.previewText).toBe(preview);
    }
  });

  it("gives every catalogue entry one to four categories in the pinned proportions", () => {
    const counts = [0, 0, 0, 0, 0];
    for (const entry of catalogue) counts[getOrnamentCategories(entry).length]! += 1;
    expect(counts).toEqual([0, 1908, 2081, 173, 1]);
  });

  it("counts built-ins per category and genre as the picker shows them", () => {
    const perCategory = Object.fromEntries(
      ORNAMENT_CATEGORIES.map((c) => [c.id, BUILTIN_ORNAMENTS.filter((o) => o.tags.includes(c.id)).length]),
    );
    expect(perCategory).toEqual({
      classic: 276, nature: 177, botanical: 355, flourishes: 579, geometric: 262, typographic: 46, dividers: 142,
      celestial: 166, frames: 0, corners: 136, animals: 860, heraldic: 197, "art-deco": 1, "art-nouveau": 0, celtic: 1,
      eastern: 1, religious: 53, nautical: 29, seasonal: 569, architecture: 344, travel: 115, "food-drink": 148,
      objects: 87, miscellaneous: 2081, "needs-triage": 9,
    });
    const perGenre = Object.fromEntries(
      ORNAMENT_GENRES.map((g) => [g.id, BUILTIN_ORNAMENTS.filter((o) => o.genre?.includes(g.id)).length]),
    );
    expect(perGenre).toEqual({
      fantasy: 157, romance: 22, scifi: 102, thriller: 111, horror: 51, mystery: 61, historical: 62, literary: 8,
      childrens: 0, ya: 1, nonfiction: 483, poetry: 1, western: 0, steampunk: 0, gothic: 51,
    });
    expect(catalogue.filter((o) => o.genre!.length > 0)).toHaveLength(912);
  });

  it("keeps the hand-drawn SVG on its canvas and in currentColor", () => {
    const drawn = BUILTIN_ORNAMENTS.filter((o) => o.type === "svg" && o.value);
    expect(drawn).toHaveLength(17);
    for (const { id, value } of drawn) {
      const svg = value!;
      expect(svg.length, id).toBeGreaterThanOrEqual(169);
      expect(svg.length, id).toBeLessThanOrEqual(520);
      const root = /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)"/.exec(svg);
      expect(root, id).not.toBeNull();
      expect(root![1]).toBe(root![3]);
      expect(root![2]).toBe(root![4]);
      const paints = [...svg.matchAll(/(?:fill|stroke)="([^"]*)"/g)].map((m) => m[1]);
      const foreign = paints.filter((p) => p !== "currentColor" && p !== "none");
      expect(foreign, id).toEqual(id === "svg-eclipse" ? ["white"] : []);
      const doc = new DOMParser().parseFromString(svg, "image/svg+xml");
      expect(doc.documentElement.nodeName.toLowerCase(), id).toBe("svg");
    }
  });
});

describe("lookups", () => {
  const project: OrnamentDefinition = {
    id: "min-dot",
    name: "Shadow",
    type: "image",
    value: "assets/ornaments/min-dot.png",
    previewText: "[Shadow]",
    tags: ["custom"],
    defaultSize: 1,
    defaultSpacingAbove: "12pt",
    defaultSpacingBelow: "12pt",
  };
  const own = { ...project, id: "img-abcdefgh", name: "Own" };

  it.each([
    ["", null],
    [null, null],
    [undefined, null],
    ["no-such-ornament", null],
    ["min-dot", "Centered Dot"],
    ["img-abcdefgh", "Own"],
  ])("resolves %s to %s", (id, name) => {
    expect(resolveOrnament(id, [project, own])?.name ?? null).toBe(name);
  });

  it("finds a catalogue entry by its exact id only", () => {
    const id = catalogue.find((o) => o.id.startsWith("forest animals-"))!.id;
    expect(resolveOrnament(id)?.id).toBe(id);
    expect(searchOrnaments(BUILTIN_ORNAMENTS, { query: id })).toEqual([]);
  });

  it("serves the style model's ornament lookup", () => {
    expect(resolveStyleOrnament("classic-fleuron")?.value).toBe("\u2767");
    const entry = resolveStyleOrnament(catalogue[0]!.id);
    expect(entry?.type).toBe("svg");
    expect(entry?.value).toBe("");
  });

  it.each([
    ["min-triple-asterisk", "* * *"],
    ["classic-fleuron", "\u2767"],
    ["fantasy-sigil", "\u2726\u2727\u2726"],
    ["svg-lotus", "\u2741"],
  ])("shows %s as %s", (id, text) => {
    expect(getOrnamentDisplayText(byId(id))).toBe(text);
  });

  it("shows a catalogue entry as its one preview character and an image by its preview", () => {
    expect(getOrnamentDisplayText(catalogue[0])).toBe("\u2746");
    expect(getOrnamentDisplayText(project)).toBe("[Shadow]");
    expect(getOrnamentDisplayText(null)).toBeNull();
  });

  it("lists category tags in tag order", () => {
    expect(getOrnamentCategories(byId("svg-lotus"))).toEqual(["botanical", "nature", "eastern"]);
    expect(getOrnamentCategories(byId("svg-art-deco-bar"))).toEqual(["dividers", "art-deco", "geometric"]);
    expect(getOrnamentCategories(null)).toEqual([]);
  });
});

describe("search", () => {
  it.each(["western", "steampunk", "childrens"])("finds no built-in of genre %s", (genre) => {
    expect(searchOrnaments(BUILTIN_ORNAMENTS, { genre })).toEqual([]);
  });

  it("filters nothing for a blank query and keeps input order", () => {
    expect(searchOrnaments(BUILTIN_ORNAMENTS, { query: "   " })).toEqual([...BUILTIN_ORNAMENTS]);
  });

  it("matches names and tags case-insensitively as one phrase", () => {
    const scroll = searchOrnaments(BUILTIN_ORNAMENTS, { query: "Scroll" });
    expect(scroll.some((o) => o.tags.includes("scrollwork"))).toBe(true);
    expect(scroll.some((o) => o.name.startsWith("Swirls And Scrollworks "))).toBe(true);
    const fleur = searchOrnaments(BUILTIN_ORNAMENTS, { query: "fleur de lis" });
    expect(fleur.length).toBeGreaterThan(0);
    expect(fleur.every((o) => o.tags.includes("fleur de lis"))).toBe(true);
    const leaf = searchOrnaments(BUILTIN_ORNAMENTS, { query: "leaf" });
    expect(leaf.some((o) => o.tags.includes("oak leaf"))).toBe(true);
    const order = leaf.map((o) => BUILTIN_ORNAMENTS.indexOf(o));
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it("combines genre and query", () => {
    const result = searchOrnaments(BUILTIN_ORNAMENTS, { genre: "romance", query: "heart" });
    expect(result.map((o) => o.id)).toContain("romance-heart");
    expect(result.every((o) => o.genre!.includes("romance"))).toBe(true);
  });
});

describe("presets", () => {
  it("lists six presets whose ornament ids all resolve", () => {
    expect(Object.keys(ORNAMENT_PRESETS)).toEqual(["minimal", "classic", "fantasy", "romance", "scifi", "generic"]);
    for (const preset of Object.values(ORNAMENT_PRESETS)) {
      const ids = [
        ...Object.values(preset.assignments.part_title),
        ...Object.values(preset.assignments.chapter_title),
        preset.assignments.scene_break.ornament,
      ].filter((id): id is string => id !== null);
      for (const id of ids) expect(resolveOrnament(id), id).not.toBeNull();
    }
    expect(ORNAMENT_PRESETS.classic!.assignments.chapter_title).toEqual({
      ornamentAbove: "classic-fleuron", ornamentBelow: null, ornamentLeft: null, ornamentRight: null,
    });
  });
});
