import { describe, expect, it } from "vitest";
import {
  STYLE_GROUP_NAMES,
  STYLE_TARGETS,
  STYLE_TARGET_GROUPS,
  type ExportTarget,
  type StyleDefinition,
  type StyleGroupValues,
  createStyleDefinition,
  getStyleTargetForSection,
  resolvePositionSize,
  resolveStyleValue,
} from "./styleDefinition";

describe("style targets", () => {
  it("has 41 targets in four runs, and the editor lists all but the five nested ones", () => {
    expect(STYLE_TARGETS).toHaveLength(41);
    expect([STYLE_TARGETS[0], STYLE_TARGETS[10], STYLE_TARGETS[11], STYLE_TARGETS[30], STYLE_TARGETS[31], STYLE_TARGETS[38]]).toEqual([
      "half_title_page",
      "fm_also_by",
      "prelude",
      "coda",
      "appendix",
      "bm_also_by",
    ]);
    const listed = STYLE_TARGET_GROUPS.flatMap((g) => g.targets);
    expect(listed).toHaveLength(36);
    expect(STYLE_TARGETS.filter((t) => !listed.includes(t))).toEqual([
      "scene_header_title",
      "scene_header_location",
      "scene_header_date",
      "scene_header_timeline",
      "first_paragraph",
    ]);
  });
});

describe("createStyleDefinition", () => {
  it("names a definition by its label and leaves all eleven groups null", () => {
    const definition = createStyleDefinition("paragraph");
    expect(definition.name).toBe("Paragraph");
    expect(Object.keys(definition).filter((k) => STYLE_GROUP_NAMES.includes(k as never))).toEqual(STYLE_GROUP_NAMES);
    for (const group of STYLE_GROUP_NAMES) {
      expect(Object.values(definition[group]).every((v) => v === null)).toBe(true);
    }
    expect(Object.keys(definition.ornamentation)).toHaveLength(28);
    expect(createStyleDefinition("not_a_target").name).toBe("not_a_target");
  });

  it("lays given fields over the defaults without dropping the others", () => {
    const definition = createStyleDefinition("h2", "", { typography: { fontSize: "16pt" } });
    expect(definition.name).toBe("Heading 2");
    expect(definition.typography.fontSize).toBe("16pt");
    expect(definition.typography.fontFamily).toBeNull();
    expect(definition.typography).toHaveProperty("textTransform", null);
  });
});

describe("resolveStyleValue", () => {
  const template = (plain: StyleGroupValues, print?: StyleGroupValues, ebook?: StyleGroupValues): StyleDefinition =>
    createStyleDefinition("paragraph", null, { ...plain, printOverrides: print ?? null, ebookOverrides: ebook ?? null });
  const definition = template({ typography: { fontSize: "11pt" } }, { typography: { fontSize: "10pt" } }, { typography: { lineHeight: "1.8" } });

  const cases: [string, StyleGroupValues | null, string, ExportTarget, unknown][] = [
    ["template print value beats the user's plain value for print", { typography: { fontSize: "12pt" } }, "fontSize", "print", "10pt"],
    ["the user's plain value wins for ebook", { typography: { fontSize: "12pt" } }, "fontSize", "ebook", "12pt"],
    ["the user's plain value wins for the editor", { typography: { fontSize: "12pt" } }, "fontSize", null, "12pt"],
    ["template print value without a user value", null, "fontSize", "print", "10pt"],
    ["template plain value for ebook", null, "fontSize", "ebook", "11pt"],
    ["template ebook value only for ebook", null, "lineHeight", "ebook", "1.8"],
    ["no ebook value in print", null, "lineHeight", "print", null],
    ["unset everywhere", null, "fontWeight", "print", null],
    ["the user's conditional value beats the template's", { printOverrides: { typography: { fontSize: "9pt" } } } as StyleGroupValues, "fontSize", "print", "9pt"],
  ];
  it.each(cases)("%s", (_name, user, property, exportTarget, expected) => {
    expect(resolveStyleValue(user, definition, "typography", property, exportTarget)).toBe(expected);
  });

  it("treats false, 0 and the empty string as set values", () => {
    const withTrue = template({ openingScene: { dropCapEnabled: true }, typography: { fontFamily: "serif" } });
    expect(resolveStyleValue({ openingScene: { dropCapEnabled: false } }, withTrue, "openingScene", "dropCapEnabled")).toBe(false);
    expect(resolveStyleValue({ typography: { fontFamily: "" } }, withTrue, "typography", "fontFamily")).toBe("");
    expect(resolveStyleValue({ ornamentation: { ornamentSize: 0 } }, withTrue, "ornamentation", "ornamentSize")).toBe(0);
    expect(resolveStyleValue(null, null, "typography", "fontSize", "print")).toBeNull();
  });
});

describe("sections and ornament sizes", () => {
  it.each([
    ["acknowledgments", "back", "bm_acknowledgments"],
    ["acknowledgments", "front", "fm_acknowledgments"],
    ["acknowledgments", undefined, "fm_acknowledgments"],
    ["acknowledgments", "side", "fm_acknowledgments"],
    ["glossary", "back", null],
    ["glossary", "front", null],
    ["afterword", "back", "epilogue"],
    ["notes", "back", "endnotes"],
    ["toString", "front", null],
  ])("%s in %s gives %s", (type, category, target) => {
    expect(getStyleTargetForSection(type, category)).toBe(target);
  });

  it("takes the per-position size, then the global size, and keeps 0", () => {
    expect(resolvePositionSize({ ornamentSizeLeft: 0, ornamentSize: 2 }, "Left")).toBe(0);
    expect(resolvePositionSize({ ornamentSizeLeft: null, ornamentSize: 2 }, "Left")).toBe(2);
    expect(resolvePositionSize({ ornamentSizeAbove: 1.5 }, "Above")).toBe(1.5);
    expect(resolvePositionSize({}, "Right")).toBeNull();
    expect(resolvePositionSize(null, "Below")).toBeNull();
  });
});
