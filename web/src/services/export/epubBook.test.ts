import { afterEach, beforeEach, describe, expect, it } from "vitest";
import JSZip from "jszip";
import type { ResolvedStyle } from "@proselane/shared/models/styleDefinition.js";
import { useEditorStore } from "../../stores/editorStore";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { useStyleStore } from "../../stores/styleStore";
import { currentExportContent } from "../../stores/bookExport";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../project/manuscript";
import { IMAGE_ORNAMENT, PNG_BYTES, testBookRequest } from "../../test/testBook";
import { downloadEpub, generateEpub } from "./epub";
import { setExportIo } from "./exportIo";
import type { BookDesign, ExportRequest } from "./types";

const DOLLARS = { id: "dollars", name: "Dollars", type: "textPattern" as const, value: "$& $$ $'", previewText: null, tags: [], defaultSize: 1 };

beforeEach(() => {
  useOrnamentStore.setState({ customOrnaments: [IMAGE_ORNAMENT, DOLLARS] as never });
  setExportIo({ projectPath: () => "/project", readBinaryFile: async () => PNG_BYTES, fileExists: async () => false });
});
afterEach(() => {
  useOrnamentStore.setState({ customOrnaments: [] });
  useStyleStore.getState().clearTemplates();
  setExportIo();
});

/** The design with some groups of some targets replaced. */
function designWith(design: BookDesign, changes: Record<string, Partial<Record<keyof ResolvedStyle, object>>>): BookDesign {
  return {
    ...design,
    resolve(target, context) {
      const style = design.resolve(target, context);
      const change = changes[target];
      if (!change) return style;
      const out = { ...style } as Record<string, unknown>;
      for (const [group, fields] of Object.entries(change)) out[group] = { ...(style as unknown as Record<string, object>)[group], ...fields };
      return out as unknown as ResolvedStyle;
    },
    userFontOverride: (target) => design.userFontOverride(target),
    customOrnaments: design.customOrnaments,
  };
}

async function unpack(request: ExportRequest) {
  const zip = await JSZip.loadAsync(await (await generateEpub(request)).arrayBuffer());
  const text = (name: string) => zip.file(name)!.async("string");
  return { zip, text };
}

const base = () => testBookRequest();

describe("EPUB parts", () => {
  it.each([
    ["one part", 1, [], ["chapter-1", "chapter-2", "chapter-3"]],
    ["two parts", 2, ["part-1", "part-2"], ["part-1", "chapter-1", "part-2", "chapter-2", "chapter-3"]],
  ])("with %s: part files %j, spine %j", async (_name, count, partFiles, spine) => {
    const request = { ...base(), parts: base().parts.slice(0, count) };
    const { zip, text } = await unpack(request);
    expect(Object.keys(zip.files).filter((n) => n.startsWith("OEBPS/part-"))).toEqual(partFiles.map((p) => `OEBPS/${p}.xhtml`));
    const opf = await text("OEBPS/content.opf");
    const order = [...opf.matchAll(/<itemref idref="([^"]+)"\/>/g)].map((m) => m[1]);
    expect(order.filter((id) => !/^(front|back)-/.test(id!))).toEqual(spine);
    const nav = await text("OEBPS/nav.xhtml");
    if (count === 1) expect(nav).toContain('<li><a href="chapter-1.xhtml">Chapter 1: The Harbour</a></li>\n<li><a href="chapter-2.xhtml">Chapter 2: Storm</a></li>');
    else expect(nav).toContain('<li><a href="part-2.xhtml">Part Two The Return</a><ol><li><a href="chapter-2.xhtml">Chapter 2: Storm</a></li></ol></li>');
  });
});

describe("EPUB title page and metadata", () => {
  it.each([
    ["no subtitle: the other paragraphs", "", '<div class="subtitle"><p>For my parents</p></div>'],
    ["a subtitle: the subtitle alone", "Tales & Tides", '<div class="subtitle">Tales &amp; Tides</div>'],
  ])("a title page repeating title and author keeps, under the subtitle, %s", async (_name, subtitle, expected) => {
    const front = await (await unpack({ ...base(), subtitle })).text("OEBPS/front-1.xhtml");
    expect(front).toContain(`<h1>The Long Road</h1>${expected}<p class="byline">by</p><p class="author">Sam Q Writer</p>`);
    expect(front).not.toMatch(/THE LONG ROAD|by Sam Q Writer|style=/);
  });

  it.each([
    ["three words", "Sam Q Writer", '<meta refines="#creator" property="file-as">Writer, Sam Q</meta>', true],
    ["one word", "Sam", null, true],
    ["none", null, null, false],
  ])("an author of %s", async (_name, author, fileAs, rights) => {
    const opf = await (await unpack({ ...base(), author })).text("OEBPS/content.opf");
    if (fileAs) expect(opf).toContain(fileAs);
    else expect(opf).not.toContain("file-as");
    expect(opf.includes(`<dc:rights>Copyright \u00A9 ${new Date().getFullYear()} ${author}</dc:rights>`)).toBe(rights);
    expect(opf).toContain('<meta property="dcterms:modified">2000-01-01T00:00:00Z</meta>');
  });
});

describe("EPUB chapter bodies", () => {
  it.each([
    ["no ornament: the three stars at 0.75em", { ornament: null }, '<div class="ornament" style="font-size: 0.75em; letter-spacing: 0.5em">***</div>'],
    ["an ornament whose text holds dollar signs: that text", { ornament: "dollars" }, '<div class="ornament">$&amp; $$ $\'</div>'],
  ])("a scene break with %s", async (_name, ornamentation, inner) => {
    const request = { ...base(), design: designWith(base().design, { scene_break: { ornamentation } }) };
    const chapter = await (await unpack(request)).text("OEBPS/chapter-1.xhtml");
    expect(chapter).toContain(`<div class="scene-break" style="text-align: center; margin-top: 12pt; margin-bottom: 12pt">${inner}</div><p`);
    expect(chapter).not.toContain("<hr");
  });

  it("sets a chapter's own scene-break ornament in that chapter only", async () => {
    const request = base();
    request.chapters = request.chapters.map((c) => ({ ...c, content: `<p>One.</p><hr class="scene-break"><p>Two.</p>` }));
    request.chapters[1] = { ...request.chapters[1]!, ornamentOverrides: { scene_break: { ornament: "dollars" } } };
    const { text } = await unpack(request);
    const [first, second, third] = await Promise.all([1, 2, 3].map((n) => text(`OEBPS/chapter-${n}.xhtml`)));
    expect(second).toContain("$&amp; $$ $'");
    for (const other of [first, third]) {
      expect(other).not.toContain("$&amp;");
      expect(other).toContain('<div class="scene-break"');
    }
  });

  it.each([
    ["two paragraphs ending in an em dash", "<p>Gold.</p><p>\u2014 Tolkien</p>", '<p class="attribution">\u2014 Tolkien</p>'],
    ["two paragraphs ending in an en dash", "<p>Gold.</p><p>  \u2013 Tolkien</p>", '<p class="attribution">  \u2013 Tolkien</p>'],
    ["one paragraph", "<p>\u2014 Tolkien</p>", "<blockquote><p>\u2014 Tolkien</p></blockquote>"],
  ])("a block quote of %s", async (_name, quote, expected) => {
    const request = base();
    request.chapters = [{ ...request.chapters[2]!, content: `<p>Text.</p><blockquote>${quote}</blockquote>` }];
    const chapter = await (await unpack(request)).text("OEBPS/chapter-1.xhtml");
    expect(chapter).toContain(expected);
    if (!expected.includes("attribution")) expect(chapter).not.toContain("attribution");
  });

  it("turns an inline ornament of size 1.5 into one span with one style attribute", async () => {
    const chapter = await (await unpack(base())).text("OEBPS/chapter-2.xhtml");
    const span = /<span class="ornament"[^>]*>/.exec(chapter)![0];
    expect(span.match(/style=/g)).toHaveLength(1);
    expect(span).toMatch(/^<span class="ornament" style="color: inherit;\s+font-size: 1.5em;">$/);
  });

  it("gives a subtitle of a title-page chapter with right-aligned ornaments one style attribute", async () => {
    const request = {
      ...base(),
      design: designWith(base().design, { chapter_title: { ornamentation: { ornamentHorizontalAlignment: "right" } } }),
    };
    request.chapters = request.chapters.map((c, i) => (i === 0 ? { ...c, headingTitlePage: "recto", subtitle: "Sub" } : c));
    const chapter = await (await unpack(request)).text("OEBPS/chapter-1.xhtml");
    expect(chapter).toContain('<div class="chapter-subtitle" style="text-align: right; page-break-after: always">Sub</div>');
    expect(chapter).toContain('<div class="chapter-heading title-page-mode" style="margin-top: 144pt; margin-bottom: 36pt; page-break-after: always">');
  });
});

describe("EPUB progress and file name", () => {
  it("reports every front section, chapter and back section with the running count", async () => {
    const calls: [number, number, string][] = [];
    await generateEpub({ ...base(), frontMatter: [], onProgress: (n, total, label) => calls.push([n, total, label]) });
    expect(calls).toEqual([
      [1, 5, "Title Page"],
      [2, 5, "Chapter 1: The Harbour"],
      [3, 5, "Chapter 2: Storm"],
      [4, 5, "Epilogue"],
      [5, 5, "About the Author"],
    ]);
  });

  it.each([
    ["The Long Road!", "the-long-road.epub"],
    ["\u00AB\u03A9\u00BB \u2014 ***", ".epub"],
  ])("proposes for %j the file name %j and writes nothing when cancelled", async (title, name) => {
    const asked: string[] = [];
    let written = false;
    setExportIo({
      saveDialog: async (options) => {
        asked.push(options.defaultPath, JSON.stringify(options.filters));
        return null;
      },
      writeAbsoluteBinary: async () => {
        written = true;
      },
    });
    expect(await downloadEpub({ ...base(), title })).toBeNull();
    expect(asked).toEqual([name, '[{"name":"EPUB","extensions":["epub"]}]']);
    expect(written).toBe(false);
  });
});

describe("EPUB headings the design shows blank", () => {
  it.each([
    ["label, number and title hidden", ["showLabel", "showNumber", "showTitle"], "Harbour", ["Part 1", "Chapter 1", "Part 2", "Chapter 2", "Chapter 3"]],
    ["label and number hidden, an untitled chapter", ["showLabel", "showNumber"], "", ["Part 1", "Chapter 1", "Part 2", "Quay", "Inn"]],
  ])("with %s, files and contents entries are named by their place", async (_name, hidden, firstTitle, names) => {
    for (const target of ["chapter_title", "part_title"]) for (const field of hidden) useStyleStore.getState().setOverride(target, "chapterHeading", field, false);
    const chapters = [
      createChapterRecord({ id: "c1", title: firstTitle, partId: "p1", order: 0 } as never),
      createChapterRecord({ id: "c2", title: "Quay", partId: "p2", order: 1 } as never),
      createChapterRecord({ id: "c3", title: "Inn", partId: "p2", order: 2 } as never),
    ];
    useEditorStore.setState({
      chapters,
      scenes: chapters.map((c, i) => createSceneRecord({ id: `s${i}`, chapterId: c.id, order: 0, content: `<p>Text ${i}.</p>` })),
      parts: [createPartRecord({ id: "p1", title: "", order: 0 } as never), createPartRecord({ id: "p2", title: "", order: 1 } as never)],
      frontMatter: [],
      backMatter: [],
    });
    const content = currentExportContent();
    const { zip, text } = await unpack({ ...base(), ...content });
    const nav = await text("OEBPS/nav.xhtml");
    expect([...nav.matchAll(/<a href="(?:part|chapter)-\d\.xhtml">([^<]*)<\/a>/g)].map((m) => m[1])).toEqual(names);
    // Each file under the name its entry shows.
    const files = ["part-1", "chapter-1", "part-2", "chapter-2", "chapter-3"].map((n) => `OEBPS/${n}.xhtml`);
    expect(Object.keys(zip.files).filter((n) => /OEBPS\/(part|chapter)-/.test(n)).sort()).toEqual([...files].sort());
    const titles = await Promise.all(files.map(async (n) => /<title>([^<]*)<\/title>/.exec(await text(n))![1]));
    expect(titles).toEqual(names);
  });
});

describe("EPUB corner ornaments by section", () => {
  it.each([
    ["front acknowledgments", "acknowledgments", false, "fm_acknowledgments", true],
    ["back acknowledgments, from their own target", "acknowledgments", true, "bm_acknowledgments", true],
    ["back acknowledgments, not from the front target", "acknowledgments", true, "fm_acknowledgments", false],
    ["stored notes, from the endnotes target", "notes", true, "endnotes", true],
    ["a stored afterword, from the epilogue target", "afterword", true, "epilogue", true],
    ["a type without a target", "colophon", true, "endnotes", false],
  ])("%s", async (_name, type, back, target, corners) => {
    const request = {
      ...base(),
      design: designWith(base().design, { [target]: { ornamentation: { cornerOrnament: "min-dot", cornerOrnamentSize: 2 } } }),
      frontMatter: back ? [] : [{ type, label: "Here", content: "<p>Words.</p>" }],
      backMatter: back ? [{ type, label: "Here", content: "<p>Words.</p>" }] : [],
    };
    const file = await (await unpack(request)).text(back ? "OEBPS/back-1.xhtml" : "OEBPS/front-2.xhtml");
    const div = `<div class="${back ? "back-matter" : "front-matter"} ${type}"`;
    if (corners) {
      expect(file).toContain(`${div} style="position: relative; min-height: 100vh; box-sizing: border-box"><div class="corner-ornament corner-tl">`);
      expect(file.match(/class="corner-ornament /g)).toHaveLength(4);
      expect(file).toContain('<div class="ornament" style=" font-size: 2em;">\u2022</div>');
    } else {
      expect(file).toContain(`${div}><h1>Here</h1>`);
      expect(file).not.toContain("corner-ornament");
    }
  });
});

describe("EPUB drop caps", () => {
  it.each([
    ["a one-word opening paragraph", "<p>Rain.</p><p>It rained all week, and nobody went down to the boats.</p>"],
    ["a long first word", "<p>Notwithstanding the weather, they went.</p><p>The boats were out.</p>"],
  ])("float the letter of %s, the paragraphs after it beside it", async (_name, content) => {
    const request = base();
    request.chapters = [{ ...request.chapters[2]!, content }];
    const { text } = await unpack(request);
    const chapter = await text("OEBPS/chapter-1.xhtml");
    const [first, second] = [...content.matchAll(/<p>([^<]*)<\/p>/g)].map((m) => m[1]);
    // The next paragraph follows the opening one at once: nothing between them clears the float.
    expect(chapter).toContain(`<p class="opening-paragraph">${first}</p><p>${second}</p>`);
    const css = await text("OEBPS/styles.css");
    const cap = /\.opening-paragraph::first-letter \{[^}]*\}/.exec(css)![0];
    expect(cap).toContain("float: left;");
    expect(cap).not.toMatch(/initial-letter/);
    expect(css).not.toMatch(/clear:/);
  });
});
