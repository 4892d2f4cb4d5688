import { Document } from "docx";
import JSZip from "jszip";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { IMAGE_ORNAMENT, PNG_BYTES, testBookRequest } from "../../../test/testBook";
import { useOrnamentStore } from "../../../stores/ornamentStore";
import { useStyleStore } from "../../../stores/styleStore";
import { type DocxBuildRequest, type DocxPackAnswer, docxParts, handleDocxPackRequest, withMirrorMargins } from "../../../workers/docxPackProtocol";
import { setExportIo } from "../exportIo";
import { parseHtmlBody } from "../xhtml";
import { htmlToDocxParagraphs } from "./body";
import { htmlBytes, htmlFromBytes } from "./html";
import { type DocxWorker, onThisThread } from "./pack";
import { downloadDocx, generateDocx } from "./writer";

type BuildWorker = DocxWorker<DocxBuildRequest>;

/** A worker stand-in as a real worker sees it: the request cloned, and no page APIs while it works. */
function threadLikeWorker(): BuildWorker & { requests: number } {
  const worker: BuildWorker & { requests: number } = {
    onmessage: null,
    onerror: null,
    requests: 0,
    postMessage(request) {
      worker.requests++;
      const copy = structuredClone(request);
      for (const name of ["window", "document", "DOMParser", "Image", "Node"]) vi.stubGlobal(name, undefined);
      void handleDocxPackRequest(copy, (answer) => {
        vi.unstubAllGlobals();
        worker.onmessage?.({ data: structuredClone(answer) } as MessageEvent<DocxPackAnswer>);
      });
    },
    terminate() {},
  };
  return worker;
}

/** Every part of the package by its path; the document's creation times left out. */
async function partsOf(blob: Blob): Promise<Record<string, string>> {
  const zip = await JSZip.loadAsync(await blob.arrayBuffer());
  const out: Record<string, string> = {};
  for (const file of Object.values(zip.files).filter((f) => !f.dir)) {
    const text = await file.async("string");
    out[file.name] = text.replace(/(<dcterms:(?:created|modified)[^>]*>)[^<]*/g, "$1");
  }
  return out;
}

beforeEach(() => {
  useOrnamentStore.setState({ customOrnaments: [IMAGE_ORNAMENT] });
  setExportIo({ projectPath: () => "/project", readBinaryFile: async () => PNG_BYTES, fileExists: async () => false });
});
afterEach(() => {
  setExportIo();
  useStyleStore.getState().clearTargetOverrides("chapter_title");
});

describe("building the DOCX document in its worker", () => {
  it.each([
    ["one section", {}],
    ["facing pages", { facingPages: true, trimSize: "6x9" }],
  ])("gives the same document parts as on the page (%s)", async (_, overrides) => {
    useStyleStore.getState().setOverride("chapter_title", "ornamentation", "ornamentAbove", IMAGE_ORNAMENT.id);
    const worker = threadLikeWorker();
    const inWorker = await partsOf(await generateDocx(testBookRequest(overrides), () => worker));
    const onPage = await partsOf(await generateDocx(testBookRequest(overrides), onThisThread));
    expect(worker.requests).toBe(1);
    expect(Object.keys(inWorker)).toContain("word/document.xml");
    expect(Object.keys(inWorker).some((path) => path.startsWith("word/media/"))).toBe(true);
    expect(inWorker["word/document.xml"]).toMatch(/<w:framePr w:dropCap="drop"/);
    expect(inWorker).toEqual(onPage);
  });

  it.each([
    ["facing pages", true, 1],
    ["single pages", false, 0],
  ])("mirrors the margins with %s", async (_, facingPages, count) => {
    const parts = await partsOf(await generateDocx(testBookRequest({ facingPages }), onThisThread));
    const settings = parts["word/settings.xml"]!;
    expect(settings.match(/<w:mirrorMargins\/>/g)?.length ?? 0).toBe(count);
    // In the order Word reads: after the background shape, before the tab stop.
    if (count) expect(settings).toMatch(/<w:displayBackgroundShape\/><w:mirrorMargins\/><w:defaultTabStop /);
    expect(parts["word/document.xml"]).toContain(facingPages ? 'w:gutter="360"' : 'w:gutter="0"');
  });

  it("keeps a justified line before a soft line break unstretched", async () => {
    const parts = await partsOf(await generateDocx(testBookRequest({}), onThisThread));
    expect(parts["word/settings.xml"]).toMatch(/<w:compat>.*<w:doNotExpandShiftReturn\/>.*<\/w:compat>/s);
  });

  it.each([
    ['<w:settings x="1"><w:zoom w:percent="100"/><w:compat><w:a/></w:compat></w:settings>', '<w:settings x="1"><w:zoom w:percent="100"/><w:mirrorMargins/><w:compat><w:a/></w:compat></w:settings>'],
    ["<w:settings></w:settings>", "<w:settings><w:mirrorMargins/></w:settings>"],
    ["<w:settings><w:mirrorMargins/></w:settings>", "<w:settings><w:mirrorMargins/></w:settings>"],
  ])("places mirrored margins in %s", (settings, expected) => {
    expect(withMirrorMargins(settings)).toBe(expected);
  });

  it("reads the content's plain copy as the page's DOM", () => {
    const html =
      '  bare text <!-- a note --><p>  \u201c<em>Come</em> in,\u201d <span data-font-family="Georgia">she</span> said.<br>Twice.</p>' +
      '<div class="scene-header"><p class="scene-header-title">Dawn</p><div><p class="scene-header-date">May</p></div></div>' +
      "<blockquote><p>Gold.</p><!-- x --><p>Silver.</p><p>\u2014 Someone</p></blockquote><ul><li>One &amp; <b>two</b></li></ul>" +
      '<hr><p style="text-align: center">Centred &lt;here&gt;</p><h3>Small</h3><section><p>Inner</p></section><figure>Odd</figure>';
    const body = { font: "Georgia", size: 24, lineSpacing: 360, firstLineIndent: 360, justify: true };
    const options = { fpStyle: { dropCapEnabled: true, dropCapLines: 3, textTransformType: "smallCaps", indentSuppression: true } };
    const xml = (paragraphs: ReturnType<typeof htmlToDocxParagraphs>) => {
      const parts = new Map(docxParts(new Document({ sections: [{ children: paragraphs }] })));
      return parts.get("word/document.xml");
    };
    const fromDom = xml(htmlToDocxParagraphs(html, body, options));
    const fromCopy = xml(htmlToDocxParagraphs(htmlFromBytes(htmlBytes(parseHtmlBody(html))), body, options));
    expect(fromDom).toContain("Twice.");
    expect(fromCopy).toEqual(fromDom);
  });

  it("makes the document on the page when the worker's script does not load before it is asked", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const posted = vi.fn();
    const unloaded: BuildWorker = { onmessage: null, onerror: null, postMessage: posted, terminate() {} };
    queueMicrotask(() => unloaded.onerror?.(new Event("error")));
    const parts = await partsOf(await generateDocx(testBookRequest(), () => unloaded));
    expect(posted).not.toHaveBeenCalled();
    expect(parts["word/document.xml"]).toContain("Later that night the fog rolled in.");
  });

  it("fails with a clear message and writes no file when the worker cannot make the document", async () => {
    const written = vi.fn(async () => {});
    setExportIo({ saveDialog: async () => "/out/The-Long-Road.docx", writeAbsoluteBinary: written });
    const failing: BuildWorker = {
      onmessage: null,
      onerror: null,
      postMessage(request) {
        queueMicrotask(() => failing.onmessage?.({ data: { id: request.id, type: "error", message: "out of memory" } } as MessageEvent<DocxPackAnswer>));
      },
      terminate() {},
    };
    await expect(downloadDocx(testBookRequest(), () => failing)).rejects.toThrow("The Word document could not be made: out of memory");
    expect(written).not.toHaveBeenCalled();
  });
});
