import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import JSZip from "jszip";
import { useEditorStore } from "../../stores/editorStore";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { useLocationStore } from "../../stores/locationStore";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../project/manuscript";
import { currentExportContent } from "../../stores/bookExport";
import { toTitleCase } from "../project/sceneHeaders";
import { caseSlug, lowerSlug, setExportIo } from "./exportIo";
import { collectUsedOrnamentIds } from "./ornaments";
import { downloadPdf, titlePageParagraphs } from "./pdf";
import { describeExportWarning } from "./exportWarnings";
import { generateEpub } from "./epub";
import { generateDocx } from "./docx/writer";
import { applyTextTransform as docxTextTransform, cssToDocxFont, pageSizeTwips, parseLetterSpacingToTwips, lineSpacing, svgCanvasSize } from "./docx/measures";
import { dropCapMeasures, extractFirstCharFromNode } from "./docx/body";
import { IMAGE_ORNAMENT, PNG_BYTES, testBookRequest } from "../../test/testBook";

beforeEach(() => {
  useOrnamentStore.setState({ customOrnaments: [IMAGE_ORNAMENT] });
  setExportIo({ projectPath: () => "/project", readBinaryFile: async () => PNG_BYTES, fileExists: async () => false });
});
afterEach(() => setExportIo());

describe("export content", () => {
  it("writes scene headers with numbers, inherited repeats dropped and text escaped", () => {
    const chapter = createChapterRecord({ id: "c1", title: "the harbour" } as never);
    const scene = (id: string, order: number, fields: object) => createSceneRecord({ id, chapterId: "c1", order, content: `<p>${id}</p>`, ...fields });
    useLocationStore.getState().loadLocations([{ id: "l1", name: "Salt & Pepper Inn" }]);
    useEditorStore.setState({
      chapters: [chapter],
      scenes: [scene("s2", 1, { title: "Two", locationId: "l1" }), scene("s1", 0, { title: "One", locationId: "l1" }), scene("s3", 2, {})],
      parts: [],
      frontMatter: [],
      backMatter: [],
      showSceneNumbers: true,
      sceneHeaderOrder: null,
      sceneHeaderVisibility: null,
    });
    const [c] = currentExportContent().chapters;
    expect(c!.content).toBe(
      '<div class="scene-header"><p class="scene-header-number">Scene 1</p><p class="scene-header-title">One</p><p class="scene-header-location">Salt &amp; Pepper Inn</p></div><p>s1</p>' +
        '<hr class="scene-break"><div class="scene-header"><p class="scene-header-number">Scene 2</p><p class="scene-header-title">Two</p></div><p>s2</p>' +
        '<hr class="scene-break"><div class="scene-header"><p class="scene-header-number">Scene 3</p></div><p>s3</p>',
    );
    expect(c!.title).toBe("Chapter 1: the harbour");
    expect(c!.headingTitle).toBe("The Harbour");
  });

  it.each([
    ["Part One", ""],
    ["Partners", "Partners"],
    ["the party", "The Party"],
  ])("part %s has the heading title %j", (title, expected) => {
    useEditorStore.setState({ chapters: [], scenes: [], frontMatter: [], backMatter: [], parts: [createPartRecord({ id: "p", title, order: 0 } as never)] });
    expect(currentExportContent().parts[0]!.headingTitle).toBe(expected);
  });

  it.each([
    ["HELLO WORLD", "Hello World"],
    ["mixed Case stays", "mixed Case stays"],
    ["north-east/south", "North-East/South"],
  ])("title-cases %j", (input, output) => expect(toTitleCase(input)).toBe(output));

  it.each([
    ["My Book: Part 1!", "my-book-part-1", "My-Book-Part-1"],
    ["Été", "t", "t"],
  ])("slugs %j", (title, lower, cased) => {
    expect(lowerSlug(title)).toBe(lower);
    expect(caseSlug(title)).toBe(cased);
  });
});

describe("PDF request", () => {
  it("cleans the title page of the title and author lines", () => {
    const html = '<p style="text-align:center">THE LONG ROAD</p><p>by <em>Sam Writer</em></p><p style="color:red">For my parents</p>';
    expect(titlePageParagraphs(html, "The Long Road", "Sam Writer")).toEqual(["<p>For my parents</p>"]);
  });

  it("collects ornaments of styles, content in double quotes and chapter overrides", () => {
    const ids = collectUsedOrnamentIds(
      { chapter_title: { ornamentation: { ornamentAbove: "a", cornerOrnament: "" } } },
      {
        chapters: [{ content: `<div data-ornament-id="b"></div><div data-ornament-id='c'></div>`, ornamentOverrides: { scene_break: { ornament: "d" } } }],
        frontMatter: [{ content: '<span data-ornament-id="e"></span>' }],
      },
    );
    expect([...ids]).toEqual(["a", "b", "e", "d"]);
  });

  it("does nothing when the save dialog is cancelled", async () => {
    const generatePdf = vi.fn();
    setExportIo({ saveDialog: async () => null, generatePdf });
    expect(await downloadPdf(testBookRequest())).toBeNull();
    expect(generatePdf).not.toHaveBeenCalled();
  });

  it("sends the book with every print style and the used ornaments' artwork", async () => {
    const generatePdf = vi.fn(async () => {});
    const saveDialog = vi.fn(async () => "/out/book.pdf");
    setExportIo({ saveDialog, generatePdf });
    expect(await downloadPdf(testBookRequest())).toEqual({ path: "/out/book.pdf", warnings: [] });
    expect(saveDialog).toHaveBeenCalledWith({ defaultPath: "the-long-road.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] });
    const [book, path, project] = generatePdf.mock.calls[0]! as unknown as [Record<string, any>, string, string];
    expect(path).toBe("/out/book.pdf");
    // The pictures placed in the text are read from the project folder.
    expect(project).toBe("/project");
    expect(Object.keys(book.styles)).toHaveLength(41);
    for (const style of Object.values(book.styles) as Record<string, unknown>[]) {
      for (const group of ["typography", "spacing", "alignment", "ornamentation"]) expect(style[group]).toBeTypeOf("object");
    }
    expect(book.frontMatter[0]).toEqual({ label: "Title Page", content: "<p>For my parents</p>", sectionType: "title-page" });
    expect(book.chapters[2]).toMatchObject({ id: "c3", headingSeparator: ":", partId: null, ornamentOverrides: null });
    expect(book.ornamentLibrary["img-test01"]).toMatchObject({ type: "image", imageExt: "png", imageData: btoa(String.fromCharCode(...PNG_BYTES)) });
    // JSON round trip: what crosses the command channel.
    expect(JSON.parse(JSON.stringify(book)).title).toBe("The Long Road");
  });

  it("tells the author what the generator replaced, in words", async () => {
    setExportIo({
      saveDialog: async () => "/out/book.pdf",
      generatePdf: async () => [
        "unknown font family: georgia",
        "unknown font family: georgia at line 12:4",
        'font "Palatino" is set in "TeX Gyre Pagella"',
      ],
    });
    expect((await downloadPdf(testBookRequest()))!.warnings).toEqual([
      "The font \u201cGeorgia\u201d is not on this computer, so another font stood in for it.",
      "The font \u201cPalatino\u201d is not on this computer: the book is set in \u201cTeX Gyre Pagella\u201d in its place.",
    ]);
  });

  it.each([
    ['image "assets/gone.png" is left out: not found', "The picture \u201cassets/gone.png\u201d is not in the book: the file was not found."],
    ['image "/home/sam/x.png" is left out: outside the project folder', "The picture \u201c/home/sam/x.png\u201d is not in the book: it lies outside the project folder."],
    ['image "notes.txt" is left out: not a supported image (PNG, JPEG, GIF, WebP or SVG)', "The picture \u201cnotes.txt\u201d is not in the book: it is no PNG, JPEG, GIF, WebP or SVG picture."],
    [
      'font "Georgia" is set in "TeX Gyre Schola" in the drop cap',
      "The font \u201cGeorgia\u201d is not on this computer: \u201cTeX Gyre Schola\u201d stands in for it in the drop cap.",
    ],
    [
      'font "Palatino" is set in "TeX Gyre Pagella" in the body text, the running heads and the text marked in that font',
      "The font \u201cPalatino\u201d is not on this computer: \u201cTeX Gyre Pagella\u201d stands in for it in the body text, the running heads and the text marked in that font.",
    ],
    ['image "assets/bomb.png" is left out: too many pixels', "The picture \u201cassets/bomb.png\u201d is not in the book: it is far too large a picture to print."],
    ['image "assets/passwd.svg" is left out: refers to other files', "The picture \u201cassets/passwd.svg\u201d is not in the book: it refers to other files on this computer."],
    ['image "assets/cut.png" is left out: damaged', "The picture \u201cassets/cut.png\u201d is not in the book: its file is damaged."],
    ["layout did not converge within 5 attempts", "Some page numbers or running heads may be off: the pages did not settle in the time the typesetter allows."],
    [
      'no font on this machine has the character "\u{10C80}": it is printed as an empty box',
      "No font on this computer has the character \u201c\u{10C80}\u201d: it is printed as an empty box.",
    ],
    [
      'no font on this machine has the characters "\u{12000}\u{12001}": 3 of them are printed as empty boxes',
      "No font on this computer has the characters \u201c\u{12000}\u{12001}\u201d: they are printed as empty boxes (3 in all).",
    ],
    [
      'no font on this machine has the characters "\u{12000}\u{12001}"\u2026: 50 of them are printed as empty boxes',
      "No font on this computer has the characters \u201c\u{12000}\u{12001}\u201d and others: they are printed as empty boxes (50 in all).",
    ],
    [
      'the characters "\u6728\u6f0f\u308c\u65e5" are set in "Droid Sans Fallback"',
      "The book\u2019s fonts have no \u201c\u6728\u6f0f\u308c\u65e5\u201d: these characters are set in \u201cDroid Sans Fallback\u201d.",
    ],
    ['the character "\u2019" is set in "TeX Gyre Schola"', "The book\u2019s fonts have no \u201c\u2019\u201d: it is set in \u201cTeX Gyre Schola\u201d."],
    [
      'the characters "\u{1F600}\u{1F601}"\u2026 are set in "Noto Color Emoji"',
      "The book\u2019s fonts have no \u201c\u{1F600}\u{1F601}\u201d and others: these characters are set in \u201cNoto Color Emoji\u201d.",
    ],
    [
      'running head "#x %title%" is not understood as formatting; it is set as plain text',
      "The running head \u201c#x %title%\u201d is printed as plain text: its formatting marks are not understood.",
    ],
    [
      "a line is wider than the space available and overflows it (hint: try adjusting the text)",
      "A line of the text is wider than the page and runs into the margin: a very long word or web address that cannot be broken.",
    ],
    [
      "block that cannot break is taller than the page and overflows it",
      "Something in the text is taller than a page and runs off it: a picture or a passage that cannot be split.",
    ],
    ["text lies outside the page and is not printed", "Some of the text falls outside the page and is not printed."],
    ["image contains foreign object", "A picture holds parts that cannot be printed; they are left out of it."],
    ["something odd happened at line 3:1 (hint: try this)", "The typesetter noted: something odd happened."],
  ])("says %j as a sentence", (raw, said) => {
    expect(describeExportWarning(raw)).toBe(said);
  });

  it("rejects with the native refusal's own text", async () => {
    setExportIo({
      saveDialog: async () => "/out/book.pdf",
      generatePdf: async () => Promise.reject("Setmark compilation error: the typesetting engine cannot compile yet"),
    });
    await expect(downloadPdf(testBookRequest())).rejects.toThrow(/^Setmark compilation error: the typesetting engine cannot compile yet$/);
  });
});

async function epubZip(overrides = {}) {
  return JSZip.loadAsync(await (await generateEpub(testBookRequest(overrides))).arrayBuffer());
}

describe("EPUB", () => {
  it("begins with a stored mimetype and keeps its identifier across exports", async () => {
    const blob = await generateEpub(testBookRequest());
    const bytes = new Uint8Array(await blob.arrayBuffer());
    // Local file header: method 0 (stored), name "mimetype", then the text itself.
    expect(bytes[8]).toBe(0);
    expect(new TextDecoder().decode(bytes.subarray(30, 38))).toBe("mimetype");
    expect(new TextDecoder().decode(bytes.subarray(38, 58))).toBe("application/epub+zip");
    const id = async () => /urn:uuid:([0-9a-f-]{36})/.exec(await (await epubZip()).file("OEBPS/content.opf")!.async("string"))![1];
    expect(await id()).toBe(await id());
  });

  it("names an unknown author and gives no rights line without one", async () => {
    const opf = await (await epubZip({ author: null })).file("OEBPS/content.opf")!.async("string");
    expect(opf).toContain('<dc:creator id="creator">Unknown Author</dc:creator>');
    expect(opf).not.toContain("dc:rights");
    expect(opf).not.toContain("file-as");
  });

  it("adds an automatic title page that the table of contents leaves out, and lists loose chapters", async () => {
    const zip = await epubZip({ frontMatter: [] });
    const front = await zip.file("OEBPS/front-1.xhtml")!.async("string");
    expect(front).toContain('<div class="front-matter title-page"><h1>The Long Road</h1><p class="byline">by</p><p class="author">Sam Q Writer</p></div>');
    const nav = await zip.file("OEBPS/nav.xhtml")!.async("string");
    expect(nav).not.toContain("front-1.xhtml");
    expect(nav).toContain('<a href="chapter-3.xhtml">Epilogue</a>');
    expect(await zip.file("OEBPS/content.opf")!.async("string")).toContain('<itemref idref="chapter-3"/>');
  });

  it("writes well-formed XHTML with entities resolved and attributions marked", async () => {
    const chapter = await (await epubZip()).file("OEBPS/chapter-1.xhtml")!.async("string");
    const doc = new DOMParser().parseFromString(chapter, "application/xml");
    expect(doc.getElementsByTagName("parsererror")).toHaveLength(0);
    expect(chapter).toContain("in\u00A0slowly");
    expect(chapter).toContain('<p class="attribution">— J. R. R. Tolkien</p>');
    expect(chapter).toContain('<img src="images/img-test01.png" alt="Leaf &quot;mark&quot;"');
  });
});

async function documentXml(overrides = {}) {
  const zip = await JSZip.loadAsync(await (await generateDocx(testBookRequest(overrides))).arrayBuffer());
  return zip.file("word/document.xml")!.async("string");
}

describe("DOCX", () => {
  it.each([
    ["us-letter", 12240, 15840],
    ["6x9", 8640, 12960],
    ["a5", 8390, 11905],
    ["", 7920, 12240],
    ["nonsense", 7920, 12240],
  ])("trim size %j gives %i × %i twips", (trim, w, h) => expect(pageSizeTwips(trim)).toEqual({ width: w, height: h }));

  it("writes the page size and numbers an ordered list indented 720 twips", async () => {
    const xml = await documentXml();
    expect(xml).toMatch(/<w:pgSz w:w="12240" w:h="15840"/);
    for (const marker of ["1. ", "2. "]) {
      const paragraph = new RegExp(`<w:p>(?:(?!</w:p>).)*<w:t xml:space="preserve">${marker.replace(".", "\\.")}</w:t>(?:(?!</w:p>).)*</w:p>`).exec(xml)?.[0] ?? "";
      expect(paragraph).toMatch(/<w:ind w:left="720"\/>/);
    }
  });

  it("sets each chapter's drop cap as a Word drop-cap frame holding the letter alone, the rest of the word after it", async () => {
    const xml = await documentXml();
    const paragraphs = [...xml.matchAll(/<w:p>(?:(?!<\/w:p>).)*<\/w:p>/g)].map((m) => m[0]);
    const text = (p: string) => [...p.matchAll(/<w:t(?:\s[^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1]).join("");
    const caps = paragraphs.flatMap((p, i) => (p.includes("<w:framePr") ? [[p, text(p), text(paragraphs[i + 1] ?? "").slice(0, 8)]] : []));
    expect(caps.map(([, letter, next]) => [letter, next])).toEqual([["T", "he tide "], ["R", "ain.  Mo"], ["T", "he end."]]);
    for (const [p] of caps) {
      const frame = /<w:framePr [^>]*\/>/.exec(p!)![0];
      for (const attribute of ['w:dropCap="drop"', 'w:lines="3"', 'w:hSpace="22"', 'w:wrap="around"', 'w:vAnchor="text"', 'w:hAnchor="text"']) expect(frame).toContain(attribute);
      expect(frame).not.toMatch(/w:[xywh]="/);
      expect(p).toContain("<w:keepNext/>");
      expect(p).toMatch(/<w:spacing w:after="0" w:before="0" w:line="1125" w:lineRule="exact"\/>/);
      expect(p).toMatch(/<w:position w:val="-13"\/><w:sz w:val="137"\/>/);
    }
    // No text box draws a letter any more.
    expect(xml).not.toMatch(/txbxContent|<w:vanish\/>/);
  });

  it("sets a chapter's own scene-break ornament in place of the book's", async () => {
    const plain = await documentXml();
    expect(plain).toContain("\u25C6");
    const base = testBookRequest();
    const chapters = base.chapters.map((c, i) => (i === 0 ? { ...c, ornamentOverrides: { scene_break: { ornament: "min-dot" } } } : c));
    const xml = await documentXml({ chapters });
    expect(xml).toContain("\u2022");
    expect(xml).not.toContain("\u25C6");
  });

  it.each([
    ["Chapter 2", "Chapter 2", 2880],
    ["Chapter 2", "Storm", null],
    ["", "Storm", 2880],
  ])("opens a stacked chapter labelled %j with %j at the heading's top margin (%s)", async (headingLabel, text, before) => {
    const base = testBookRequest();
    const xml = await documentXml({ chapters: base.chapters.map((c) => (c.id === "c2" ? { ...c, headingLabel } : c)) });
    const paragraph = [...xml.matchAll(/<w:p>(?:(?!<\/w:p>).)*<\/w:p>/g)].map((m) => m[0]).find((p) => p.includes(`>${text}</w:t>`)) ?? "";
    expect(/<w:spacing [^>]*w:before="(\d+)"/.exec(paragraph)?.[1] ?? null).toBe(before === null ? null : String(before));
  });

  it.each([false, true])("keeps a chapter outside every part, after the parts (facing pages %s)", async (facingPages) => {
    const xml = await documentXml({ facingPages });
    const at = (text: string) => xml.indexOf(`>${text}<`);
    expect(at("Epilogue")).toBeGreaterThan(at("Storm"));
    expect(at("Storm")).toBeGreaterThan(at("Part Two"));
  });

  it("lays out facing pages as odd-page sections with a gutter", async () => {
    const xml = await documentXml({ facingPages: true });
    expect(xml.match(/<w:type w:val="oddPage"\/>/g)!.length).toBeGreaterThan(4);
    expect(xml).toContain('w:gutter="360"');
  });

  it.each([
    ["<p>The tide</p>", "T", "he tide"],
    ["<p>  \u201cCome in,\u201d</p>", "\u201cC", "ome in,\u201d"],
    ["<p><em>\u2018</em>Tis so</p>", "\u2018T", "is so"],
    ["<p>\u00ab\u00a0Oui</p>", "\u00ab", "\u00a0Oui"],
    ["<p>(And) more</p>", "(A", "nd) more"],
    ["<p>\u201c</p>", "\u201c", ""],
    ["<p> </p>", null, ""],
  ])("takes the opening %j for a drop cap with its quotation marks", (html, first, rest) => {
    const el = new DOMParser().parseFromString(html, "text/html").body.firstElementChild!;
    expect(extractFirstCharFromNode(el)).toBe(first);
    expect(el.textContent!.trim()).toBe(rest.trim());
  });

  it.each([
    ["the dog's bone", "The Dog's Bone"],
    ["mary\u2019s house", "Mary\u2019s House"],
    ["\u00e9lan vital", "\u00c9lan Vital"],
    ["\u00fcber den wolken", "\u00dcber Den Wolken"],
    ["north-east (old) road", "North-East (Old) Road"],
    ["1920s paris", "1920s Paris"],
    ["'tis o'er \u2018twas", "'Tis O'er \u2018Twas"],
  ])("capitalizes %j as a style sheet would: %j", (text, expected) => {
    expect(docxTextTransform(text, "capitalize")).toBe(expected);
  });

  it("measures", () => {
    expect(cssToDocxFont("'Palatino Linotype', serif")).toBe("Palatino Linotype");
    expect(cssToDocxFont("sans-serif")).toBe("Arial");
    expect(parseLetterSpacingToTwips("0.1em", "28pt")).toBe(56);
    expect(parseLetterSpacingToTwips("0", "28pt")).toBeUndefined();
    expect(parseLetterSpacingToTwips("normal", "28pt")).toBeUndefined();
    expect(lineSpacing("1.5")).toBe(360);
    expect(svgCanvasSize('<svg viewBox="0 0 960 448">')).toEqual({ width: 300, height: 140 });
    expect(dropCapMeasures({ size: 22, lineSpacing: 360 }, {})).toEqual({ runSize: 137, lineTwips: 1125, positionHalfPts: -13, spaceAfterTwips: 22 });
    expect(dropCapMeasures({ size: 24, lineSpacing: 240 }, { dropCapLines: 2, dropCapSpacing: "0.25em" })).toMatchObject({ lineTwips: 545, spaceAfterTwips: 60 });
  });
});
