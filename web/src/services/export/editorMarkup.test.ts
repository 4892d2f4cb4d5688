// The editor's comment markers stay in the editor: no export carries them.
import JSZip from "jszip";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { currentExportContent } from "../../stores/bookExport";
import { createChapterRecord, createSceneRecord } from "../project/manuscript";
import { createSection } from "../project/sceneFiles";
import { testBookRequest } from "../../test/testBook";
import { generateEpub } from "./epub";
import { generateDocx } from "./docx/writer";
import { setExportIo } from "./exportIo";
import { withoutEditorMarkup } from "./exportContent";

beforeEach(() => {
  useOrnamentStore.setState({ customOrnaments: [] });
  setExportIo({ projectPath: () => "/project", readBinaryFile: async () => new Uint8Array(), fileExists: async () => false });
});
afterEach(() => setExportIo());

const marked = '<p>Snow <span class="comment-highlight" data-comment-id="c1">fell <em>softly</em><span class="comment-highlight" data-comment-id="c2"> here</span></span>.</p>';

describe("comment markers in exports", () => {
  it.each([
    [marked, "<p>Snow fell <em>softly</em> here.</p>"],
    ["<p>No comments &amp; more</p>", "<p>No comments &amp; more</p>"],
    ['<p><span class="ornament-inline" data-ornament-id="x"></span></p>', '<p><span class="ornament-inline" data-ornament-id="x"></span></p>'],
  ])("%s exports as %s", (html, clean) => expect(withoutEditorMarkup(html)).toBe(clean));

  it("leave the chapters and sections of the export content, and so the EPUB and the DOCX", async () => {
    const front = { ...createSection("dedication", "front"), id: "f1", content: marked };
    useEditorStore.setState({
      chapters: [createChapterRecord({ id: "c", title: "One" })],
      scenes: [createSceneRecord({ id: "s", chapterId: "c", order: 0, content: marked })],
      parts: [],
      frontMatter: [front],
      backMatter: [],
    });
    const content = currentExportContent();
    expect(content.chapters[0]!.content).toBe("<p>Snow fell <em>softly</em> here.</p>");
    expect(content.frontMatter[0]!.content).toBe("<p>Snow fell <em>softly</em> here.</p>");

    const request = testBookRequest({ parts: [], chapters: content.chapters.map((c) => ({ ...c, partId: null })), frontMatter: content.frontMatter, backMatter: [] });
    for (const blob of [await generateEpub(request), await generateDocx(request)]) {
      const zip = await JSZip.loadAsync(await blob.arrayBuffer());
      const texts = await Promise.all(Object.values(zip.files).filter((f) => !f.dir).map((f) => f.async("string")));
      const all = texts.join("\n");
      expect(all).toContain("softly");
      expect(all).not.toMatch(/data-comment-id|comment-highlight/);
    }
  });
});
