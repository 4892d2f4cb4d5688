// Pictures of the text in the Word document: set in their place no wider than the text, built in
// the worker like the rest; one that cannot be used is left out with one warning naming it.
import JSZip from "jszip";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { IMAGE_ORNAMENT, PNG_BYTES, testBookRequest } from "../../../test/testBook";
import { BOMB_PNG, ENTITY_NAMESPACE_SVG, XXE_SVG, pngClaiming } from "../../../test/testPictures";
import { useOrnamentStore } from "../../../stores/ornamentStore";
import { setExportIo } from "../exportIo";
import { setSvgRenderer } from "./measures";
import { onThisThread } from "./pack";
import { generateDocx } from "./writer";

const encode = (text: string) => new TextEncoder().encode(text);
const FILES: Record<string, Uint8Array> = {
  "assets/images/small.png": PNG_BYTES,
  "assets/images/wide.png": pngClaiming(2000, 1000),
  "assets/images/bomb.png": BOMB_PNG,
  "assets/images/passwd.svg": encode(XXE_SVG),
  "assets/images/drawing.svg": encode(ENTITY_NAMESPACE_SVG),
};
const drawn: string[] = [];

beforeEach(() => {
  drawn.length = 0;
  useOrnamentStore.setState({ customOrnaments: [IMAGE_ORNAMENT] });
  setExportIo({
    projectPath: () => "/project",
    fileExists: async () => false,
    readBinaryFile: async (_p, rel) => {
      if (rel.startsWith("assets/ornaments/")) return PNG_BYTES;
      if (!Object.hasOwn(FILES, rel)) throw new Error(`No such file: ${rel}`);
      return FILES[rel]!;
    },
  });
  setSvgRenderer(async (svg, width, height) => {
    drawn.push(`${width}x${height} ${svg.includes("<!DOCTYPE") ? "with" : "without"} its document type`);
    return pngClaiming(width, height);
  });
});
afterEach(() => {
  setExportIo();
  setSvgRenderer();
});

describe("pictures of the text in the Word document", () => {
  it("carries the usable ones in place, scaled to the text width, and names each one left out", async () => {
    const base = testBookRequest({ parts: [] });
    const img = (file: string) => `<img src="assets/images/${file}" alt="${file}">`;
    const content = `<p>Before ${img("small.png")} after.</p><p>${img("wide.png")}</p><p>${img("bomb.png")}</p><p>${img("passwd.svg")}</p><p>${img("drawing.svg")}</p><p>${img("gone.png")}</p><p>End.</p>`;
    const request = { ...base, chapters: [{ ...base.chapters[0]!, partId: null, content }] };
    const warnings: string[] = [];
    const zip = await JSZip.loadAsync(await (await generateDocx(request, onThisThread, warnings)).arrayBuffer());
    expect(warnings).toEqual([
      "The picture \u201cbomb.png\u201d is not in the Word document: it is far too large a picture (100,000 \u00d7 100,000 pixels).",
      "The picture \u201cpasswd.svg\u201d is not in the Word document: it refers to other files on this computer.",
      "The picture \u201cgone.png\u201d is not in the Word document: its file was not found.",
    ]);
    expect(drawn).toEqual(["40x40 without its document type"]);
    const xml = await zip.file("word/document.xml")!.async("string");
    const pictures = [...xml.matchAll(/<wp:inline\b[\s\S]*?<wp:extent cx="(\d+)" cy="(\d+)"\/>[\s\S]*?<wp:docPr [^>]*name="([^"]*)"/g)].map((m) => [m[3], Number(m[1]) / 9525, Number(m[2]) / 9525]);
    // US Letter less two inches of margins: 6.5 in, 624 pixels.
    expect(pictures).toEqual([
      ["small.png", 4, 4],
      ["wide.png", 624, 312],
      ["drawing.svg", 40, 40],
    ]);
    // In place: the small picture inside its sentence, the others in paragraphs of their own, in order.
    expect(xml).toMatch(/>efore <\/w:t><\/w:r><w:r>(?:<w:rPr>(?:(?!<\/w:rPr>).)*<\/w:rPr>)?<w:drawing>(?:(?!<\/w:drawing>).)*name="small\.png"(?:(?!<\/w:drawing>).)*<\/w:drawing><\/w:r><w:r>(?:<w:rPr>(?:(?!<\/w:rPr>).)*<\/w:rPr>)?<w:t xml:space="preserve"> after\.<\/w:t>/);
    expect(xml).toMatch(/<w:p><w:pPr>(?:(?!<\/w:pPr>).)*<w:jc w:val="center"\/><\/w:pPr><w:r><w:drawing>(?:(?!<\/w:p>).)*name="wide\.png"/);
    expect(xml.indexOf('name="wide.png"')).toBeLessThan(xml.indexOf('name="drawing.svg"'));
    // The three pictures' files (a folder entry is no picture).
    expect(Object.keys(zip.files).filter((n) => n.startsWith("word/media/") && !zip.files[n]!.dir).length).toBe(3);
  });
});
