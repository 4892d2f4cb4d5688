// What an import reads: text in the encodings authors' files come in, and bounded sizes with
// errors in words for files too large, damaged, or built to unpack without end.
import { describe, expect, it } from "vitest";

import { withDeclaredSize, zipOf } from "../archive/zipFixtures";
import { MB } from "../archive/zipLimits";
import { decodeText } from "./decode";
import { type IngestFs, ingestFiles } from "./ingest";
import { importManuscriptFiles } from "./importService";

/** Files by path; a function stands for a read that fails. */
const memoryFs = (files: Record<string, Uint8Array | (() => never)>): IngestFs => ({
  async readFile(path) {
    const f = files[path];
    if (f === undefined) throw new Error(`failed to open file at path: ${path} with error: No such file or directory`);
    return typeof f === "function" ? f() : f;
  },
});

const utf8 = (s: string) => new TextEncoder().encode(s);
const utf16 = (s: string, bigEndian: boolean) => {
  const out = new Uint8Array(2 + s.length * 2);
  const view = new DataView(out.buffer);
  view.setUint16(0, 0xfeff, !bigEndian ? true : false);
  for (let i = 0; i < s.length; i++) view.setUint16(2 + i * 2, s.charCodeAt(i), !bigEndian);
  return out;
};
const TEXT = "# Chapter 1\n\nCafé — naïve “quotes”.";

describe("text encodings", () => {
  const CASES: [string, Uint8Array, string | null][] = [
    ["UTF-8", utf8(TEXT), null],
    ["UTF-8 with a mark", new Uint8Array([0xef, 0xbb, 0xbf, ...utf8(TEXT)]), null],
    ["UTF-16LE with a mark", utf16(TEXT, false), null],
    ["UTF-16BE with a mark", utf16(TEXT, true), null],
    // Windows-1252: é = E9, — = 97, ï = EF, “ = 93, ” = 94.
    [
      "Windows-1252",
      new Uint8Array([...utf8("# Chapter 1\n\nCaf"), 0xe9, 0x20, 0x97, ...utf8(" na"), 0xef, ...utf8("ve "), 0x93, ...utf8("quotes"), 0x94, 0x2e]),
      "book.md was not UTF-8; read as Windows-1252.",
    ],
  ];

  it.each(CASES)("%s reads as the same text", async (_name, bytes, warning) => {
    expect(decodeText(bytes, "book.md").text).toBe(TEXT);
    const [file] = await ingestFiles(["/in/book.md"], memoryFs({ "/in/book.md": bytes }));
    expect(file!.content).toBe(TEXT);
    expect(file!.warnings).toEqual(warning ? [warning] : []);
    const result = await importManuscriptFiles(["/in/book.md"], memoryFs({ "/in/book.md": bytes }));
    expect(result.scenes[0]!.content).toContain("Café — naïve “quotes”.");
    expect(result.warnings.includes(warning ?? "")).toBe(warning !== null);
  });
});

describe("sizes and damaged files", () => {
  const docxParts = (document: string | Uint8Array) => ({
    "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
    "word/document.xml": document,
  });
  const epubParts = (page: string | Uint8Array) => ({
    mimetype: "application/epub+zip",
    "META-INF/container.xml": '<container><rootfiles><rootfile full-path="OEBPS/book.opf"/></rootfiles></container>',
    "OEBPS/book.opf": '<package><manifest><item id="p1" href="one.xhtml"/></manifest><spine><itemref idref="p1"/></spine></package>',
    "OEBPS/one.xhtml": page,
  });
  const zeros = new Uint8Array(2 * MB);

  it.each([
    [
      "a DOCX whose document.xml declares 400 MB",
      "bomb.docx",
      async () => withDeclaredSize(await zipOf(docxParts("<w:document/>")), "word/document.xml", 400 * MB),
      "“bomb.docx” cannot be read: its part “word/document.xml” unpacks to more than the 64 MB one part may be.",
    ],
    [
      "a DOCX whose document.xml unpacks to more than its header says",
      "liar.docx",
      async () => withDeclaredSize(await zipOf(docxParts(zeros)), "word/document.xml", 1000),
      "“liar.docx” is damaged: its part “word/document.xml” holds more data than its header says, so it was not read.",
    ],
    [
      "an EPUB whose page declares 400 MB",
      "bomb.epub",
      async () => withDeclaredSize(await zipOf(epubParts("<html/>")), "OEBPS/one.xhtml", 400 * MB),
      "“bomb.epub” cannot be read: its page “OEBPS/one.xhtml” unpacks to more than the 64 MB one page may be.",
    ],
    [
      "an EPUB whose page unpacks to more than its header says",
      "liar.epub",
      async () => withDeclaredSize(await zipOf(epubParts(zeros)), "OEBPS/one.xhtml", 1000),
      "“liar.epub” is damaged: its page “OEBPS/one.xhtml” holds more data than its header says, so it was not read.",
    ],
    [
      "an EPUB whose pages together declare more than 256 MB",
      "many.epub",
      async () => {
        let bytes = await zipOf({ ...epubParts("<html/>"), "OEBPS/two.xhtml": "<html/>", "OEBPS/three.xhtml": "<html/>", "OEBPS/four.xhtml": "<html/>", "OEBPS/five.xhtml": "<html/>" });
        for (const page of ["one", "two", "three", "four", "five"]) bytes = withDeclaredSize(bytes, `OEBPS/${page}.xhtml`, 60 * MB);
        return bytes;
      },
      "“many.epub” cannot be read: it unpacks to more than the 256 MB it may hold in all.",
    ],
    ["a ZIP file that is no Word document", "notes.docx", async () => zipOf({ "notes.txt": "hello" }), "This DOCX file is damaged or not a Word document: “notes.docx”."],
    ["a DOCX that is no ZIP file", "plain.docx", async () => utf8("just text"), "This DOCX file is damaged or not a Word document: “plain.docx”."],
    ["an EPUB that is no ZIP file", "plain.epub", async () => utf8("just text"), "This EPUB file is damaged or not an EPUB book: “plain.epub”."],
    ["a Markdown file over 50 MB", "huge.md", async () => new Uint8Array(50 * MB + 1), "huge.md is larger than the 50 MB an import may be."],
    ["a DOCX file over 100 MB", "huge.docx", async () => new Uint8Array(100 * MB + 1), "huge.docx is larger than the 100 MB an import may be."],
  ])("%s ends with a clear error", async (_name, filename, make, expected) => {
    const path = `/in/${filename}`;
    await expect(importManuscriptFiles([path], memoryFs({ [path]: await make() }))).rejects.toThrow(expected);
  });

  it.each([
    ["a read the native side refuses as too large", "failed to read /in/x.md: x.md is too large", "x.md is larger than the 50 MB an import may be."],
    ["a missing file", "failed to open file at path: /in/x.md with error: No such file or directory", "x.md could not be read (it is missing)."],
    ["a FIFO", "x.md is not a regular file", "x.md could not be read (it is not a regular file)."],
  ])("%s is said in words", async (_name, native, expected) => {
    const fs = memoryFs({ "/in/x.md": () => { throw new Error(native); } });
    await expect(importManuscriptFiles(["/in/x.md"], fs)).rejects.toThrow(expected);
  });
});
