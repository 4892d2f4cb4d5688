// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import Document from "@tiptap/extension-document";
import Paragraph from "@tiptap/extension-paragraph";
import Text from "@tiptap/extension-text";
import type { Transaction } from "@tiptap/pm/state";
import { Decoration } from "@tiptap/pm/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../stores/editorStore";
import { type MatchUnit, useFindReplaceStore } from "../stores/findReplaceStore";
import { parseSearchTerm, PatternCache } from "../services/search/searchPattern";
import { docMatches, replaceMatchesInTr } from "../services/search/editorSearch";
import { buildSearchDecorations, localActiveMatch, SearchHighlight, searchHighlightKey } from "./SearchHighlight";
import { activeMatchStarts } from "./searchHighlightKey";
import { topLevelReads } from "../test/blockReads";
import { startsOf } from "./blockStarts";

let editor: Editor | null = null;
const initial = useFindReplaceStore.getState();

beforeEach(() => {
  useFindReplaceStore.setState(initial, true);
  useEditorStore.setState({ activeSceneId: "s1", activeSectionId: null });
});
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function marks(content: string, state: Partial<ReturnType<typeof useFindReplaceStore.getState>>): [string, string][] {
  editor = new Editor({ element: document.createElement("div"), extensions: [StarterKit, SearchHighlight], content });
  useFindReplaceStore.setState({ isOpen: true, ...state });
  editor.view.dispatch(editor.state.tr.setMeta(searchHighlightKey, true));
  const set = searchHighlightKey.getState(editor.state)!;
  return set.find().map((d) => {
    const cls = (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class;
    return [editor!.state.doc.textBetween(d.from, d.to), cls];
  });
}

const unit = (contentId: string, count: number): MatchUnit => ({
  contentId,
  contentType: "scene",
  chapterId: null,
  category: null,
  count,
  contentCount: count,
  metadataCount: 0,
});

describe("search highlight", () => {
  it.each([
    ["an operator prefix is taken off", "<p>The lamp, the Lamp.</p>", { searchTerm: "scene:lamp" }, ["lamp", "Lamp"]],
    ["whole word skips longer words", "<p>cat concatenate cat</p>", { searchTerm: "cat", wholeWord: true }, ["cat", "cat"]],
    ["a match never crosses text nodes", "<p>lan<strong>tern</strong> lantern</p>", { searchTerm: "lantern" }, ["lantern"]],
    ["case", "<p>Lamp lamp</p>", { searchTerm: "Lamp", caseSensitive: true }, ["Lamp"]],
    ["closed panel marks nothing", "<p>lamp</p>", { searchTerm: "lamp", isOpen: false }, []],
    ["a pattern error marks nothing", "<p>lamp</p>", { searchTerm: "(", useRegex: true, regexError: "bad" }, []],
  ])("%s", (_name, content, state, expected) => {
    expect(marks(content, state).map(([t]) => t)).toEqual(expected);
  });

  it("gives the active match its own class when it lies in the open scene", () => {
    const units = [unit("s0", 2), unit("s1", 3)];
    const got = marks("<p>a b a a</p>", { searchTerm: "a", activeMatchIndex: 4, matchesPerContent: units });
    expect(got.map(([, c]) => c)).toEqual(["search-match", "search-match-active", "search-match"]);
  });

  it("rebuilds only on edits and on request, not on caret moves", () => {
    marks("<p>lamp</p>", { searchTerm: "lamp" });
    useFindReplaceStore.setState({ searchTerm: "nothing" });
    editor!.commands.setTextSelection(2);
    expect(searchHighlightKey.getState(editor!.state)!.find()).toHaveLength(1);
    editor!.view.dispatch(editor!.state.tr.setMeta(searchHighlightKey, true));
    expect(searchHighlightKey.getState(editor!.state)!.find()).toHaveLength(0);
  });

  it.each([
    [1, "s0", 1],
    [2, "s0", 2],
    [3, "s1", 1],
    [2, "s1", -1],
    [4, "s1", -1],
    [5, "s1", -1],
    [-1, "s1", -1],
  ])("global match %i with %s open is local match %i", (index, open, local) => {
    expect(localActiveMatch(index, [unit("s0", 2), unit("s1", 1), unit("s2", 1)], open)).toBe(local);
  });
});

describe("closing the find panel", () => {
  it("takes the marks away at the next step, even a caret move", () => {
    expect(marks("<p>lamp and lamp</p>", { searchTerm: "lamp" })).toHaveLength(2);
    useFindReplaceStore.getState().close();
    editor!.commands.setTextSelection(3);
    expect(searchHighlightKey.getState(editor!.state)!.find()).toHaveLength(0);
  });
});

describe("the find's marks after an edit", () => {
  // Twelve paragraphs, each with two matches of "lamp" (the first also in bold in the sixth).
  const CONTENT = Array.from({ length: 12 }, (_, i) => (i === 5 ? `<p>the <strong>lamp</strong> ${i} and a lamp</p>` : `<p>one lamp ${i}, a second lamp here</p>`)).join("");
  const start = (i: number) => {
    let pos = 0;
    for (let k = 0; k < i; k++) pos += editor!.state.doc.child(k).nodeSize;
    return pos;
  };
  const lampIn = (i: number) => start(i) + 1 + "one ".length;
  const lamp = () => new PatternCache().get(parseSearchTerm("lamp").term, useFindReplaceStore.getState())!;
  // [what, the edit: a transaction to dispatch, or done by the editor's own command]
  const EDITS: [string, () => Transaction | void][] = [
    ["a letter typed in a block", () => editor!.state.tr.insertText("q", start(4) + 3)],
    ["a match typed", () => editor!.state.tr.insertText(" lamp", start(4) + 3)],
    ["a match broken", () => editor!.state.tr.insertText("x", lampIn(4) + 2)],
    ["a match deleted", () => editor!.state.tr.delete(lampIn(4), lampIn(4) + 4)],
    ["a match broken in the first block", () => editor!.state.tr.delete(lampIn(0), lampIn(0) + 2)],
    ["a match typed in the last block", () => editor!.state.tr.insertText("lamp ", start(11) + 1)],
    ["a block split", () => editor!.state.tr.split(lampIn(7) + 2)],
    ["two blocks joined", () => editor!.state.tr.join(start(8))],
    ["a deletion across blocks", () => editor!.state.tr.delete(lampIn(2), lampIn(3) + 2)],
    ["bold over half a match", () => editor!.state.tr.addMark(lampIn(9), lampIn(9) + 2, editor!.schema.marks.bold!.create())],
    ["two far blocks changed", () => editor!.state.tr.insertText("lamp", start(1) + 1).insertText("x", start(10) + 2)],
    ["a paragraph inserted", () => editor!.state.tr.insert(start(6), editor!.schema.nodes.paragraph!.create(null, editor!.schema.text("a lamp")))],
    ["Enter in a match", () => void editor!.chain().setTextSelection(lampIn(3) + 2).splitBlock().run()],
    ["a paste of paragraphs across blocks", () => void (editor!.commands.setTextSelection({ from: lampIn(4) + 1, to: lampIn(5) + 1 }), editor!.view.pasteHTML("<p>x lamp</p><p>lamp y lamp</p>"))],
    ["a match replaced", () => editor!.state.tr.insertText("torch", lampIn(1), lampIn(1) + 4)],
    ["undo", () => void editor!.commands.undo()],
    ["redo", () => void editor!.commands.redo()],
    ["a third of the matches replaced at once", () => {
      const tr = editor!.state.tr;
      replaceMatchesInTr(tr, docMatches(editor!.state.doc, lamp()).filter((_, i) => i % 3 === 0), "lamps", false);
      return tr;
    }],
    ["every match replaced", () => {
      const tr = editor!.state.tr;
      replaceMatchesInTr(tr, docMatches(editor!.state.doc, lamp()), "LAMP lamp", false);
      return tr;
    }],
    ["undo of it", () => void editor!.commands.undo()],
  ];
  // The current match before, in and after the blocks edited, and none.
  it.each([0, 1, 9, 14, 23])("equal what a search of the whole document gives, current match %i", (active) => {
    if (typeof ClipboardEvent === "undefined") (globalThis as { ClipboardEvent?: unknown }).ClipboardEvent = class extends Event {};
    marks(CONTENT, { searchTerm: "lamp", activeMatchIndex: active, matchesPerContent: [unit("s1", 24)] });
    const re = lamp();
    const look = (set: ReturnType<typeof buildSearchDecorations>) =>
      set.find().map((d) => [d.from, d.to, (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class, (d.spec as { active?: boolean }).active ?? false]);
    for (const [what, edit] of EDITS) {
      const before = editor!.state.doc;
      const tr = edit();
      if (tr) editor!.view.dispatch(tr);
      expect(editor!.state.doc.eq(before), `${what} changed nothing`).toBe(false);
      const set = searchHighlightKey.getState(editor!.state)!;
      expect(look(set), what).toEqual(look(buildSearchDecorations(editor!.state.doc, re, active)));
      // The current match noted for the set is the one in it.
      expect(activeMatchStarts(set), what).toEqual(set.find(undefined, undefined, (spec: { active?: boolean }) => spec.active === true).map((d) => d.from));
    }
  });

  // [blocks, the current match: none, before the key, in its block, after it]
  it.each([
    [4500, 0],
    [4500, 1],
    [4500, 4000],
    [15000, 0],
    [15000, 1],
    [15000, 15001],
    [15000, 29000],
  ])("moves a long scene's marks at a key without mapping them or reading its blocks, %i blocks, current match %i", (blocks, active) => {
    const content = Array.from({ length: blocks }, (_, i) => `<p>one lamp ${i}, a second lamp here</p>`).join("");
    // The reads of the editor's own steps, counted without the find.
    const plain = new Editor({ element: document.createElement("div"), extensions: [Document, Paragraph, Text], content });
    editor = new Editor({ element: document.createElement("div"), extensions: [Document, Paragraph, Text, SearchHighlight], content });
    useFindReplaceStore.setState({ isOpen: true, searchTerm: "lamp", activeMatchIndex: active, matchesPerContent: [unit("s1", 2 * blocks)] });
    editor.view.dispatch(editor.state.tr.setMeta(searchHighlightKey, true));
    // Into "one" of the middle block, whose matches are the scene's middle two.
    const typed = startsOf(editor.state.doc)[blocks / 2]! + 3;
    const decoration = Decoration.prototype as unknown as { map: (...args: unknown[]) => unknown };
    const own = decoration.map;
    // A text typed at `at`, or the letter before it deleted.
    const key = (ed: Editor, text: string | null, at: number) => {
      const tr = text === null ? ed.state.tr.delete(at - 1, at) : ed.state.tr.insertText(text, at);
      // (The step's own selection, which ProseMirror resolves from the document's start.)
      void tr.selection;
      let mapped = 0;
      decoration.map = function (this: unknown, ...args: unknown[]) {
        mapped += 1;
        return own.apply(this, args);
      };
      try {
        const { reads, result } = topLevelReads([tr.before, tr.doc], () => ed.state.apply(tr));
        ed.view.updateState(result);
        return { reads, mapped };
      } finally {
        decoration.map = own;
      }
    };
    // The first key after the build notes what it found.
    key(editor, "q", typed);
    key(plain, "q", typed);
    let at = typed + 1;
    // (A match typed or broken before the current one moves the current one by as many matches.)
    for (const text of ["x", " lam", "p", null, "p"]) {
      const find = key(editor, text, at);
      expect(find.reads - key(plain, text, at).reads, String(text)).toBeLessThanOrEqual(5);
      expect(find.mapped, String(text)).toBe(0);
      at += text === null ? -1 : text.length;
    }
    plain.destroy();
    const look = (set: ReturnType<typeof buildSearchDecorations>) => set.find().map((d) => [d.from, d.to, (d.spec as { active?: boolean }).active ?? false]);
    expect(look(searchHighlightKey.getState(editor.state)!)).toEqual(look(buildSearchDecorations(editor.state.doc, lamp(), active)));
  });

  it("searches the block a key was typed into, not the whole document", () => {
    marks(CONTENT, { searchTerm: "lamp", activeMatchIndex: 1, matchesPerContent: [unit("s1", 24)] });
    // [what, the edit, whether the whole document is searched again, the current match before it]
    const steps: [string, () => Transaction, boolean, number?][] = [
      ["a letter typed", () => editor!.state.tr.insertText("q", start(4) + 3), false],
      ["a match typed", () => editor!.state.tr.insertText("lamp-", start(8) + 1), false],
      [
        "a letter typed after a throwaway state's step",
        () => {
          editor!.state.apply(editor!.state.tr.insertText("z", start(2) + 3));
          return editor!.state.tr.insertText("q", start(6) + 3);
        },
        false,
      ],
      // The current match's number falls in the block searched again.
      ["a match typed before the current one in its block", () => editor!.state.tr.insertText("lamp-", start(0) + 1), false],
      // The matches' numbers after it move: the current one is the match before it.
      ["a match typed before the current one", () => editor!.state.tr.insertText("lamp-", start(0) + 1), false, 9],
      ["a match broken before the current one", () => editor!.state.tr.delete(start(0) + 1, start(0) + 3), false, 9],
      // The current number falls in the block typed in: found again.
      ["two matches typed in the block before the current one's", () => editor!.state.tr.insertText("lamp-lamp-", start(2) + 1), true, 9],
    ];
    for (const [what, edit, whole, current] of steps) {
      if (current !== undefined) {
        useFindReplaceStore.setState({ activeMatchIndex: current });
        editor!.view.dispatch(editor!.state.tr.setMeta(searchHighlightKey, true));
      }
      const exec = vi.spyOn(RegExp.prototype, "exec");
      editor!.view.dispatch(edit());
      // (The find's own searches: drawing a block again in jsdom runs patterns of its own.)
      const searched = exec.mock.contexts.filter((re) => (re as RegExp).source === "lamp").length;
      exec.mockRestore();
      // Three searches a block of two matches; a whole search, three for each of the twelve blocks.
      expect(searched > 12, `${what}: ${searched} searches`).toBe(whole);
    }
  });
});

describe("the find's current match moved", () => {
  // [the current match's numbers in turn, over 4,500 blocks of two matches each]
  it.each([
    ["find next within a block and over blocks", [1, 2, 3, 4, 5]],
    ["find previous", [4001, 4000, 3999, 3998]],
    ["find next past the last match, back to the first", [8999, 9000, 1, 2]],
    ["find previous before the first, round to the last", [2, 1, 9000, 8999]],
    ["a far jump and none", [7000, -1, 4500, -1, -1, 3]],
  ])("%s moves the mark without searching the scene or reading its blocks", (_what, indices) => {
    const blocks = 4500;
    const content = Array.from({ length: blocks }, (_, i) => `<p>one lamp ${i}, a second lamp here</p>`).join("");
    // The reads of a step without the find, to take off.
    const plain = new Editor({ element: document.createElement("div"), extensions: [Document, Paragraph, Text], content });
    editor = new Editor({ element: document.createElement("div"), extensions: [Document, Paragraph, Text, SearchHighlight], content });
    useFindReplaceStore.setState({ isOpen: true, searchTerm: "lamp", activeMatchIndex: 1, matchesPerContent: [unit("s1", 2 * blocks)] });
    // The find panel asks the highlight again at each change of the current match.
    // (The plug-ins' steps; the view's update is the windowed document's, counted with it.)
    const ask = (ed: Editor) => {
      const { reads, result } = topLevelReads([ed.state.doc], () => ed.state.apply(ed.state.tr.setMeta(searchHighlightKey, true).setMeta("addToHistory", false)));
      ed.view.updateState(result);
      return reads;
    };
    ask(editor);
    const re = new PatternCache().get(parseSearchTerm("lamp").term, useFindReplaceStore.getState())!;
    const look = (set: ReturnType<typeof buildSearchDecorations>) => set.find().map((d) => [d.from, d.to, (d.spec as { active?: boolean }).active ?? false]);
    for (const index of indices) {
      useFindReplaceStore.setState({ activeMatchIndex: index });
      const exec = vi.spyOn(RegExp.prototype, "exec");
      const reads = ask(editor) - ask(plain);
      const searched = exec.mock.contexts.filter((r) => (r as RegExp).source === "lamp").length;
      exec.mockRestore();
      expect(searched, `match ${index}: searches`).toBe(0);
      // The two blocks whose marks are drawn again: the old current match's and the new one's.
      expect(reads, `match ${index}: block reads`).toBeLessThanOrEqual(4);
      const set = searchHighlightKey.getState(editor.state)!;
      expect(look(set), `match ${index}`).toEqual(look(buildSearchDecorations(editor.state.doc, re, index)));
      expect(activeMatchStarts(set), `match ${index}`).toEqual(set.find(undefined, undefined, (spec: { active?: boolean }) => spec.active === true).map((d) => d.from));
    }
    plain.destroy();
  });

  it("searches again when the pattern or the document changed", () => {
    const content = Array.from({ length: 12 }, (_, i) => `<p>one lamp ${i}, a second lamp here</p>`).join("");
    editor = new Editor({ element: document.createElement("div"), extensions: [Document, Paragraph, Text, SearchHighlight], content });
    useFindReplaceStore.setState({ isOpen: true, searchTerm: "lamp", activeMatchIndex: 1, matchesPerContent: [unit("s1", 24)] });
    const ask = () => editor!.view.dispatch(editor!.state.tr.setMeta(searchHighlightKey, true));
    ask();
    useFindReplaceStore.setState({ searchTerm: "second", activeMatchIndex: 2, matchesPerContent: [unit("s1", 12)] });
    ask();
    const texts = () => searchHighlightKey.getState(editor!.state)!.find().map((d) => [editor!.state.doc.textBetween(d.from, d.to), (d.spec as { active?: boolean }).active ?? false]);
    expect(texts()).toHaveLength(12);
    expect(texts()[1]).toEqual(["second", true]);
    // A paragraph without the current match's block: then the second match of the new document.
    editor.view.dispatch(editor.state.tr.delete(0, editor.state.doc.child(0).nodeSize));
    useFindReplaceStore.setState({ activeMatchIndex: 3 });
    ask();
    expect(texts()).toHaveLength(11);
    expect(texts().findIndex(([, active]) => active)).toBe(2);
  });
});
