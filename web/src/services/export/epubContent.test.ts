import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import JSZip from "jszip";
import { resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";
import { getAssetUrl } from "../project/fileSystem";
import { resetOrnamentSvgCache } from "../ornaments/svgOrnamentLoader";
import { PNG_BYTES, testBookRequest } from "../../test/testBook";
import { generateEpub } from "./epub";
import { setExportIo } from "./exportIo";
import { projectImagePath, sniffImageExtension } from "./contentImages";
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
    expect(warnings).toEqual(["A picture in the text (\u201cmissing.png\u201d) could not be read, so it was left out of the EPUB."]);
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
