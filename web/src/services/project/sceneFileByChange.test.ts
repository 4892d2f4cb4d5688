// @vitest-environment jsdom
// A long scene's file written again from the pieces kept at its last write: each text must be
// the one the whole conversion makes, and what goes to the program only what changed.
import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import { createEditorExtensions } from "../../components/editor/editorExtensions";
import * as snapshot from "../../components/editor/documentSnapshot";
import * as markdownModule from "./markdown";
import * as pictures from "./pictureAddresses";
import * as splice from "../../utils/textSplice";
import { KEPT_TEXT_GONE, PIECE_CHARS } from "../../platform/bridge";
import { recordingHost } from "../../test/recordingHost";
import { writeTextFilesThen } from "../../platform/fs";
import { serializeSceneFile } from "./sceneFiles";
import type { BodyCodec, SceneRecord } from "./manuscript";

const PROJECT = "/books/Gulls";
const codec = pictures.pictureCodec(markdownModule.markdownCodec, PROJECT);
// The whole path: every block found in the text, every group converted and joined afresh.
const wholeCodec: BodyCodec = {
  htmlToMarkdown: (html) => (!html || html === "<p></p>" ? "" : markdownModule.htmlToMarkdownAfresh(pictures.portablePicturesAfresh(html, PROJECT))),
  markdownToHtml: markdownModule.markdownToHtml,
};

const T = "2026-01-02T03:04:05.006Z";
const record = (over: Partial<SceneRecord>): SceneRecord => ({
  id: "s1", chapterId: "c1", title: "Gulls", content: "", order: 0, synopsis: "", status: "", pov: null,
  locationId: null, timelineDate: null, timelineLabel: null, characters: [], purpose: [], timelineType: null,
  chapterSubtitle: null, headerVisibility: null, headerOrder: null, tensionLevel: null, narrativeBeats: [],
  continuityFlags: [], continuityFacts: [], inferredLocation: null, inferredDate: null,
  inferredTimelinePosition: null, lastAnalyzedAt: null, lastAnalyzedContentHash: null, lastCursorPos: null,
  wordCount: 0, createdAt: T, modifiedAt: T, _filename: "001--gulls.md", ...over,
});

// Paragraphs whose Markdown escapes hang on where they stand (a start that reads as a heading,
// a list item or a quote), among headings, a quote, a list and a picture of the project.
function long(paragraphs: number, word: string): string {
  const starts = ["# not a heading", "1. not an item", "- not a bullet", "> not a quote", "+ plus", "Plain"];
  const out: string[] = [];
  for (let i = 0; i < paragraphs; i++) {
    if (i % 97 === 0) out.push(`<h2>Part ${i}</h2>`);
    if (i % 211 === 5) out.push(`<blockquote><p>Quoted ${i}</p></blockquote><ul><li><p>item ${i}</p></li></ul>`);
    if (i === 300) out.push(`<p><img src="asset://localhost${PROJECT}/assets/images/map.png"></p>`);
    out.push(`<p>${starts[i % starts.length]} ${word} ${i}, <em>“late again”</em> — said Ada, and the boats came in under a sky that would not clear before the evening tide. 😀</p>`);
  }
  return out.join("");
}

let editors: Editor[] = [];
afterEach(() => {
  editors.forEach((e) => e.destroy());
  editors = [];
});
function make(content: string): Editor {
  const ed = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"), content });
  editors.push(ed);
  return ed;
}

// The program's side of the kept texts: a change applied to the text it names, each file's text as written.
function keepingHost() {
  const kept = new Map<string, { id: number; text: string }>();
  const disk = new Map<string, string>();
  const resolve = (value: unknown): string => {
    if (typeof value === "string") return value;
    const spec = (value as { $long: { slot: string; as: number; of?: number; changes?: splice.Splice[]; text?: string; length?: number } }).$long;
    let text: string;
    if (spec.of !== undefined) {
      const base = kept.get(spec.slot);
      if (base?.id !== spec.of) throw `${KEPT_TEXT_GONE} (\`contents\`)`;
      text = splice.applySplices(base.text, spec.changes!);
      expect(text.length).toBe(spec.length);
    } else text = spec.text!;
    kept.set(spec.slot, { id: spec.as, text });
    return text;
  };
  const { host, posted } = recordingHost((call) => {
    const args = call.args as { path: string; contents: unknown; before?: { path: string; contents: unknown }[] };
    for (const f of [...(args.before ?? []), args]) disk.set(f.path, resolve(f.contents));
    return null;
  });
  return { host, disk, posted: () => posted.reduce((n, m) => n + m.length, 0) };
}

type Step = [name: string, edit: (ed: Editor, scene: SceneRecord) => Partial<SceneRecord> | void, small: boolean];
const blockStart = (ed: Editor, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += ed.state.doc.child(i).nodeSize;
  return pos + 1;
};

const STEPS: Step[] = [
  ["a letter typed in the middle", (ed) => void ed.commands.insertContentAt(blockStart(ed, 700) + 3, "q"), true],
  ["Enter in a block", (ed) => void ed.chain().setTextSelection(blockStart(ed, 710) + 6).splitBlock().run(), true],
  ["a heading's mark typed at a paragraph's start", (ed) => void ed.commands.insertContentAt(blockStart(ed, 720), "# "), true],
  ["an item's number typed at a paragraph's start", (ed) => void ed.commands.insertContentAt(blockStart(ed, 730), "2. "), true],
  ["a quote's mark and a dash typed", (ed) => void ed.chain().insertContentAt(blockStart(ed, 740), "> ").insertContentAt(blockStart(ed, 760), "- ").run(), true],
  ["a paste across blocks", (ed) => void ed.chain().setTextSelection({ from: blockStart(ed, 800) + 4, to: blockStart(ed, 806) + 2 }).insertContent("<p>pasted one</p><h3># two</h3><p>1. three</p>").run(), true],
  ["a header field changed", (_ed, s) => ({ title: `${s.title} again`, status: "draft", modifiedAt: "2027-01-01T00:00:00.000Z" }), true],
  ["a header field and a letter far in", (ed, s) => (ed.commands.insertContentAt(blockStart(ed, 1200) + 2, "z"), { synopsis: `${s.synopsis}!` }), true],
  ["the edit taken back", (ed) => void ed.commands.undo(), true],
  ["and made again", (ed) => void ed.commands.redo(), true],
  ["a letter in the first and the last block", (ed) => void ed.chain().insertContentAt(2, "a").insertContentAt(ed.state.doc.content.size - 2, "b").run(), true],
  ["many blocks deleted", (ed) => void ed.commands.deleteRange({ from: blockStart(ed, 100), to: blockStart(ed, 350) }), false],
  ["a letter after the deletion", (ed) => void ed.commands.insertContentAt(blockStart(ed, 150) + 3, "q"), true],
  ["the deletion taken back", (ed) => void ed.chain().undo().undo().run(), false],
  // Past a quarter of the text changed, the Markdown is joined whole again.
  ["a long paste", (ed) => void ed.commands.insertContentAt(blockStart(ed, 1000), long(900, "Pasted")), false],
  ["a letter after the long paste", (ed) => void ed.commands.insertContentAt(blockStart(ed, 1500) + 3, "q"), true],
  ["nothing changed", () => {}, true],
];

describe("a long scene's file written by change", () => {
  it("is at each save the file the whole conversion writes, and sends and compares only what changed", { timeout: 120_000 }, async () => {
    const program = keepingHost();
    window.hostkit = program.host;
    const ed = make(long(2200, "Gulls"));
    const other = make(long(2000, "Terns"));
    let scene = record({});
    let otherScene = record({ id: "s2", title: "Terns", _filename: "002--terns.md" });
    const path = `${PROJECT}/content/body/c1/${scene._filename}`;
    const otherPath = `${PROJECT}/content/body/c1/${otherScene._filename}`;
    const save = async (s: SceneRecord, at: string, o?: SceneRecord) => {
      const files = [{ path: at, contents: serializeSceneFile(s, codec) }];
      if (o) files.push({ path: otherPath, contents: serializeSceneFile(o, codec) });
      await writeTextFilesThen(files, { path: `${PROJECT}/project.json`, contents: "{}" });
      for (const [i, f] of files.entries()) expect(program.disk.get(f.path), `file ${i}`).toBe(serializeSceneFile(i === 0 ? s : o!, wholeCodec));
    };
    const read = (e: Editor, s: SceneRecord): SceneRecord => {
      const { html, wordCount } = snapshot.readDocument(e.state.doc, e.schema);
      return { ...s, content: html, wordCount };
    };
    scene = read(ed, scene);
    otherScene = read(other, otherScene);
    await save(scene, path, otherScene);
    expect(program.disk.get(path)!.length).toBeGreaterThan(PIECE_CHARS);

    for (const [i, [name, edit, small]] of STEPS.entries()) {
      const fields = edit(ed, scene) ?? {};
      const counts = { blocks: snapshot.blocksRead, groups: markdownModule.groupsConverted, searched: pictures.blocksSearched, compared: splice.charsCompared, posted: program.posted() };
      scene = read(ed, { ...scene, ...fields });
      const before = program.disk.get(path)!;
      // Every other save writes the other long scene too, which the kept pieces must not mix in.
      const typedOther = i % 2 === 0;
      if (typedOther) {
        other.commands.insertContentAt(blockStart(other, 40 + i) + 2, "t");
        otherScene = read(other, otherScene);
      }
      await save(scene, path, typedOther ? otherScene : undefined);
      const file = program.disk.get(path)!;
      expect(splice.applySplices(before, splice.knownSplices(before, file) ?? []), name).toBe(file);
      if (!small) continue;
      const scenes = typedOther ? 2 : 1;
      expect(snapshot.blocksRead - counts.blocks, name).toBeLessThanOrEqual(12 * scenes);
      expect(markdownModule.groupsConverted - counts.groups, name).toBeLessThanOrEqual(3 * scenes);
      expect(pictures.blocksSearched - counts.searched, name).toBeLessThanOrEqual(12 * scenes);
      // The texts are never compared whole: only the short headers and what the splices carry.
      expect(splice.charsCompared - counts.compared, name).toBeLessThan(20_000);
      expect(file.length, name).toBeGreaterThan(PIECE_CHARS);
      expect(program.posted() - counts.posted, name).toBeLessThan(6_000 * scenes);
    }
  });
});
