import { Editor } from "@tiptap/core";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEditorExtensions } from "../editor/editorExtensions";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useFindReplaceStore } from "../../stores/findReplaceStore";
import { useNotebookStore } from "../../stores/notebookStore";
import {
  EDGE_MARGIN,
  copySelection,
  cutSelection,
  MENU_WIDTH,
  flyoutOpensLeft,
  initialMenuPosition,
  insertPlainText,
  canUndoSceneBreak,
  insertSceneBreak,
  settleMenuPosition,
  undoSceneBreak,
} from "./contextMenuModel";
import { EditorContextMenu } from "./EditorContextMenu";
import { imageFileName } from "./insertImage";
import { replaceDocument } from "../editor/editorDocument";

const e = () => useEditorStore.getState();
// The default alignment the editor writes on every block.
const plain = (html: string) => html.replaceAll(' style="text-align: left;"', "");
let editor: Editor;

function makeEditor(html: string) {
  editor = new Editor({ extensions: createEditorExtensions({ withViews: false }), content: html });
  return editor;
}

function Harness({ ed }: { ed: Editor }) {
  const ref = useRef<HTMLDivElement>(null);
  return (
    <div>
      <div ref={ref} data-testid="doc" />
      <EditorContextMenu editor={ed} containerRef={ref} />
    </div>
  );
}

/** Text at positions: "<p>one two three</p><p>four five six seven</p>" */
const TWO_PARAS = "<p>one two three</p><p>four five six seven</p>";

beforeEach(() => {
  e().reset();
  e().loadProject({
    chapters: [createChapterRecord({ id: "c1" })],
    scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: TWO_PARAS, wordCount: 7 })],
    savedActiveChapterId: "c1",
    savedActiveSceneId: "s1",
  });
});
afterEach(() => {
  cleanup();
  editor?.destroy();
});

function openMenu(at = { x: 100, y: 100 }) {
  const ev = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y });
  act(() => {
    screen.getByTestId("doc").dispatchEvent(ev);
  });
  return ev;
}
const labels = () =>
  [...screen.getByTestId("editor-context-menu").children]
    .map((el) => (el.getAttribute("role") === "separator" ? "|" : el.querySelector(".ctx-label")?.textContent ?? el.textContent))
    .join(",");

describe("entries", () => {
  it("without a selection in a scene: clipboard with Cut and Copy disabled, scene break and Insert only", () => {
    render(<Harness ed={makeEditor(TWO_PARAS)} />);
    const ev = openMenu();
    expect(ev.defaultPrevented).toBe(true);
    expect(labels()).toBe("Cut,Copy,Paste,Select All,|,Insert Scene Break,|,Insert");
    expect((screen.getByTestId("ctx-cut") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId("ctx-copy") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId("ctx-paste") as HTMLButtonElement).disabled).toBe(false);
  });

  it("in a front-matter section there is no scene break", () => {
    act(() => e().addSection("front", "dedication"));
    render(<Harness ed={makeEditor(TWO_PARAS)} />);
    openMenu();
    expect(labels()).toBe("Cut,Copy,Paste,Select All,|,Insert");
  });

  const counts: [string, number, number, string][] = [
    ["two paragraphs of three and four words", 1, 33, "7 words selected"],
    ["one word", 1, 4, "1 word selected"],
  ];
  it.each(counts)("a selection of %s", (_name, from, to, text) => {
    const ed = makeEditor(TWO_PARAS);
    ed.commands.setTextSelection({ from, to });
    render(<Harness ed={ed} />);
    openMenu();
    expect(labels()).toBe(
      `Cut,Copy,Paste,Select All,|,Format,|,Insert Scene Break,|,Insert,|,Add to Notebook,Find All Occurrences,|,${text}`,
    );
    expect((screen.getByTestId("ctx-add-to-notebook") as HTMLButtonElement).disabled).toBe(false);
  });

  it("Add to Notebook opens the notebook dialog with the selected text, a line break between blocks", () => {
    useNotebookStore.getState().clearAddToNotebook();
    const ed = makeEditor(TWO_PARAS);
    ed.commands.setTextSelection({ from: 5, to: 25 });
    render(<Harness ed={ed} />);
    openMenu();
    fireEvent.click(screen.getByTestId("ctx-add-to-notebook"));
    expect(useNotebookStore.getState().addToNotebookText).toBe("two three\nfour five");
  });

  it("Find All Occurrences opens find without replace and searches the selection", async () => {
    vi.useFakeTimers();
    const ed = makeEditor(TWO_PARAS);
    ed.commands.setTextSelection({ from: 5, to: 8 });
    render(<Harness ed={ed} />);
    openMenu();
    fireEvent.click(screen.getByTestId("ctx-find-all"));
    expect(screen.queryByTestId("editor-context-menu")).toBeNull();
    act(() => vi.runAllTimers());
    vi.useRealTimers();
    const find = useFindReplaceStore.getState();
    expect([find.isOpen, find.showReplace, find.searchTerm]).toEqual([true, false, "two"]);
  });

  it("Escape and a press outside close the menu; Format opens its flyout and Bold applies", () => {
    const ed = makeEditor(TWO_PARAS);
    ed.commands.setTextSelection({ from: 1, to: 4 });
    render(<Harness ed={ed} />);
    openMenu();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByTestId("editor-context-menu")).toBeNull();
    openMenu();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByTestId("editor-context-menu")).toBeNull();
    openMenu();
    fireEvent.mouseEnter(screen.getByTestId("ctx-format"));
    fireEvent.click(screen.getByTestId("ctx-bold"));
    expect(ed.getHTML()).toContain("<strong>one</strong>");
  });
});

describe("placement", () => {
  it("a menu opened 50 px from the right edge ends 8 px inside and its flyouts open to the left", () => {
    const vp = { width: 1000, height: 800 };
    const pos = initialMenuPosition(950, 100, vp);
    expect(pos.x + MENU_WIDTH).toBe(vp.width - EDGE_MARGIN);
    expect(flyoutOpensLeft(pos.x, vp)).toBe(true);
    expect(flyoutOpensLeft(100, vp)).toBe(false);
  });

  it("a menu that passes the bottom moves up to end 8 px above it, never above 8 px", () => {
    const vp = { width: 1000, height: 800 };
    expect(settleMenuPosition({ x: 10, y: 700 }, { width: MENU_WIDTH, height: 300 }, vp).y).toBe(492);
    expect(settleMenuPosition({ x: 10, y: 700 }, { width: MENU_WIDTH, height: 900 }, vp).y).toBe(EDGE_MARGIN);
    expect(initialMenuPosition(2, 3, vp)).toEqual({ x: EDGE_MARGIN, y: EDGE_MARGIN });
  });
});

describe("actions", () => {
  it("a scene break in the middle of the second paragraph splits the scene and opens the new one right after", () => {
    const ed = makeEditor(TWO_PARAS);
    e().addScene("c1"); // a later scene that the new one must precede
    act(() => useEditorStore.setState({ activeSceneId: "s1" }));
    ed.commands.setTextSelection(26); // "four five |six seven"
    const next = insertSceneBreak(ed)!;
    const scenes = e().getScenesByChapter("c1");
    expect(scenes.map((s) => s.id).slice(0, 2)).toEqual(["s1", next]);
    expect(plain(scenes[0]!.content)).toBe("<p>one two three</p><p>four five </p>");
    expect(scenes[0]!.wordCount).toBe(5);
    expect(plain(scenes[1]!.content)).toBe("<p>six seven</p>");
    expect(scenes[1]!.wordCount).toBe(2);
    expect(e().activeSceneId).toBe(next);
  });

  it("a scene break at the very start leaves the scene empty", () => {
    const ed = makeEditor(TWO_PARAS);
    ed.commands.setTextSelection(1);
    const next = insertSceneBreak(ed)!;
    expect(e().scenes.find((s) => s.id === "s1")!.content).toBe("");
    expect(e().scenes.find((s) => s.id === next)!.wordCount).toBe(7);
  });

  it("Mod+Z takes a scene break back once the new scene's own edits are undone, and not after other changes", async () => {
    const ed = makeEditor(TWO_PARAS);
    ed.commands.setTextSelection(26);
    const next = insertSceneBreak(ed)!;
    // The editor opens the new scene as the window does.
    replaceDocument(ed, e().scenes.find((s) => s.id === next)!.content);
    expect(canUndoSceneBreak(ed)).toBe(true);
    ed.commands.insertContentAt(1, "x");
    expect(canUndoSceneBreak(ed)).toBe(false);
    ed.commands.undo();
    expect(canUndoSceneBreak(ed)).toBe(true);
    expect(await undoSceneBreak(ed)).toBe(true);
    expect(e().getScenesByChapter("c1").map((s) => s.id)).toEqual(["s1"]);
    expect(e().scenes.find((s) => s.id === "s1")!.content).toBe(TWO_PARAS);
    expect(e().activeSceneId).toBe("s1");
    expect(e().scenes.find((s) => s.id === "s1")!.lastCursorPos).toBe(26);
    expect(canUndoSceneBreak(ed)).toBe(false);

    // A break whose first scene changed afterwards is not taken back.
    replaceDocument(ed, TWO_PARAS);
    ed.commands.setTextSelection(26);
    const again = insertSceneBreak(ed)!;
    replaceDocument(ed, e().scenes.find((s) => s.id === again)!.content);
    e().updateSceneContent("s1", "<p>rewritten</p>", 1);
    expect(canUndoSceneBreak(ed)).toBe(false);
    expect(await undoSceneBreak(ed)).toBe(false);
    expect(e().getScenesByChapter("c1")).toHaveLength(2);
  });

  it("no scene break in a section", () => {
    e().addSection("front", "dedication");
    expect(insertSceneBreak(makeEditor(TWO_PARAS))).toBeNull();
    expect(e().scenes).toHaveLength(1);
  });

  it("pasted text with an angle-bracketed tag stays text; blank lines make paragraphs", () => {
    const ed = makeEditor("<p></p>");
    insertPlainText(ed, "a <b>bold</b> claim");
    expect(plain(ed.getHTML())).toBe("<p>a &lt;b&gt;bold&lt;/b&gt; claim</p>");
    insertPlainText(ed, "s.\n\nnext\nline");
    expect(plain(ed.getHTML())).toBe("<p>a &lt;b&gt;bold&lt;/b&gt; claims.</p><p>next<br>line</p>");
  });

  it("copy writes the selection as plain text, blocks on their own lines; a refused clipboard falls back to the web view's copy", async () => {
    const ed = makeEditor("<p>one <strong>two</strong></p><p>three</p>");
    ed.commands.setTextSelection({ from: 1, to: 15 });
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText, readText: async () => "x" }, configurable: true });
    await copySelection(ed);
    expect(writeText).toHaveBeenCalledWith("one two\nthree");
    const exec = vi.fn(() => true);
    Object.defineProperty(document, "execCommand", { value: exec, configurable: true });
    writeText.mockRejectedValueOnce(new Error("denied"));
    await cutSelection(ed);
    expect(exec).toHaveBeenCalledWith("copy");
    expect(plain(ed.getHTML())).toBe("<p></p>");
  });

  it("an image never replaces another image of the same name", async () => {
    const files = new Map<string, Uint8Array>([
      ["assets/images/cat.png", new Uint8Array([1])],
      ["assets/images/cat-2.png", new Uint8Array([2])],
    ]);
    const fs = {
      fileExists: async (_p: string, rel: string) => files.has(rel),
      readBinaryFile: async (_p: string, rel: string) => files.get(rel)!,
    };
    expect(await imageFileName(fs, "/p", "cat.png", new Uint8Array([3]))).toEqual({ name: "cat-3.png", exists: false });
    expect(await imageFileName(fs, "/p", "cat.png", new Uint8Array([2]))).toEqual({ name: "cat-2.png", exists: true });
    expect(await imageFileName(fs, "/p", "dog.png", new Uint8Array([2]))).toEqual({ name: "dog.png", exists: false });
  });
});
