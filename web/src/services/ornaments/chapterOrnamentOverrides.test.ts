import { describe, expect, it } from "vitest";
import { applyChapterOrnamentOverrides, readChapterOrnamentOverrides, setChapterOrnamentOverride } from "./chapterOrnamentOverrides";

describe("chapter ornament overrides", () => {
  it.each([
    ["a title ornament on a chapter without overrides", null, "chapter_title", "ornamentAbove", "classic-fleuron", { chapter_title: { ornamentAbove: "classic-fleuron" } }],
    ["clearing the only field", { chapter_title: { ornamentAbove: "x" } }, "chapter_title", "ornamentAbove", null, null],
    ["a scene-break size alone", null, "scene_break", "ornamentSize", 1.5, { scene_break: { ornamentSize: 1.5 } }],
    [
      "clearing the last title field while the scene break has fields",
      { chapter_title: { ornamentLeft: "x" }, scene_break: { ornament: "y" } },
      "chapter_title",
      "ornamentLeft",
      null,
      { chapter_title: {}, scene_break: { ornament: "y" } },
    ],
    ["a flip", { chapter_title: { ornamentAbove: "x" } }, "chapter_title", "ornamentAboveFlipH", true, { chapter_title: { ornamentAbove: "x", ornamentAboveFlipH: true } }],
  ] as const)("stores %s", (_, current, target, field, value, expected) => {
    const before = structuredClone(current);
    expect(setChapterOrnamentOverride(current, target, field, value)).toEqual(expected);
    expect(current).toEqual(before);
  });

  it("reads only records", () => {
    expect(readChapterOrnamentOverrides("x")).toBeNull();
    expect(readChapterOrnamentOverrides([])).toBeNull();
    expect(readChapterOrnamentOverrides({ chapter_title: { ornamentAbove: "a", junk: {} }, other: 1 })).toEqual({ chapter_title: { ornamentAbove: "a" } });
  });

  it("lays present fields over the book's group and keeps the rest", () => {
    const book = { ornamentAbove: "classic-fleuron", ornamentBelow: "min-rule", ornamentSize: 1.2 };
    expect(applyChapterOrnamentOverrides(book, { chapter_title: { ornamentAbove: "svg-lotus" } }, "chapter_title")).toEqual({
      ornamentAbove: "svg-lotus",
      ornamentBelow: "min-rule",
      ornamentSize: 1.2,
    });
    expect(applyChapterOrnamentOverrides(book, { scene_break: { ornament: "x" } }, "chapter_title")).toBe(book);
    expect(applyChapterOrnamentOverrides(book, null, "scene_break")).toBe(book);
  });
});
