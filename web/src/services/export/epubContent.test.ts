import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import JSZip from "jszip";
import { resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";
import { getAssetUrl } from "../project/fileSystem";
import { resetOrnamentSvgCache } from "../ornaments/svgOrnamentLoader";
import { PNG_BYTES, testBookRequest } from "../../test/testBook";
import { generateEpub } from "./epub";
import { setExportIo } from "./exportIo";
import { projectImagePath, rasterSize, safeSvgText, sniffImageExtension } from "./contentImages";
import { BOMB_PNG, ENTITY_NAMESPACE_SVG, XXE_SVG } from "../../test/testPictures";
import type { BookDesign, ExportRequest } from "./types";

const PICKER_ORNAMENT = "Christmas-002";
const ARTWORK = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/></svg>';

const files = new Map<string, Uint8Array>();
beforeEach(() => {
  files.clear();
  resetOrnamentSvgCache();
  setExportIo({
    projectPath: () => "/home/sam/My Book",
    fileExists: async (_p, rel) => files.has(rel),
    readBinaryFile: async (_p, rel) => {
      const bytes = files.get(rel);
      if (!bytes) throw new Error(`No such file: ${rel}`);
      return bytes;
    },
  });
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => (url === `/ornaments/${PICKER_ORNAMENT}.svg` ? new Response(ARTWORK) : new Response("", { status: 404 }))),
  );
});
afterEach(() => {
  setExportIo();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** The design with the scene break (and the chapter title) using one ornament of the picker. */
function withPickerOrnament(design: BookDesign): BookDesign {
  return {
    ...design,
    resolve(target, context) {
      const style = design.resolve(target, context);
      if (target === "scene_break") return { ...style, ornamentation: { ...style.ornamentation, ornament: PICKER_ORNAMENT } };
      if (target === "chapter_title") return { ...style, ornamentation: { ...style.ornamentation, ornamentBelow: PICKER_ORNAMENT } };
      return style;
    },
    userFontOverride: (target) => design.userFontOverride(target),
    customOrnaments: design.customOrnaments,
  };
}

async function unpack(request: ExportRequest) {
  const warnings: string[] = [];
  const zip = await JSZip.loadAsync(await (await generateEpub(request, warnings)).arrayBuffer());
  const text = (name: string) => zip.file(name)!.async("string");
  return { zip, text, warnings };
}

describe("EPUB with ornaments of the picker", () => {
  it("renders the fetched artwork and leaves the frozen catalogue entry as it was", async () => {
    const base = testBookRequest();
    const entry = resolveOrnament(PICKER_ORNAMENT);
    expect(Object.isFrozen(entry)).toBe(true);
    const { text } = await unpack({ ...base, design: withPickerOrnament(base.design) });
    const chapter = await text("OEBPS/chapter-1.xhtml");
    // The scene break and the heading ornament both carry the artwork.
    expect(chapter.match(/<circle/g)?.length).toBe(2);
    expect(chapter).toContain('<div class="scene-break"');
    expect(resolveOrnament(PICKER_ORNAMENT)!.value ?? "").toBe("");
    expect(await text("OEBPS/content.opf")).toContain('href="chapter-1.xhtml" media-type="application/xhtml+xml" properties="svg"');
  });
});

describe("EPUB pictures placed in the text", () => {
  const chapterWith = (content: string): ExportRequest => {
    const base = testBookRequest();
    return { ...base, chapters: [{ ...base.chapters[0]!, content }] };
  };

  it("embeds project pictures, points the text at them and lists them in the manifest", async () => {
    files.set("assets/images/harbour view.png", PNG_BYTES);
    const src = getAssetUrl("/home/sam/My Book", "assets/images/harbour view.png");
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { zip, text, warnings } = await unpack(
      chapterWith(`<p>Before.</p><p><img src="${src}" alt="The harbour"></p><p>Again <img src="${src}"> and <img src="assets/images/missing.png" alt="gone"> after.</p>`),
    );
    expect(warnings).toEqual(["The picture \u201cmissing.png\u201d is not in the EPUB: its file was not found."]);
    const chapter = await text("OEBPS/chapter-1.xhtml");
    expect(chapter).toContain('<img src="images/content-1.png" alt="The harbour"/>');
    expect(chapter).toContain('Again <img src="images/content-1.png" alt=""/> and  after.');
    expect(chapter).not.toContain("asset://");
    expect(chapter).not.toContain("missing.png");
    expect(await zip.file("OEBPS/images/content-1.png")!.async("uint8array")).toEqual(PNG_BYTES);
    const opf = await text("OEBPS/content.opf");
    expect(opf).toContain('<item id="content-img-1" href="images/content-1.png" media-type="image/png"/>');
    expect(opf.match(/content-img-/g)?.length).toBe(1);
  });

  it("leaves out, each with one warning naming it, a picture too large to open and an SVG that reads a file of the computer", async () => {
    const encode = (text: string) => new TextEncoder().encode(text);
    files.set("assets/images/bomb.png", BOMB_PNG);
    files.set("assets/images/passwd.svg", encode(XXE_SVG));
    files.set("assets/images/drawing.svg", encode(ENTITY_NAMESPACE_SVG));
    files.set("assets/images/ok.png", PNG_BYTES);
    const pictures = ["bomb.png", "passwd.svg", "drawing.svg", "ok.png", "bomb.png"].map((f) => `<p><img src="assets/images/${f}" alt="${f}"></p>`);
    const { zip, text, warnings } = await unpack(chapterWith(`<p>Start.</p>${pictures.join("")}`));
    expect(warnings).toEqual([
      "The picture \u201cbomb.png\u201d is not in the EPUB: it is far too large a picture (100,000 \u00d7 100,000 pixels).",
      "The picture \u201cpasswd.svg\u201d is not in the EPUB: it refers to other files on this computer.",
    ]);
    const chapter = await text("OEBPS/chapter-1.xhtml");
    expect(chapter).not.toMatch(/bomb|passwd|ENTITY|DOCTYPE svg/);
    expect(chapter).toContain('<img src="images/content-1.svg" alt="drawing.svg"/>');
    expect(chapter).toContain('<img src="images/content-2.png" alt="ok.png"/>');
    // The drawing keeps its namespaces, written out, without its document type.
    const drawing = await zip.file("OEBPS/images/content-1.svg")!.async("string");
    expect(drawing).toContain('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"');
    expect(drawing).not.toMatch(/<!DOCTYPE|&ns_/);
    expect(Object.keys(zip.files).filter((n) => n.startsWith("OEBPS/images/"))).toEqual(["OEBPS/images/content-1.svg", "OEBPS/images/content-2.png"]);
  });

  it.each([
    ["an external entity", XXE_SVG, null],
    ["a parameter entity", '<!DOCTYPE svg [<!ENTITY % p SYSTEM "http://x/y">%p;]><svg/>', null],
    ["an entity it does not declare", "<svg><text>&nbsp;&secret;</text></svg>", null],
    ["internal entities", '<!DOCTYPE svg [<!ENTITY a "A&amp;B">]><svg><text>&a; &amp; &lt;</text></svg>', "<svg><text>A&amp;B &amp; &lt;</text></svg>"],
    ["no document type", "<svg><path d='M0 0'/></svg>", "<svg><path d='M0 0'/></svg>"],
  ])("makes an SVG with %s safe, or refuses it", (_name, svg, safe) => {
    expect(safeSvgText(svg)).toBe(safe);
  });

  it("reads the pixel size of a picture's header", () => {
    expect(rasterSize(BOMB_PNG, "png")).toEqual({ width: 100000, height: 100000 });
    expect(rasterSize(PNG_BYTES, "png")).toEqual({ width: 4, height: 4 });
    expect(rasterSize(Uint8Array.from([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x20, 0x00, 0x10, 0x00]), "gif")).toEqual({ width: 32, height: 16 });
    const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x01, 0x2c, 0x02, 0x58, 0x03]);
    expect(rasterSize(jpeg, "jpg")).toEqual({ width: 600, height: 300 });
  });

  it("takes pictures written into the text as data addresses", async () => {
    const data = `data:image/png;base64,${btoa(String.fromCharCode(...PNG_BYTES))}`;
    const { zip, text, warnings } = await unpack(chapterWith(`<p><img src="${data}" alt="x"></p>`));
    expect(warnings).toEqual([]);
    expect(await text("OEBPS/chapter-1.xhtml")).toContain('<img src="images/content-1.png" alt="x"/>');
    expect(await zip.file("OEBPS/images/content-1.png")!.async("uint8array")).toEqual(PNG_BYTES);
  });

  it.each([
    ["asset://localhost/home/sam/My%20Book/assets/images/a.png", "assets/images/a.png"],
    ["asset://localhost/home/sam/Other/a.png", null],
    ["asset://localhost/home/sam/My%20Book/../x.png", null],
    ["assets/images/b.jpg", "assets/images/b.jpg"],
    ["https://example.com/a.png", null],
    ["/etc/passwd", null],
  ])("reads %s as the project file %s", (src, expected) => {
    expect(projectImagePath(src, "/home/sam/My Book")).toBe(expected);
  });

  it.each([
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "png"],
    [[0xff, 0xd8, 0xff, 0xe0], "jpg"],
    [[...new TextEncoder().encode("GIF89a")], "gif"],
    [[...new TextEncoder().encode("<svg xmlns='http://www.w3.org/2000/svg'/>")], "svg"],
    [[...new TextEncoder().encode("hello")], null],
  ])("tells the kind of %j", (bytes, kind) => {
    expect(sniffImageExtension(Uint8Array.from(bytes))).toBe(kind);
  });
});
