import { describe, expect, it } from "vitest";
import { type IngestedFile } from "./ingest";
import { importIngestedFile } from "./importService";
import { mergeImportResults } from "./merge";

const file = (filename: string, content: string): IngestedFile => ({
  path: `/m/${filename}`,
  filename,
  extension: filename.slice(filename.lastIndexOf(".") + 1),
  content,
  warnings: [],
});

const merge = (...files: IngestedFile[]) => mergeImportResults(files.map(importIngestedFile));
const titles = (r: ReturnType<typeof merge>) => r.chapters.map((c) => c.title);

describe("merging several files", () => {
  it("orders numbered chapters in their slots and carries the part on", () => {
    const r = merge(
      file("Chapter 2.md", "# Chapter 2: Second\nTwo."),
      file("Interlude.md", "# Interlude\nBetween."),
      file("PART 1 CHAPTER 1.md", "# Part 1\n# Chapter 1: First\nOne."),
    );
    expect(r.chapters.map((c) => [c.title, c.chapterType])).toEqual([
      ["First", "chapter"],
      ["", "interlude"],
      ["Second", "chapter"],
    ]);
    expect(r.parts.map((p) => p.title)).toEqual([""]);
    // Chapters after the first with a part join it.
    expect(r.chapters.map((c) => c.partId)).toEqual([r.parts[0]!.id, r.parts[0]!.id, r.parts[0]!.id]);
  });

  it("keeps equal chapter numbers in file order", () => {
    const r = merge(file("a.md", "# Chapter 3: A\nx."), file("b.md", "# Chapter 3: B\ny."));
    expect(titles(r)).toEqual(["A", "B"]);
  });

  it("folds a place-and-date heading into the chapter before it", () => {
    const r = merge(file("a.md", "# Chapter 1\nOne.\n# Chapter 2\nTwo.\n# NEW YORK — SUMMER 1952\nThree.\n\n---\n\nFour."));
    expect(r.chapters).toHaveLength(2);
    const second = r.scenes.filter((s) => s.chapterId === r.chapters[1]!.id).sort((a, b) => a.order - b.order);
    expect(second.map((s) => [s.order, s._locationName, s.timelineDate])).toEqual([
      [0, "NEW YORK", "SUMMER 1952"],
      [1, "NEW YORK", "SUMMER 1952"],
      [2, "NEW YORK", "SUMMER 1952"],
    ]);
  });

  it("keeps a leading place-and-date heading as an untitled chapter", () => {
    const r = merge(file("a.md", "# NEW YORK — SUMMER 1952\nOne.\n# Chapter 1: GILMER, TEXAS - JANUARY 1983\nTwo."));
    expect(titles(r)).toEqual(["", ""]);
    expect(r.scenes.map((s) => s._locationName)).toEqual(["NEW YORK", "GILMER, TEXAS"]);
    expect(r.scenes.map((s) => s.timelineDate)).toEqual(["SUMMER 1952", "JANUARY 1983"]);
  });

  it("puts later chapter files into a part of the first file", () => {
    const r = merge(file("1.md", "# Part One\n# Chapter 1\nA."), file("2.md", "# Chapter 2\nB."), file("3.md", "# Chapter 3\nC."));
    expect(new Set(r.chapters.map((c) => c.partId))).toEqual(new Set([r.parts[0]!.id]));
    expect(r.parts[0]!.title).toBe("");
  });

  it("frames the rest with prologues and epilogues", () => {
    const r = merge(
      file("1.md", "# Epilogue\nEnd."),
      file("2.md", "# Chapter 1: A\nA.\n# Interlude: Pause\nP."),
      file("3.md", "# Prologue\nStart."),
    );
    expect(r.chapters.map((c) => c.chapterType)).toEqual(["prologue", "chapter", "interlude", "epilogue"]);
  });

  it("sorts sections canonically and suggests a title", () => {
    const r = merge(
      file("a.md", "# Dedication\nFor you.\n# Chapter 1\nA.\n# About the Author\nMe.\n# Afterword\nAfter."),
      file("b.md", "## My &amp; Book\nA Novel\nby\nJo Writer\n# Chapter 2\nB."),
    );
    expect(r.frontMatter.map((s) => [s.type, s.order])).toEqual([
      ["title-page", 0],
      ["dedication", 1],
    ]);
    expect(r.backMatter.map((s) => s.type)).toEqual(["afterword", "about-author"]);
    expect(r.suggestedTitle).toBe("My & Book");
    expect([r.author, r.subtitle]).toEqual(["Jo Writer", "A Novel"]);
  });

  it("gathers parse warnings, then Word warnings, file by file", () => {
    const a = { ...file("a.md", "Loose opening text that is long enough to be prose without keywords at all here.\n# Chapter 1\nA."), warnings: ["DOCX: w"] };
    const r = merge(a, file("b.md", "# Part Two\nLoose.\n# Chapter 2\nB."));
    expect(r.warnings).toEqual([
      "Content before the first chapter heading was placed in an untitled chapter.",
      "DOCX: w",
      'Content under part heading "Part Two" was placed in an untitled chapter.',
    ]);
  });
});
