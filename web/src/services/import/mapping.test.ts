import { describe, expect, it } from "vitest";
import { detectSceneMetadata, mapToProjectData, matchDateLine, matchLocationDateLine, normalizeStructure, readTitlePage } from "./mapping";
import { parseStructure } from "./structure";

const pipeline = (text: string, format: "markdown" | "plaintext" = "markdown") =>
  mapToProjectData(normalizeStructure(parseStructure(text, format), format), format);

describe("dates and places", () => {
  it.each([
    ["January 15, 1952", true],
    ["Jan 15 1952", true],
    ["15 January 1952", true],
    ["January 1952", true],
    ["Spring, 1952", true],
    ["Summer of 1952", true],
    ["Sept 5, 1952", true],
    ["1952", true],
    ["999", false],
    ["2300", false],
    ["Tuesday", false],
  ])("matchDateLine(%j)", (line, isDate) => expect(matchDateLine(line)).toBe(isDate ? line : null));

  it.each([
    ["GILMER, TEXAS - JANUARY 1983", { location: "GILMER, TEXAS", date: "JANUARY 1983" }],
    ["Summer 1952 — New York", { location: "New York", date: "Summer 1952" }],
    ["New York-1952", null],
    ["Up - down", null],
  ])("matchLocationDateLine(%j)", (line, expected) => expect(matchLocationDateLine(line)).toEqual(expected));
});

describe("scene metadata", () => {
  it("takes a heading title, a date and a time note", () => {
    const m = detectSceneMetadata("## The Harbor\nMarch 3, 1952\n(two days later)\n\nThe boats came in.");
    expect(m).toEqual({
      title: "The Harbor",
      timelineDate: "March 3, 1952 (two days later)",
      _locationName: null,
      cleanedContent: "\nThe boats came in.".replace(/^\n/, ""),
    });
  });

  it.each([
    ["## 1952\nText.", null, "1952"],
    ["## 999\nText.", "999", null],
  ])("heading %j", (text, title, date) => {
    expect(detectSceneMetadata(text)).toMatchObject({ title, timelineDate: date });
  });

  it("stops at prose and sees no place in the fourth line", () => {
    const prose = "She walked in.\n1952\nMore.";
    expect(detectSceneMetadata(prose).cleanedContent).toBe(prose);
    const late = detectSceneMetadata("## A\nb\nc\nParis - 1952\nText.");
    expect(late._locationName).toBeNull();
  });
});

describe("title page", () => {
  it.each([
    ["# THE LONG ROAD\nA Novel\nby\nTHE AUTHOR", { author: "The Author", subtitle: "A Novel" }],
    ["# Title\nby Someone", { author: "Someone", subtitle: null }],
    ["# Title\n1999\nby Someone", { author: "Someone", subtitle: null }],
    ["# Title", { author: null, subtitle: null }],
  ])("%j", (text, expected) => expect(readTitlePage(text)).toEqual(expected));
});

describe("mapToProjectData", () => {
  it("drops empty chapters but keeps an empty prologue", () => {
    const d = pipeline("# Prologue\n\n# Chapter 1\n\n---\n\n# Chapter 2\nWords here.");
    expect(d.chapters.map((c) => [c.title, c.chapterType])).toEqual([
      ["", "prologue"],
      ["Chapter 2", "chapter"],
    ]);
    const prologueScenes = d.scenes.filter((s) => s.chapterId === d.chapters[0]!.id);
    expect(prologueScenes).toMatchObject([{ title: "", content: "", wordCount: 0, order: 0 }]);
  });

  it("numbers kept scenes per chapter and links parts", () => {
    const d = pipeline("# Part One\n# Chapter 1\nA.\n\n***\n\n***\n\nB.\n# Chapter 2\nC.");
    expect(d.parts).toMatchObject([{ title: "Part One", order: 0 }]);
    expect(d.chapters.every((c) => c.partId === d.parts[0]!.id)).toBe(true);
    expect(d.scenes.map((s) => [s.chapterId === d.chapters[0]!.id, s.order])).toEqual([
      [true, 0],
      [true, 1],
      [false, 0],
    ]);
  });

  it("names an untitled part by its position", () => {
    const structure = { frontMatter: [], parts: [{ title: "A" }, { title: "" }], chapters: [], backMatter: [], warnings: [] };
    expect(mapToProjectData(structure, "markdown").parts.map((p) => p.title)).toEqual(["A", "Part 2"]);
  });

  it("keeps quotations of a dedication and flattens those of a preface", () => {
    const d = pipeline("# Dedication\n> For *you*\n\n# Preface\n## Why\n> Because.\n# Chapter 1\nText.");
    expect(d.frontMatter[0]!.content).toContain("<blockquote>");
    expect(d.frontMatter[1]!.content).not.toMatch(/<blockquote|<h2/);
    expect(d.frontMatter[1]!.content).toContain("<p>Why</p>");
    expect(d.frontMatter[1]!.wordCount).toBe(2);
  });

  it("escapes plain text and never makes headings or lists", () => {
    const d = pipeline("CHAPTER ONE\n\n# not a heading & <b>x</b>\n\n- not a list", "plaintext");
    expect(d.scenes[0]!.content).toBe("<p># not a heading &amp; &lt;b&gt;x&lt;/b&gt;</p><p>- not a list</p>");
  });

  it("removes inline styles from imported HTML", () => {
    const d = pipeline('# Chapter 1\n<p style="color:red">Hi</p>\n\nMore text.');
    expect(d.scenes[0]!.content).not.toMatch(/style=/);
    expect(d.scenes[0]!.content).toContain("Hi");
  });

  it("reads author and subtitle from a title page", () => {
    const d = pipeline("## THE LONG ROAD\nA Novel\nby\nTHE AUTHOR\n# Chapter 1\nText.");
    expect(d.frontMatter.map((s) => s.type)).toEqual(["title-page"]);
    expect([d.author, d.subtitle]).toEqual(["The Author", "A Novel"]);
  });
});
