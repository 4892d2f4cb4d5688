// Reading real files: Word and EPUB fixtures are made by pandoc from Markdown at test time.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import JSZip from "jszip";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { type IngestFs, extractDocxWarnings, ingestFiles, normalizeDocxSceneBreaks } from "./ingest";
import { importManuscriptFiles } from "./importService";

const nodeFs: IngestFs = { readFile: async (p) => new Uint8Array(readFileSync(p)) };

function hasPandoc(): boolean {
  try {
    execFileSync("pandoc", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}
const PANDOC = hasPandoc();

let dir = "";
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "proselane-import-"));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const write = (name: string, data: string | Uint8Array) => {
  const path = join(dir, name);
  writeFileSync(path, data);
  return path;
};

describe("plain files", () => {
  it.each([
    ["empty.md", ""],
    ["blank.markdown", "  \n\t\n  "],
  ])("%s stops the import", async (name, content) => {
    await expect(ingestFiles([write(name, content)], nodeFs)).rejects.toThrow(`File is empty: ${name}`);
  });

  it("fails the whole list at the first empty file", async () => {
    const good = write("good.md", "# Chapter 1\nText.");
    const empty = write("empty.txt", "");
    await expect(importManuscriptFiles([good, empty], nodeFs)).rejects.toThrow("File is empty: empty.txt");
  });

  it("reads a .markdown file unchanged, carriage returns included", async () => {
    const [file] = await ingestFiles([write("crlf.markdown", "# A\r\nB\r\n")], nodeFs);
    expect(file).toMatchObject({ filename: "crlf.markdown", extension: "markdown", content: "# A\r\nB\r\n", warnings: [] });
  });

  it("refuses an EPUB without a container", async () => {
    const zip = new JSZip();
    zip.file("mimetype", "application/epub+zip");
    const path = write("broken.epub", await zip.generateAsync({ type: "uint8array" }));
    await expect(ingestFiles([path], nodeFs)).rejects.toThrow("Invalid EPUB: missing META-INF/container.xml");
  });
});

describe("Word conversion rules", () => {
  it.each([
    ["<p><em>* * *</em></p>", "<hr>"],
    ['<p class="scene-break">anything</p>', "<hr>"],
    ['<p class="centered">~</p>', "<hr>"],
    ['<p class="centered">* *</p>', '<p class="centered">* *</p>'],
    ["<p>§</p><p>⁂</p><p>———</p>", "<hr><hr><hr>"],
    ["<p>Not * * * a break</p>", "<p>Not * * * a break</p>"],
  ])("%s", (html, expected) => expect(normalizeDocxSceneBreaks(html)).toBe(expected));

  it("words reader warnings once and drops run styles", () => {
    const style = { type: "warning", message: "Unrecognised paragraph style: 'Chapter Opener' (Style ID: ChapterOpener)" };
    expect(
      extractDocxWarnings([
        style,
        { type: "warning", message: "Unrecognised run style: 'Fancy' (Style ID: Fancy)" },
        style,
        { type: "error", message: "broken" },
        { type: "warning", message: "Image of type x is unsupported" },
      ]),
    ).toEqual([
      'DOCX: Unrecognized paragraph style "Chapter Opener" was imported as plain text.',
      "DOCX: Image of type x is unsupported",
    ]);
  });
});

// Word files mark scene breaks with text; EPUB books with a thematic break.
const manuscript = (sceneBreak: string) => [
  "# Part One: The Voyage",
  "",
  "# Chapter 1: Arrival",
  "",
  "The ship came in at dawn.",
  "",
  sceneBreak,
  "",
  "By noon the harbour was loud.",
  "",
  "# Chapter 2: The Road",
  "",
  "They walked north.",
  "",
  '::: {custom-style="Chapter Opener"}',
  "A styled line.",
  ":::",
  "",
  '::: {custom-style="Chapter Opener"}',
  "Another styled line.",
  ":::",
  "",
  '::: {custom-style="Scene Break"}',
  "x",
  ":::",
  "",
  "\\# Part Two",
  "",
  "The night fell.",
  "",
  "# Epilogue – Later",
  "",
  "It ended well.",
  "",
].join("\n");

describe.skipIf(!PANDOC)("real Word and EPUB files (made by pandoc)", () => {
  let docx = "";
  let epub = "";
  beforeAll(() => {
    const forWord = write("book.md", manuscript("\\* \\* \\*"));
    const forEpub = write("book-epub.md", manuscript("* * *"));
    docx = join(dir, "book.docx");
    epub = join(dir, "book.epub");
    execFileSync("pandoc", [forWord, "-f", "markdown", "-o", docx]);
    execFileSync("pandoc", [forEpub, "-f", "markdown", "-t", "epub3", "--metadata", "title=The Test Book", "-o", epub]);
  });

  it("imports a DOCX with its parts, chapters and scene breaks", async () => {
    const r = await importManuscriptFiles([docx], nodeFs);
    expect(r.parts.map((p) => p.title)).toEqual(["The Voyage"]);
    expect(r.chapters.map((c) => [c.title, c.chapterType])).toEqual([
      ["Arrival", "chapter"],
      ["The Road", "chapter"],
      ["Later", "epilogue"],
    ]);
    expect(r.chapters.every((c) => c.partId === r.parts[0]!.id)).toBe(true);
    const scenesOf = (i: number) => r.scenes.filter((s) => s.chapterId === r.chapters[i]!.id).sort((a, b) => a.order - b.order);
    expect(scenesOf(0).map((s) => s.content)).toEqual(["<p>The ship came in at dawn.</p>", "<p>By noon the harbour was loud.</p>"]);
    // The Scene Break style splits chapter 2; the body paragraph "# Part Two" stays text.
    expect(scenesOf(1)).toHaveLength(2);
    expect(scenesOf(1)[1]!.content).toContain("# Part Two");
    const opener = r.warnings.filter((w) => w.includes('"Chapter Opener"'));
    expect(opener).toEqual(['DOCX: Unrecognized paragraph style "Chapter Opener" was imported as plain text.']);
  });

  it("imports an EPUB 3 in reading order without its navigation page", async () => {
    const r = await importManuscriptFiles([epub], nodeFs);
    expect(r.parts.map((p) => p.title)).toEqual(["The Voyage"]);
    // Pandoc's generated title page, when it has one, reads as a chapter named after the book.
    const body = r.chapters.filter((c) => c.title !== "The Test Book");
    expect(body.map((c) => [c.title, c.chapterType])).toEqual([
      ["Arrival", "chapter"],
      ["The Road", "chapter"],
      ["Later", "epilogue"],
    ]);
    const first = r.scenes.filter((s) => s.chapterId === body[0]!.id);
    expect(first.map((s) => s.content)).toEqual(["<p>The ship came in at dawn.</p>", "<p>By noon the harbour was loud.</p>"]);
    expect(r.scenes.some((s) => /Arrival.*The Road/s.test(s.content))).toBe(false);
  });

  it("names a missing package document", async () => {
    const zip = await JSZip.loadAsync(readFileSync(epub));
    const container = await zip.file("META-INF/container.xml")!.async("string");
    const opf = /full-path="([^"]+)"/.exec(container)![1]!;
    zip.remove(opf);
    const path = write("no-opf.epub", await zip.generateAsync({ type: "uint8array" }));
    await expect(ingestFiles([path], nodeFs)).rejects.toThrow(`Invalid EPUB: missing OPF file at ${opf}`);
  });
});

if (!PANDOC) {
  describe("real Word and EPUB files", () => {
    it.skip("needs pandoc on PATH to make the fixtures (Debian package pandoc)", () => {});
  });
}
