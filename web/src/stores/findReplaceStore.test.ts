// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { SearchHighlight } from "../extensions/SearchHighlight";
import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";
import { buildResults, resultsHeading } from "../services/search/results";
import { useEditorStore } from "./editorStore";
import { useFindReplaceStore } from "./findReplaceStore";
import { useToastStore } from "./toastStore";

const initial = useFindReplaceStore.getState();
let editor: Editor | null = null;

const S1 = "<p>John met JOHN.</p>";
const S2 = "<p>Then <em>john</em> left; John stayed.</p>";
const S3 = "<p>Johnny and John.</p>";

function setup(opts: { withEditor?: boolean } = {}) {
  const ch1 = createChapterRecord({ id: "c1", title: "One", partId: null });
  const ch2 = createChapterRecord({ id: "c2", title: "Two storm", partId: null });
  const scenes = [
    createSceneRecord({ id: "s1", chapterId: "c1", order: 0, title: "Opening", content: S1, wordCount: 3 }),
    createSceneRecord({ id: "s2", chapterId: "c1", order: 1, title: "Storm", content: S2, wordCount: 5 }),
    createSceneRecord({ id: "s3", chapterId: "c2", order: 0, title: "Later", content: S3, wordCount: 3, purpose: ["flashback", "flash"] }),
  ];
  useEditorStore.setState({
    parts: [],
    chapters: [ch1, ch2],
    scenes,
    frontMatter: [],
    backMatter: [],
    activeChapterId: "c1",
    activeSceneId: "s1",
    activeSectionId: null,
    activeSectionCategory: null,
    dirtySceneIds: new Set(),
  });
  if (opts.withEditor !== false) {
    editor = new Editor({ element: document.createElement("div"), extensions: [StarterKit, SearchHighlight], content: S1 });
    useFindReplaceStore.getState().setEditor(editor);
  }
  useFindReplaceStore.getState().open(true);
}

const store = () => useFindReplaceStore.getState();
const scene = (id: string) => useEditorStore.getState().scenes.find((s) => s.id === id)!;
const lastToast = () => useToastStore.getState().toasts.at(-1)?.message;

beforeEach(() => {
  useFindReplaceStore.setState({ ...initial, searchHistory: [], savedSearches: [], _undoStack: [] }, true);
  useToastStore.setState({ toasts: [] });
});
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe("replace all", () => {
  it("replaces across scenes with preserve case, notifies the counts, and one undo restores everything", () => {
    setup();
    const s = store();
    s.setScope("all");
    s.setSearchTerm("john");
    s.toggleWholeWord();
    s.setReplaceTerm("marcus");
    s.togglePreserveCase();
    expect(store().totalMatches).toBe(5);
    // The results list groups a chapter's scenes as one section; the replace-all toast counts
    // every scene and section it changed.
    const listed = buildResults(store().matchesPerContent, useEditorStore.getState(), "john");
    expect(resultsHeading(5, listed.groups.length + listed.singles.length)).toBe("5 results across 2 sections");
    store().replaceAllInScope();

    expect(editor!.getHTML()).toBe("<p>Marcus met MARCUS.</p>");
    expect(scene("s2").content).toBe("<p>Then <em>marcus</em> left; Marcus stayed.</p>");
    expect(scene("s3").content).toBe("<p>Johnny and Marcus.</p>");
    // the open scene is changed through the editor only; its flush stores it
    expect(scene("s1").content).toBe(S1);
    expect(useEditorStore.getState().dirtySceneIds.has("s2")).toBe(true);
    expect(lastToast()).toBe("Replaced 5 occurrences across 3 sections — Ctrl+Z to undo");
    expect(store().canUndoReplace).toBe(true);
    expect(store().totalMatches).toBe(0);

    store().undoLastReplace();
    expect(editor!.getHTML()).toBe(S1);
    expect(scene("s2").content).toBe(S2);
    expect(scene("s2").wordCount).toBe(5);
    expect(scene("s3").content).toBe(S3);
    expect(store().canUndoReplace).toBe(false);
    expect(lastToast()).toBe('Undid: Replace "john" → "marcus" (5 in 3 sections)');
    expect(store().totalMatches).toBe(5);
  });

  it("undo leaves edits made after the replace-all alone, in the editor and in stored scenes", () => {
    setup();
    store().setScope("all");
    store().setSearchTerm("John");
    store().setReplaceTerm("Marcus");
    store().replaceAllInScope();
    // later, unrelated edits: typing in the open scene, and a stored scene edited elsewhere
    editor!.commands.insertContentAt(1, "Yesterday ");
    const s2 = scene("s2").content.replace("Then", "And then");
    useEditorStore.getState().updateSceneContent("s2", s2, 6);

    store().undoLastReplace();
    expect(editor!.getHTML()).toBe("<p>Yesterday John met JOHN.</p>");
    expect(scene("s2").content).toBe("<p>And then <em>john</em> left; John stayed.</p>");
    expect(scene("s3").content).toBe(S3);
  });

  it("Mod+Z in the editor right after a replace-all takes back all of it; after typing it undoes the typing first", () => {
    setup();
    store().setScope("all");
    store().setSearchTerm("John");
    store().toggleWholeWord();
    store().setReplaceTerm("Marcus");
    store().replaceAllInScope();
    editor!.commands.insertContentAt(editor!.state.doc.content.size - 1, " Again");
    const press = () => editor!.view.someProp("handleKeyDown", (f) => f(editor!.view, new KeyboardEvent("keydown", { key: "z", ctrlKey: true })));
    press();
    expect(editor!.getHTML()).toBe("<p>Marcus met Marcus.</p>");
    expect(store().canUndoReplace).toBe(true);
    press();
    expect(editor!.getHTML()).toBe(S1);
    expect(scene("s3").content).toBe(S3);
    expect(store().canUndoReplace).toBe(false);
  });

  it("notifies when nothing was replaced and adds no undo entry", () => {
    setup({ withEditor: false });
    store().setSearchTerm("John");
    store().toggleCaseSensitive();
    // matches counted, then the stored scene changed behind the count
    useEditorStore.getState().updateSceneContent("s1", "<p>nobody</p>", 1);
    store().replaceAllInScope();
    expect(lastToast()).toBe("No occurrences found");
    expect(store().canUndoReplace).toBe(false);
  });

  it("an empty replacement deletes the matches", () => {
    setup();
    store().setSearchTerm(" met");
    store().replaceAllInScope();
    expect(editor!.getHTML()).toBe("<p>John JOHN.</p>");
    expect(lastToast()).toBe("Replaced 1 occurrence across 1 section — Ctrl+Z to undo");
  });
});

describe("counting", () => {
  it("shows the pattern error and no matches for an invalid pattern", () => {
    setup();
    store().toggleUseRegex();
    store().setSearchTerm("(Jo");
    expect(store().regexError).toMatch(/./);
    expect(store().totalMatches).toBe(0);
    expect(store().activeMatchIndex).toBe(-1);
    store().setSearchTerm("Jo(hn)");
    expect(store().regexError).toBeNull();
    expect(store().totalMatches).toBe(2);
  });

  it.each([
    ["scene", "john", false, [["s1", 2, 0]]],
    ["chapter", "john", false, [["s1", 2, 0], ["s2", 2, 0]]],
    ["chapter", "storm", true, [["s2", 0, 1]]],
    ["all", "john", false, [["s1", 2, 0], ["s2", 2, 0], ["s3", 2, 0]]],
    ["all", "chapter:storm", false, [["c2", 0, 1]]],
    ["all", "tag:flash", false, [["s3", 0, 2]]],
    ["all", "scene:storm", false, [["s2", 0, 1]]],
  ] as const)("scope %s, term %j, metadata %s", (scope, term, meta, expected) => {
    setup();
    store().setScope(scope);
    if (meta) store().toggleIncludeMetadata();
    store().setSearchTerm(term);
    expect(store().matchesPerContent.map((u) => [u.contentId, u.contentCount, u.metadataCount])).toEqual(expected);
  });

  it("counts the live document of the open scene, not its stored text", () => {
    setup();
    editor!.commands.insertContentAt(1, "John ");
    store().setSearchTerm("john");
    expect(store().totalMatches).toBe(3);
  });

  it("the formatting filter counts only text of that formatting", () => {
    setup();
    store().setScope("chapter");
    store().setSearchTerm("john");
    store().setFormattingFilter("italic");
    expect(store().matchesPerContent.map((u) => [u.contentId, u.count])).toEqual([["s2", 1]]);
  });
});

describe("find in selection", () => {
  it("is refused with an empty selection, and narrows counting and replace-all to the selection", () => {
    setup();
    store().setSearchTerm("john");
    store().setReplaceTerm("Marcus");
    editor!.commands.setTextSelection(3);
    store().toggleFindInSelection();
    expect(store().findInSelection).toBe(false);
    // "John met" selected
    editor!.commands.setTextSelection({ from: 1, to: 9 });
    store().toggleFindInSelection();
    expect(store()).toMatchObject({ findInSelection: true, totalMatches: 1 });
    store().replaceAllInScope();
    expect(editor!.getHTML()).toBe("<p>Marcus met JOHN.</p>");
    store().toggleFindInSelection();
    expect(store()).toMatchObject({ findInSelection: false, _selectionRange: null, totalMatches: 1 });
  });
});

describe("stepping and replacing one", () => {
  it("steps around the scope, opening the scene that holds the match", () => {
    setup();
    store().setScope("all");
    store().setSearchTerm("john");
    store().toggleWholeWord();
    expect(store().totalMatches).toBe(5);
    store().findPrev();
    expect(store().activeMatchIndex).toBe(5);
    expect(useEditorStore.getState()).toMatchObject({ activeSceneId: "s3", activeChapterId: "c2", activeView: "write" });
    store().findNext();
    expect(store().activeMatchIndex).toBe(1);
    expect(useEditorStore.getState().activeSceneId).toBe("s1");
    expect(store().searchHistory).toEqual(["john"]);
  });

  it("replaces the current match in the editor and keeps the number", () => {
    setup();
    store().setSearchTerm("john");
    store().setReplaceTerm("Marcus");
    store().findNext(); // match 2
    store().replaceCurrentMatch();
    expect(editor!.getHTML()).toBe("<p>John met Marcus.</p>");
    expect(store().totalMatches).toBe(1);
    expect(store().activeMatchIndex).toBe(1);
  });
});

describe("history and saved searches", () => {
  it("keeps 20 distinct terms, newest first, and moves a repeated term to the front", () => {
    setup({ withEditor: false });
    const words = Array.from({ length: 21 }, (_, i) => `w${String(i).padStart(2, "0")}`);
    useEditorStore.getState().updateSceneContent("s1", `<p>${words.join(" ")}</p>`, 21);
    const search = (term: string) => {
      store().setSearchTerm(term);
      store().findNext();
    };
    words.forEach(search);
    expect(store().searchHistory).toHaveLength(20);
    expect(store().searchHistory[0]).toBe("w20");
    expect(store().searchHistory).not.toContain("w00");
    search("w05");
    expect(store().searchHistory.slice(0, 2)).toEqual(["w05", "w20"]);
    expect(store().searchHistory.filter((x) => x === "w05")).toHaveLength(1);
    // a term without matches is not a step
    search("nowhere");
    expect(store().searchHistory[0]).toBe("w05");

    store().historyPrev();
    expect(store().searchTerm).toBe("w05");
    store().historyPrev();
    expect(store().searchTerm).toBe("w20");
    store().historyNext();
    expect(store().searchTerm).toBe("w05");
    store().historyNext();
    expect(store().searchTerm).toBe("");
  });

  it("keeps at most 50 saved searches and 10 replace-alls to take back", () => {
    setup({ withEditor: false });
    store().setSearchTerm("John");
    for (let i = 0; i < 51; i++) store().saveCurrentSearch(`n${i}`);
    expect(store().savedSearches).toHaveLength(50);
    expect(store().savedSearches[0]!.name).toBe("n50");
    expect(store().savedSearches.at(-1)!.name).toBe("n1");
    for (let i = 0; i < 11; i++) {
      store().setSearchTerm(i % 2 === 0 ? "John" : "Mark");
      store().setReplaceTerm(i % 2 === 0 ? "Mark" : "John");
      store().replaceAllInScope();
    }
    expect(store()._undoStack).toHaveLength(10);
  });

  it("saves, loads and deletes searches; closing keeps them and the options", () => {
    setup({ withEditor: false });
    store().setScope("all");
    store().toggleWholeWord();
    store().setSearchTerm("john");
    store().saveCurrentSearch();
    expect(lastToast()).toBe('Search saved: "john"');
    const id = store().savedSearches[0]!.id;
    expect(id).toMatch(/^[0-9a-z]+$/);
    store().close();
    expect(store()).toMatchObject({ searchTerm: "", scope: "all", wholeWord: true, totalMatches: 0 });
    store().open();
    store().toggleWholeWord();
    store().setScope("scene");
    store().loadSavedSearch(id);
    expect(store()).toMatchObject({ searchTerm: "john", wholeWord: true, scope: "all", totalMatches: 5 });
    store().renameSavedSearch(id, "Names");
    expect(store().savedSearches[0]!.name).toBe("Names");
    store().deleteSavedSearch("nope");
    expect(store().savedSearches).toHaveLength(1);
    store().deleteSavedSearch(id);
    expect(store().savedSearches).toHaveLength(0);
  });
});
