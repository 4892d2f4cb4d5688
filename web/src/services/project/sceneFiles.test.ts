import { describe, expect, it, vi } from "vitest";
import { parse as parseYaml, stringify as stringifyYaml } from "yaml";

import { countWordsInHtml, normalizeSectionHtml, stripInlineStyles } from "./htmlText";
import type { BodyCodec, ChapterRecord, SceneRecord } from "./manuscript";
import {
  fileToScene,
  fileToSection,
  getSectionLabel,
  parseChapterFile,
  parseChapterMeta,
  readChapterFile,
  readFlatHeader,
  sceneHeader,
  serializeChapterMeta,
  serializeSceneFile,
  serializeSectionFile,
  utf8Length,
} from "./sceneFiles";

// Bodies pass through unchanged so the tests see the framing and the header.
const identity: BodyCodec = { htmlToMarkdown: (h) => (h === "<p></p>" ? "" : h), markdownToHtml: (m) => m };

const T = "2026-01-02T03:04:05.006Z";

function scene(over: Partial<SceneRecord> = {}): SceneRecord {
  return {
    id: "s1", chapterId: "c1", title: "One", content: "a b", order: 0, synopsis: "", status: "", pov: null,
    locationId: null, timelineDate: null, timelineLabel: null, characters: [], purpose: [], timelineType: null,
    chapterSubtitle: null, headerVisibility: null, headerOrder: null, tensionLevel: null, narrativeBeats: [],
    continuityFlags: [], continuityFacts: [], inferredLocation: null, inferredDate: null,
    inferredTimelinePosition: null, lastAnalyzedAt: null, lastAnalyzedContentHash: null, lastCursorPos: null,
    wordCount: 0, createdAt: T, modifiedAt: T, _filename: null, ...over,
  };
}

describe("parseChapterFile", () => {
  it.each([
    ["LF framing", "---\nid: x\n---\n\nbody\n", { id: "x" }, "body"],
    ["CRLF framing", "---\r\nid: x\r\n---\r\n\r\nbody\r\n", { id: "x" }, "body"],
    ["empty header", "---\n---\n\nbody", {}, "body"],
    ["no framing", "  just text \n", {}, "just text"],
    ["unclosed header", "---\nid: x\nbody", {}, "---\nid: x\nbody"],
  ])("%s", (_name, text, frontmatter, content) => {
    expect(parseChapterFile(text)).toStrictEqual({ frontmatter, content });
  });

  it("keeps the body when the header is not YAML", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(parseChapterFile("---\nid: [\n---\n\nstill here\n")).toStrictEqual({ frontmatter: {}, content: "still here" });
    expect(error.mock.calls[0]?.[0]).toBe("Failed to parse YAML frontmatter:");
    error.mockRestore();
  });
});

describe("the size of a scene file", () => {
  const MB = 1024 * 1024;
  const file = (body: string) => `---\nid: s1\ntitle: Long\n---\n\n${body}\n`;

  it.each([
    ["ASCII", "a", 1],
    ["two-byte letters", "é", 2],
    ["three-byte signs", "€", 3],
    ["four-byte symbols", "𝄞", 4],
  ])("counts %s by their bytes in UTF-8", (_name, char, bytes) => {
    expect(utf8Length(char.repeat(1000))).toBe(bytes * 1000);
    expect(utf8Length(char.repeat(1000))).toBe(new TextEncoder().encode(char.repeat(1000)).length);
  });

  it.each([
    ["a 5 MB scene opens", "Dark came. ".repeat((5 * MB) / 11), null],
    ["a scene of 17.5 million characters, 52.5 MB in UTF-8, does not", "€".repeat(17_500_000), "it is too large: 50.1 MB, larger than the 50.0 MB"],
    ["a 55 MB scene does not", "Dark came. ".repeat(5_250_000), "it is too large: 55.1 MB, larger than the 50.0 MB a scene or section may have. To edit its text, split a copy of the file"],
  ])("%s", (_name, body, refusal) => {
    if (refusal === null) expect(readChapterFile(file(body)).content.length).toBe(body.trim().length);
    else expect(() => readChapterFile(file(body))).toThrow(refusal);
  });
});

describe("scene files", () => {
  it("writes an empty scene with an empty body", () => {
    const text = serializeSceneFile(scene({ content: "<p></p>" }), identity);
    expect(text.endsWith("---\n\n\n")).toBe(true);
    expect(text.startsWith("---\nid: s1\ntitle: One\nstatus: draft\nwordCount: 0\n")).toBe(true);
  });

  it("writes keys only under their rules and reads zeros back", () => {
    const s = scene({ tensionLevel: 0, lastCursorPos: 0, synopsis: "", pov: "", characters: ["c"], title: "" });
    const header = parseChapterFile(serializeSceneFile(s, identity)).frontmatter;
    expect(Object.keys(header)).toStrictEqual(["id", "title", "status", "characters", "tensionLevel", "lastCursorPos", "wordCount", "created", "modified"]);
    const back = fileToScene(parseChapterFile(serializeSceneFile(s, identity)), "001--untitled.md", "c1", 0, identity);
    expect(back).toMatchObject({ tensionLevel: 0, lastCursorPos: 0, title: "", characters: ["c"], createdAt: T, _filename: "001--untitled.md" });
  });

  it("round-trips values that look like other YAML types as strings", () => {
    const s = scene({ title: "yes", synopsis: "1: two # three", timelineDate: "2020-01-01", pov: "null" });
    const back = fileToScene(parseChapterFile(serializeSceneFile(s, identity)), "f", "c1", 0, identity);
    expect(back).toMatchObject({ title: "yes", synopsis: "1: two # three", timelineDate: "2020-01-01", pov: "null" });
  });

  it("counts words when the stored count is 0 and defaults wrong kinds", () => {
    const parsed = parseChapterFile("---\nid: s\nwordCount: 0\ncharacters: nope\nlastCursorPos: x\n---\n\none two three\n");
    expect(fileToScene(parsed, "f", null, 3, identity)).toMatchObject({
      wordCount: 3, characters: [], lastCursorPos: null, status: "draft", chapterId: null, order: 3,
    });
  });
});

describe("section files", () => {
  it("takes the category from the folder and counts words", () => {
    const text = serializeSectionFile(
      { id: "x", type: "dedication", category: "front", content: "For you", wordCount: 0, order: 0, createdAt: T, modifiedAt: T, _filename: null },
      identity,
    );
    expect(parseChapterFile(text).frontmatter).toStrictEqual({ id: "x", type: "dedication", category: "front", wordCount: 0, created: T, modified: T });
    expect(fileToSection(parseChapterFile(text), "001--dedication.md", "back", 2, identity)).toMatchObject({ category: "back", wordCount: 2, order: 2 });
  });

  it.each([
    ["about-author", "About the Author"],
    ["authors-note", "Author's Note"],
    ["back-cover", "Back Cover"],
    ["toString", "ToString"],
  ])("getSectionLabel(%s) = %s", (type, label) => expect(getSectionLabel(type)).toBe(label));
});

describe("chapter meta", () => {
  it("reads the legacy tensionCurve and writes only tensionPlot", () => {
    const meta = parseChapterMeta("id: c\ntitle: One\ntensionCurve: [1, 2]\n");
    expect(meta.tensionPlot).toStrictEqual([1, 2]);
    const text = serializeChapterMeta(meta as ChapterRecord);
    expect(text).toContain("tensionPlot");
    expect(text).not.toContain("tensionCurve");
    expect(text.endsWith("\n")).toBe(false);
  });

  it.each([
    ["chapter", false],
    ["prologue", true],
  ])("chapterType %s written: %s", (chapterType, written) => {
    const meta = { ...parseChapterMeta("id: c"), chapterType };
    expect(serializeChapterMeta(meta).includes("chapterType")).toBe(written);
  });

  it("fails on invalid YAML and defaults wrong kinds", () => {
    expect(() => parseChapterMeta("id: [")).toThrow();
    expect(parseChapterMeta("id: c\ntitle: null\ncharacterTracking: [1]\nstyleConsistency: 0")).toMatchObject({
      title: "", characterTracking: {}, status: "draft", chapterType: "chapter", styleConsistency: 0,
    });
    expect(serializeChapterMeta({ ...parseChapterMeta("id: c"), styleConsistency: 0 })).toContain("styleConsistency: 0");
  });
});

describe("html helpers", () => {
  it.each([
    ["<p>one</p><p>two&nbsp;three</p>", 2],
    ["<p></p>", 0],
    // Inline tags lie inside words; blocks and line breaks separate them, as in the editor.
    ["a<b>b</b>c", 1],
    ["<p>no<em>body</em> came</p><p>x<br>y</p>", 4],
    ["<p>one\n two &amp; three&#160;four</p>", 4],
  ])("countWordsInHtml(%j) = %i", (html, n) => expect(countWordsInHtml(html)).toBe(n));

  it("strips styles and normalizes sections", () => {
    expect(stripInlineStyles(`<p STYLE="a:b" class="x">t</p><span style='c'>u</span>`)).toBe('<p class="x">t</p><span>u</span>');
    expect(normalizeSectionHtml('<blockquote><h2 class="c">T</h2></blockquote>')).toBe('<p class="c">T</p>');
  });
});

describe("the direct header reader", () => {
  // Headers it reads itself: the result is the YAML library's, to the type.
  it.each([
    ["the header of a new scene", `id: s1\ntitle: Scene 1\nstatus: draft\nwordCount: 250\ncreated: ${T}\nmodified: ${T}`],
    ["empty, quoted and doubled quotes", "title: ''\nsynopsis: 'It''s late'\npov: \"x: y\"\nlocationId: 'a # b'"],
    ["unset values", "pov:\nlocationId: ~\ntimelineDate: null\ntimelineLabel: Null"],
    ["plain integers", "lastCursorPos: 0\nwordCount: 123456789012345"],
    ["strings that start like numbers or dates", "title: 12abc\nsynopsis: 2026-12-17\npov: 1_000\nlocationId: 3 a.m."],
    ["brackets, colons and hashes inside", "title: one [draft] {two}\nsynopsis: a:b, c#d\npov: x-ray - y"],
    ["letters beyond ASCII", "title: Café “quoted” — ok\nsynopsis: 🌊 the sea\npov: Zoë"],
    ["line ends of Windows and blank lines", "id: a\r\n\r\ntitle: b\r\n"],
  ])("%s", (_name, text) => {
    const direct = readFlatHeader(text);
    expect(direct).not.toBeNull();
    expect(direct).toStrictEqual(parseYaml(text));
  });

  // Headers it leaves to the library.
  it.each([
    ["booleans", "title: true"],
    ["other numbers", "a: 1.5\nb: 007"],
    ["signed numbers", "a: -3"],
    ["special floats", "a: .inf"],
    ["hex and octal", "a: 0x1F\nb: 0o17"],
    ["very long integers", "a: 1234567890123456"],
    ["lists", "characters:\n  - Ann\n  - Ben"],
    ["folded long strings", "synopsis: a long line\n  that goes on"],
    ["block strings", "synopsis: |\n  block"],
    ["comments", "# note\nid: a"],
    ["trailing comments", "id: a # note"],
    ["flow collections", "tags: [a, b]"],
    ["an unterminated quote", "title: 'open"],
    ["escapes", 'title: "line\\none"'],
    ["a second colon", "title: a: b"],
    ["a repeated key", "id: a\nid: b"],
    ["special keys", "__proto__: x"],
    ["keys the library reads as other values", "true: x"],
    ["tabs", "title:\tx"],
    ["trailing spaces", "title: x "],
    ["keys with spaces", "scene title: x"],
    ["indented keys", "  id: a"],
    ["anchors and tags", "a: &x 1\nb: !!str 2"],
    ["empty text", "  "],
  ])("%s", (_name, text) => {
    expect(readFlatHeader(text)).toBeNull();
  });

  it("reads what the program writes as the YAML library does", () => {
    const titles = ["One", "", "It's", "a: b", "#1", "- dash", "true", "12", "1.5", "Café “quoted”", "x".repeat(120), "tab\there", "line\nbreak", "[draft]"];
    let direct = 0;
    for (const [i, title] of titles.entries()) {
      const s = scene({ id: `s${i}`, title, pov: i % 2 ? "Ann" : null, characters: i % 3 ? [] : ["Ann"], lastCursorPos: i % 4 ? i * 7 : null, wordCount: i * 100 });
      const header = stringifyYaml(sceneHeader(s)).trim();
      const file = serializeSceneFile(s, identity);
      expect(parseChapterFile(file).frontmatter).toStrictEqual(parseYaml(header));
      if (readFlatHeader(header)) direct += 1;
      const meta = serializeChapterMeta({ ...parseChapterMeta("id: c"), id: `c${i}`, title, createdAt: T, modifiedAt: T });
      const flat = readFlatHeader(meta);
      if (flat) expect(flat).toStrictEqual(parseYaml(meta));
    }
    // The common headers take the direct way.
    expect(direct).toBeGreaterThan(titles.length / 2);
  });
});
