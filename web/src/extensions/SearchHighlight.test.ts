// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../stores/editorStore";
import { type MatchUnit, useFindReplaceStore } from "../stores/findReplaceStore";
import { localActiveMatch, SearchHighlight, searchHighlightKey } from "./SearchHighlight";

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
