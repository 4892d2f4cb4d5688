import { describe, expect, it } from "vitest";
import { STYLE_TARGETS } from "./styleDefinition";
import { DEFAULT_TEMPLATE, cloneStyleTemplate, createStyleTemplate, getDefinitionByTarget, updateTemplateDefinition } from "./styleTemplate";

describe("the built-in template", () => {
  it("is Classic with one definition per target in order", () => {
    expect(DEFAULT_TEMPLATE).toMatchObject({ id: "builtin-classic", name: "Classic", builtIn: true, version: 1, parentId: null });
    expect(DEFAULT_TEMPLATE.definitions.map((d) => d.target)).toEqual([...STYLE_TARGETS]);
    expect(DEFAULT_TEMPLATE.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("holds the presets and leaves the rest null", () => {
    const chapter = getDefinitionByTarget(DEFAULT_TEMPLATE, "chapter_title")!;
    expect(chapter.typography).toMatchObject({ fontFamily: "serif", fontSize: "18pt", letterSpacing: "0.05em", fontStyle: null });
    expect(chapter.chapterHeading).toMatchObject({ numberingStyle: "arabic", separator: ":", layout: "inline", stackedGap: null });
    expect(getDefinitionByTarget(DEFAULT_TEMPLATE, "glossary")!.typography.fontSize).toBe("16pt");
    expect(getDefinitionByTarget(DEFAULT_TEMPLATE, "scene_break")!.ornamentation.ornament).toBe("util-diamond");
    expect(getDefinitionByTarget(DEFAULT_TEMPLATE, "first_paragraph")!.openingScene).toMatchObject({ dropCapEnabled: true, dropCapLines: 3 });
    expect(getDefinitionByTarget(DEFAULT_TEMPLATE, "running_footer")!.runningContent.leftPage).toBe("%page_number%");
    // Shared presets are copied per definition.
    expect(getDefinitionByTarget(DEFAULT_TEMPLATE, "foreword")!.typography).not.toBe(getDefinitionByTarget(DEFAULT_TEMPLATE, "preface")!.typography);
    expect(getDefinitionByTarget(DEFAULT_TEMPLATE, "nope")).toBeNull();
  });
});

describe("cloneStyleTemplate", () => {
  it("copies Classic under the name with (Copy), with new ids and independent groups", () => {
    const clone = cloneStyleTemplate(DEFAULT_TEMPLATE, "");
    expect(clone).toMatchObject({ name: "Classic (Copy)", parentId: "builtin-classic", builtIn: false, version: 1 });
    expect(clone.id).not.toBe(DEFAULT_TEMPLATE.id);
    expect(clone.definitions).toHaveLength(41);
    clone.definitions.forEach((definition, i) => {
      const source = DEFAULT_TEMPLATE.definitions[i]!;
      expect(definition.id).not.toBe(source.id);
      expect(definition.typography).toEqual(source.typography);
    });
    clone.definitions[22]!.typography.fontSize = "99pt";
    expect(DEFAULT_TEMPLATE.definitions[22]!.typography.fontSize).toBe("11pt");
    expect(cloneStyleTemplate(clone, "Mine").parentId).toBe(clone.id);
  });

  it("gives a stored definition that lacks a group that group's empty record", () => {
    const old = createStyleTemplate("Old");
    delete (old.definitions[0] as unknown as Record<string, unknown>).openingScene;
    expect(cloneStyleTemplate(old, "x").definitions[0]!.openingScene).toMatchObject({ dropCapEnabled: null });
  });
});

describe("updateTemplateDefinition", () => {
  it("merges one group field, raises the version and leaves the other definitions alone", () => {
    const template = cloneStyleTemplate(DEFAULT_TEMPLATE, "Mine");
    const paragraph = getDefinitionByTarget(template, "paragraph")!;
    const next = updateTemplateDefinition(template, paragraph.id, { typography: { fontSize: "12pt" } });
    expect(next.version).toBe(2);
    expect(getDefinitionByTarget(next, "paragraph")!.typography).toMatchObject({ fontSize: "12pt", fontFamily: "serif", lineHeight: "1.5" });
    expect(next.definitions.filter((d, i) => d !== template.definitions[i])).toHaveLength(1);
    expect(getDefinitionByTarget(template, "paragraph")!.typography.fontSize).toBe("11pt");
  });

  it("replaces whole groups that are not merged, and only bumps the version for an unknown id", () => {
    const template = cloneStyleTemplate(DEFAULT_TEMPLATE, "Mine");
    const quote = getDefinitionByTarget(template, "blockquote")!;
    const next = updateTemplateDefinition(template, quote.id, {
      sectionBody: { fontSize: "9pt" } as never,
      spacing: { marginTop: null },
    });
    const updated = getDefinitionByTarget(next, "blockquote")!;
    expect(updated.sectionBody).toEqual({ fontSize: "9pt" });
    expect(updated.spacing).toMatchObject({ marginTop: null, marginBottom: "6pt" });
    const same = updateTemplateDefinition(template, "no-such", { name: "x" });
    expect(same.version).toBe(2);
    expect(same.definitions).toEqual(template.definitions);
  });
});
