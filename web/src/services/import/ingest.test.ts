// Reading real files: Word and EPUB fixtures are made by pandoc from Markdown at test time.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import JSZip from "jszip";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { type IngestFs, extractDocxWarnings, ingestFiles, joinDocxDropCaps, markDocxRuleParagraphs, normalizeDocxSceneBreaks } from "./ingest";
import { importManuscriptFiles } from "./importService";

const nodeFs: IngestFs = { readFile: async (p) => new Uint8Array(readFileSync(p)) };

// The fixtures need pandoc (Debian package pandoc); without it the tests fail and say so.
function pandoc(args: string[]): void {
  try {
    execFileSync("pandoc", args, { stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    const missing = (error as NodeJS.ErrnoException).code === "ENOENT";
    throw new Error(missing ? "pandoc is not installed (Debian package pandoc); it makes the Word and EPUB fixtures" : `pandoc failed: ${String(error)}`);
  }
}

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

/** A small EPUB: the given package metadata, a navigation page of landmarks, and two pages before it in reading order. */
async function twoPageEpub(name: string, opts: { metadata?: string; first: [string, string]; landmark: string }): Promise<string> {
  const zip = new JSZip();
  zip.file("mimetype", "application/epub+zip");
  zip.file("META-INF/container.xml", '<container><rootfiles><rootfile full-path="OPS/book.opf"/></rootfiles></container>');
  zip.file(
    "OPS/book.opf",
    `<package xmlns="http://www.idpf.org/2007/opf" xmlns:dc="http://purl.org/dc/elements/1.1/">${opts.metadata ?? ""}` +
      `<manifest><item id="nav" href="nav/nav.xhtml" properties="nav"/><item id="t" href="text/${opts.first[0]}"/><item id="c" href="text/one.xhtml"/></manifest>` +
      '<spine><itemref idref="t"/><itemref idref="c"/></spine></package>',
  );
  zip.file("OPS/nav/nav.xhtml", `<html><body><nav epub:type="landmarks"><ol><li>${opts.landmark}</li></ol></nav></body></html>`);
  zip.file(`OPS/text/${opts.first[0]}`, opts.first[1]);
  zip.file("OPS/text/one.xhtml", "<html><body><h1>Chapter 1: The Quay</h1><p>Gulls.</p></body></html>");
  return write(name, await zip.generateAsync({ type: "uint8array" }));
}

describe("EPUB front matter", () => {
  it("keeps a title page that only the navigation's landmarks name out of the chapters", async () => {
    const path = await twoPageEpub("landmarks.epub", {
      metadata: "<metadata><dc:title> Salt  Roads </dc:title></metadata>",
      first: ["title.xhtml", "<html><body><h1>Salt Roads</h1><p>by Ann Writer</p></body></html>"],
      landmark: '<a epub:type="titlepage" href="../text/title.xhtml">Title</a>',
    });
    const [file] = await ingestFiles([path], nodeFs);
    expect(file!.title).toBe("Salt Roads");
    const r = await importManuscriptFiles([path], nodeFs);
    expect(r.chapters.map((c) => c.title)).toEqual(["The Quay"]);
    expect(r.frontMatter.map((s) => s.type)).toEqual(["title-page"]);
    expect(r.author).toBe("Ann Writer");
    expect(r.suggestedTitle).toBe("Salt Roads");
  });
});

describe("EPUB cover", () => {
  it.each([
    ["typed on its body", '<body epub:type="cover">', ""],
    ["named by the navigation's landmarks", "<body>", '<a epub:type="cover" href="../text/cover.xhtml">Cover</a>'],
  ])("an image-only cover page %s gives a Markdown image line", async (_, bodyTag, landmark) => {
    const path = await twoPageEpub("cover.epub", { first: ["cover.xhtml", `<html>${bodyTag}<img src="../images/cover.jpg" alt="Cover"/></body></html>`], landmark });
    const [file] = await ingestFiles([path], nodeFs);
    expect(file!.content.split("\n\n")).toEqual(["![Cover](../images/cover.jpg)", "# Chapter 1: The Quay", "Gulls."]);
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

  const rule = '<w:p><w:r><w:t>* * *</w:t></w:r></w:p>';
  it.each([
    ["a rule shape", '<w:p><w:r><w:pict><v:rect style="width:0;height:1.5pt" o:hralign="center" o:hrstd="t" o:hr="t" /></w:pict></w:r></w:p>', rule],
    ["an empty bordered paragraph", '<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" /></w:pBdr></w:pPr></w:p>', rule],
    ["a bordered paragraph with text", '<w:p><w:pPr><w:pBdr><w:bottom w:val="single" /></w:pBdr></w:pPr><w:r><w:t>Words</w:t></w:r></w:p>', null],
    ["a border set to none", '<w:p><w:pPr><w:pBdr><w:bottom w:val="none" /></w:pBdr></w:pPr></w:p>', null],
    ["an empty paragraph", "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p><w:p/>", null],
  ])("Word XML: %s", (_name, xml, expected) => expect(markDocxRuleParagraphs(`<w:body>${xml}</w:body>`)).toBe(expected === null ? null : `<w:body>${expected}</w:body>`));

  const cap = (letter: string, mode = "drop") =>
    `<w:p><w:pPr><w:framePr w:dropCap="${mode}" w:lines="3" w:wrap="around"/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val="96"/></w:rPr><w:t>${letter}</w:t></w:r></w:p>`;
  it.each([
    ["a letter before its word", `${cap("R")}<w:p><w:pPr><w:jc w:val="left"/></w:pPr><w:r><w:t>ain.</w:t></w:r></w:p>`,
      '<w:p><w:pPr><w:jc w:val="left"/></w:pPr><w:r><w:t>R</w:t></w:r><w:r><w:t>ain.</w:t></w:r></w:p>'],
    ["a margin cap before a paragraph without a look", `${cap("N", "margin")}<w:p><w:r><w:t>obody.</w:t></w:r></w:p>`,
      "<w:p><w:r><w:t>N</w:t></w:r><w:r><w:t>obody.</w:t></w:r></w:p>"],
    ["a letter before an empty paragraph", `${cap("A")}<w:p/>`, "<w:p><w:r><w:t>A</w:t></w:r></w:p>"],
    ["a letter last", `<w:p><w:r><w:t>x</w:t></w:r></w:p>${cap("Z")}`, "<w:p><w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>Z</w:t></w:r></w:p>"],
    ["no drop cap", "<w:p><w:r><w:t>Words</w:t></w:r></w:p>", null],
  ])("Word drop cap: %s", (_name, xml, expected) => expect(joinDocxDropCaps(`<w:body>${xml}</w:body>`)).toBe(expected === null ? null : `<w:body>${expected}</w:body>`));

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

describe("real Word and EPUB files (made by pandoc)", () => {
  let docx = "";
  let ruled = "";
  let epub = "";
  beforeAll(() => {
    const forWord = write("book.md", manuscript("\\* \\* \\*"));
    const forEpub = write("book-epub.md", manuscript("* * *"));
    docx = join(dir, "book.docx");
    ruled = join(dir, "ruled.docx");
    epub = join(dir, "book.epub");
    pandoc([forWord, "-f", "markdown", "-o", docx]);
    // Unescaped, pandoc writes the break as a horizontal-rule paragraph.
    pandoc([forEpub, "-f", "markdown", "-o", ruled]);
    pandoc([forEpub, "-f", "markdown", "-t", "epub3", "--metadata", "title=The Test Book", "--metadata", "author=Ann Writer", "-o", epub]);
    // Three runs of pandoc: slow on a loaded machine.
  }, 120_000);

  it("reads a horizontal-rule paragraph of a DOCX as a scene break", async () => {
    const r = await importManuscriptFiles([ruled], nodeFs);
    const scenes = r.scenes.filter((s) => s.chapterId === r.chapters[0]!.id).sort((a, b) => a.order - b.order);
    expect(scenes.map((s) => s.content)).toEqual(["<p>The ship came in at dawn.</p>", "<p>By noon the harbour was loud.</p>"]);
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

  it("takes a DOCX's title for the project and reads a number-led heading as the chapter's number", async () => {
    const source = write("titled.md", ["# One: The Light", "", "The lamp was lit.", "", "# Two. The Dark", "", "It went out.", ""].join("\n"));
    const titled = join(dir, "titled.docx");
    pandoc([source, "-f", "markdown", "--metadata", "title=The Kettle Road", "-o", titled]);
    const r = await importManuscriptFiles([titled], nodeFs);
    expect(r.suggestedTitle).toBe("The Kettle Road");
    expect(r.chapters.map((c) => c.title)).toEqual(expect.arrayContaining(["The Light", "The Dark"]));
    expect(r.chapters.map((c) => c.title)).not.toContain("One: The Light");
  }, 60_000);

  it("imports an EPUB 3 in reading order without its navigation page", async () => {
    const r = await importManuscriptFiles([epub], nodeFs);
    expect(r.parts.map((p) => p.title)).toEqual(["The Voyage"]);
    // The title page is front matter, not a chapter; the book's title names the project.
    const body = r.chapters;
    expect(r.suggestedTitle).toBe("The Test Book");
    expect(r.frontMatter.map((s) => s.type)).toEqual(["title-page"]);
    expect(r.frontMatter[0]!.content).toContain("Ann Writer");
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
