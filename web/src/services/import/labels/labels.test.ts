import { describe, expect, it } from "vitest";

import {
  composeInlineHeading,
  formatChapterNumber,
  getChapterHeading,
  getChapterShortLabel,
  getNumberedIndex,
  getStructuredHeading,
  getStructuredPartHeading,
} from "./chapterLabels";
import { pluralize, resolveLabel, resolveLabels } from "./structuralLabels";

const WORDS = { part: "Part", chapter: "Chapter", scene: "Scene" };

describe("label words", () => {
  it("resolves the project's word over the global one over the built-in one", () => {
    expect(resolveLabel("chapter", { chapter: "" }, null)).toBe("Chapter");
    const global = { part: "", chapter: "Sequence", scene: "" };
    expect(resolveLabel("chapter", { chapter: "" }, global)).toBe("Sequence");
    expect(resolveLabels({ part: "Act" }, global)).toEqual({ part: "Act", chapter: "Sequence", scene: "Scene" });
  });

  it("pluralizes by adding s", () => {
    expect([pluralize("Beat"), pluralize("Series")]).toEqual(["Beats", "Seriess"]);
  });
});

describe("chapter labels", () => {
  const list = [
    { id: "p", chapterType: "prologue" },
    { id: "a", chapterType: "chapter" },
    { id: "i", chapterType: "interlude" },
    { id: "b", chapterType: "chapter" },
    { id: "e", chapterType: "epilogue" },
  ];

  it.each([
    ["b", 2],
    ["i", -1],
    ["a", 1],
    ["zz", -1],
  ])("numbered index of %s", (id, n) => expect(getNumberedIndex(list, id)).toBe(n));

  it.each([
    [42, "romanUpper", "XLII"],
    [42, "romanLower", "xlii"],
    [42, "spelledOut", "Forty-Two"],
    [42, "ordinal", "Forty-Second"],
    [4000, "romanUpper", "4000"],
    [101, "spelledOut", "101"],
    [100, "spelledOut", "One Hundred"],
    [20, "ordinal", "Twentieth"],
    [51, "ordinal", "51th"],
    [7, "none", ""],
    [7, "arabic", "7"],
  ])("formatChapterNumber(%i, %s)", (n, style, text) => expect(formatChapterNumber(n, style)).toBe(text));

  it("short labels and headings", () => {
    expect(getChapterShortLabel({ chapterType: "prologue" }, -1, WORDS)).toBe("Pro.");
    expect(getChapterShortLabel({ chapterType: "chapter" }, 3, { ...WORDS, chapter: "Room" })).toBe("Room 3");
    expect(getChapterHeading({ chapterType: "chapter", title: "The Dark Forest" }, 3, WORDS)).toBe("Chapter 3: The Dark Forest");
    expect(getChapterHeading({ chapterType: "epilogue", title: "" }, -1, WORDS)).toBe("Epilogue");
  });

  const forest = { chapterType: "chapter", title: "The Dark Forest" };
  it.each([
    ["defaults", {}, "Chapter 3", "Chapter 3: The Dark Forest"],
    ["prefix and suffix", { showLabel: false, numberPrefix: "— ", numberSuffix: " —" }, "— 3 —", "— 3 —: The Dark Forest"],
    ["no number style", { numberingStyle: "none" }, "Chapter", "Chapter: The Dark Forest"],
    ["ordinal", { numberingStyle: "ordinal" }, "Third Chapter", "Third Chapter: The Dark Forest"],
    ["no title", { showTitle: false }, "Chapter 3", "Chapter 3"],
    ["roman, no label", { numberingStyle: "romanUpper", showLabel: false, separator: "." }, "III", "III. The Dark Forest"],
  ])("structured heading: %s", (_n, config, label, inline) => {
    const h = getStructuredHeading(forest, 3, WORDS, config);
    expect(h.label).toBe(label);
    expect(composeInlineHeading(h)).toBe(inline);
  });

  it("ignores numbering for special chapters and lays parts out stacked", () => {
    const h = getStructuredHeading({ chapterType: "prologue", title: "Before" }, -1, WORDS, { showLabel: false, numberingStyle: "none" });
    expect(h).toEqual({ label: "Prologue", title: "Before", layout: "inline", separator: ":", titlePage: "off" });
    const part = getStructuredPartHeading({ title: "The Return" }, 2, WORDS);
    expect(part).toEqual({ label: "Part Two", title: "The Return", layout: "stacked", separator: "" });
    expect(composeInlineHeading(part)).toBe("Part Two The Return");
  });
});
