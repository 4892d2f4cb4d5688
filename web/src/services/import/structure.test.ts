import { describe, expect, it } from "vitest";
import {
  WARN_NO_HEADINGS,
  WARN_OPENING,
  WARN_PART_CONTENT,
  detectFormat,
  parseStructure,
  splitAtSceneBreaks,
} from "./structure";

const lines = (...l: string[]) => l.join("\n");

describe("detectFormat", () => {
  it.each([
    ["txt", "# Heading", "plaintext"],
    ["md", "plain words", "markdown"],
    ["markdown", "a ::marked:: word", "ulysses"],
    ["rtf", "## heading", "markdown"],
    ["rtf", "**bold** and ||note||", "ulysses"],
    ["rtf", "just words", "plaintext"],
  ])("%s with %j is %s", (extension, content, expected) => {
    expect(detectFormat({ extension, content })).toBe(expected);
  });
});

describe("parseStructure", () => {
  it("reads the worked manuscript", () => {
    const text = lines(
      "All rights reserved by the author.",
      "# Dedication",
      "For M.",
      "# Chapter 1: Arrival",
      "## Opening",
      "First paragraph.",
      "",
      "Second paragraph.",
      "* * *",
      "Third paragraph.",
      "# Part Two",
      "# Chapter 2",
      "A paragraph.",
      "# Epilogue – Later",
      "The end.",
      "# About the Author",
      "She writes.",
    );
    const s = parseStructure(text, "markdown");
    expect(s.frontMatter).toEqual([
      { type: "copyright", content: "All rights reserved by the author." },
      { type: "dedication", content: "For M." },
    ]);
    expect(s.parts).toEqual([{ title: "Part Two" }]);
    expect(s.chapters).toEqual([
      { title: "Chapter 1: Arrival", scenes: ["## Opening\nFirst paragraph.\n\nSecond paragraph.", "Third paragraph."], partIndex: null },
      { title: "Chapter 2", scenes: ["A paragraph."], partIndex: 0 },
      { title: "Later", scenes: ["The end."], partIndex: 0, chapterType: "epilogue" },
    ]);
    expect(s.backMatter).toEqual([{ type: "about-author", content: "She writes." }]);
    expect(s.warnings).toEqual([]);
  });

  it.each([
    ["# Part Two", { parts: 1, chapters: 0 }],
    ["## Part Two", { parts: 1, chapters: 0 }],
    ["### Part Two", { parts: 0, chapters: 0 }],
    ["# Part of the Plan", { parts: 0, chapters: 1 }],
  ])("heading %j", (heading, counts) => {
    const s = parseStructure(`${heading}\n\n# Chapter 9\nText.`, "markdown");
    expect(s.parts.length).toBe(counts.parts);
    expect(s.chapters.length - 1).toBe(counts.chapters);
  });

  it("keeps a level-3 part line in the body", () => {
    const s = parseStructure("# Chapter 1\n### Part Two\nText.", "markdown");
    expect(s.chapters[0]!.scenes[0]).toBe("### Part Two\nText.");
  });

  it("reads only capital headings in plain text", () => {
    const s = parseStructure("PART II\nCHAPTER ONE\nChapter One\nPart Two\ntext", "plaintext");
    expect(s.parts).toEqual([{ title: "PART II" }]);
    expect(s.chapters).toEqual([{ title: "CHAPTER ONE", scenes: ["Chapter One\nPart Two\ntext"], partIndex: 0 }]);
  });

  it("takes a plain line starting with chapter and a number as a heading in Markdown", () => {
    expect(parseStructure("Chapter 12 was a disaster.\nYes.", "markdown").chapters[0]!.title).toBe("Chapter 12 was a disaster.");
  });

  it.each([
    ["# Notes\nx\n# Chapter 1\ny", "back", "notes", 1],
    ["# Chapter 1\ny\n# Notes from the field\nx", "back", "notes", 1],
    ["# Acknowledgments\nx\n# Chapter 1\ny", "front", "acknowledgments", 1],
    ["# Chapter 1\ny\n# Acknowledgments\nx", null, null, 2],
    ["# Foreword\nx\n# Chapter 1\ny", "front", "foreword", 1],
    ["# Afterword\nx\n# Chapter 9\ny", "back", "afterword", 1],
    ["# Chapter 1\ny\n# Appendix B\nx", "back", "appendices", 1],
  ])("keyword headings: %j", (text, category, type, chapters) => {
    const s = parseStructure(text, "markdown");
    expect(s.chapters.length).toBe(chapters);
    if (category === "front") expect(s.frontMatter.map((f) => f.type)).toEqual([type]);
    if (category === "back") expect(s.backMatter.map((f) => f.type)).toEqual([type]);
    if (category === null) expect(s.chapters[1]).toMatchObject({ title: "Acknowledgments" });
    expect(s.chapters.every((c) => c.chapterType === undefined)).toBe(true);
  });

  it.each([
    ["# Epilogue", "epilogue", ""],
    ["# Prologue: Before the Fall", "prologue", "Before the Fall"],
    ["# Epilogue – Hidden Miracles", "epilogue", "Hidden Miracles"],
    ["# Interlude", "interlude", ""],
  ])("special chapter %j", (heading, type, title) => {
    expect(parseStructure(`${heading}\nText.`, "markdown").chapters[0]).toMatchObject({ chapterType: type, title });
  });

  it.each([
    ["* * *", 2],
    ["*  *  *", 1],
    ["# # #", 2],
    ["~~~~", 2],
    ["  ***  ", 2],
  ])("scene break %j", (mark, scenes) => {
    expect(splitAtSceneBreaks(`one\n${mark}\ntwo`)).toHaveLength(scenes);
  });

  it("reads a Setext underline as a scene break", () => {
    expect(splitAtSceneBreaks("Title\n---\nBody")).toEqual(["Title", "Body"]);
    expect(splitAtSceneBreaks("  \n")).toEqual([""]);
    expect(splitAtSceneBreaks("---\n***")).toEqual([""]);
  });

  it("classifies a short opening by content, but not a long one", () => {
    const short = parseStructure("My Book\nBy Someone\nAll rights reserved.\n# Chapter 1\nText.", "markdown");
    expect(short.frontMatter.map((s) => s.type)).toEqual(["copyright"]);
    const long = `${"word ".repeat(210)}\nAll rights reserved.\n# Chapter 1\nText.`;
    const s = parseStructure(long, "markdown");
    expect(s.frontMatter).toEqual([]);
    expect(s.chapters[0]!.title).toBe("");
    expect(s.warnings).toEqual([WARN_OPENING]);
  });

  it("runs a keyword section of the opening to the next keyword line", () => {
    const prologue = "The prologue words go on. ".repeat(60);
    const s = parseStructure(`Dedication\nFor my mother\n${prologue}`, "markdown");
    expect(s.frontMatter).toEqual([{ type: "dedication", content: `For my mother\n${prologue.trim()}` }]);
    expect(s.chapters).toEqual([]);
    expect(s.warnings).toEqual([]);
  });

  it("puts text under a part heading into an untitled chapter", () => {
    const s = parseStructure("# Part One\nLoose text.\n# Chapter 1\nText.", "markdown");
    expect(s.chapters[0]).toEqual({ title: "", scenes: ["Loose text."], partIndex: 0 });
    expect(s.warnings).toEqual([WARN_PART_CONTENT("Part One")]);
  });

  it("falls back to one untitled chapter when only part headings exist", () => {
    const s = parseStructure("# Part One", "markdown");
    expect(s.parts).toEqual([{ title: "Part One" }]);
    expect(s.chapters).toEqual([{ title: "", scenes: ["# Part One"], partIndex: null }]);
    expect(s.warnings).toEqual([WARN_NO_HEADINGS]);
  });

  it("strips Ulysses marks before parsing", () => {
    const s = parseStructure("# Chapter 1\na::b::c ||hidden note|| %%raw%%", "ulysses");
    expect(s.chapters[0]!.scenes[0]).toBe("abc  raw");
  });
});
