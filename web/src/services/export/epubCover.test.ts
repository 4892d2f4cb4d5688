import { afterEach, beforeEach, describe, expect, it } from "vitest";
import JSZip from "jszip";
import { useEditorStore } from "../../stores/editorStore";
import { epubCoverApproved } from "../../stores/bookExport";
import { PNG_BYTES, testBookRequest } from "../../test/testBook";
import { generateEpub } from "./epub";
import { setExportIo } from "./exportIo";

const files = new Map<string, Uint8Array>();
beforeEach(() => {
  files.clear();
  setExportIo({
    projectPath: () => "/project",
    fileExists: async (_p, rel) => files.has(rel),
    readBinaryFile: async (_p, rel) => {
      const bytes = files.get(rel);
      if (!bytes) throw new Error(`No such file: ${rel}`);
      return bytes;
    },
  });
});
afterEach(() => setExportIo());

const zipOf = async (epubCover: boolean) => JSZip.loadAsync(await (await generateEpub(testBookRequest({ epubCover }))).arrayBuffer());

describe("EPUB cover", () => {
  it("embeds the saved final cover with its page, manifest item and spine entry", async () => {
    files.set("assets/covers/final-cover.png", PNG_BYTES);
    const zip = await zipOf(true);
    expect(await zip.file("OEBPS/images/cover.png")!.async("uint8array")).toEqual(PNG_BYTES);
    expect(await zip.file("OEBPS/cover.xhtml")!.async("string")).toContain('src="images/cover.png"');
    const opf = await zip.file("OEBPS/content.opf")!.async("string");
    expect(opf).toContain('properties="cover-image"');
    expect(opf).toContain('<itemref idref="cover-page"/>');
  });

  it.each([
    ["not wanted", false, true],
    ["missing", true, false],
  ])("leaves the cover out when it is %s", async (_what, wanted, present) => {
    if (present) files.set("assets/covers/final-cover.png", PNG_BYTES);
    const zip = await zipOf(wanted);
    expect(zip.file("OEBPS/images/cover.png")).toBeNull();
    expect(await zip.file("OEBPS/content.opf")!.async("string")).not.toContain("cover-image");
  });

  it("counts an approved concept or the author's own picture, once saved for the EPUB", () => {
    const set = (state: object) => useEditorStore.setState({ approvedCoverId: null, coverOverlaySettings: null, epubCoverSaved: true, ...state });
    set({ approvedCoverId: "concept-1" });
    expect(epubCoverApproved()).toBe(true);
    set({ coverOverlaySettings: { customCoverImage: "assets/covers/custom-front-cover.png" } });
    expect(epubCoverApproved()).toBe(true);
    set({});
    expect(epubCoverApproved()).toBe(false);
    set({ approvedCoverId: "concept-1", epubCoverSaved: false });
    expect(epubCoverApproved()).toBe(false);
  });
});
