// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import type { EditorState, Plugin } from "@tiptap/pm/state";
import { TextSelection } from "@tiptap/pm/state";
import { afterEach, describe, expect, it } from "vitest";
import { replaceDocument } from "../components/editor/editorDocument";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { WINDOWED_MIN_BLOCKS } from "../components/editor/windowedDocument";
import { PLACEHOLDER, pageBlocks } from "../components/editor/windowedViews";
import { useEditorStore } from "../stores/editorStore";
import { topLevelReads } from "../test/blockReads";
import { FOCUS_MODE_CLASS, FocusHighlight, type FocusHighlightMode, focusHighlightKey, sentenceAround } from "./FocusHighlight";

let editor: Editor | null = null;
let mode: FocusHighlightMode = "off";
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function make(content: string): Editor {
  editor = new Editor({
    element: document.createElement("div"),
    extensions: [StarterKit, FocusHighlight.configure({ getMode: () => mode })],
    content,
  });
  return editor;
}

/** The dimmed ranges as text, and the dimmed top-level blocks by index, as the page shows them (the drawn blocks only). */
function dimmed(ed: Editor): { text: string[]; blocks: number[] } {
  const dimming = ed.view.dom.classList.contains(FOCUS_MODE_CLASS);
  const blocks: number[] = [];
  pageBlocks(ed.view).forEach((b, i) => {
    if (dimming && !b.dom.classList.contains("focus-active") && !b.dom.hasAttribute(PLACEHOLDER)) blocks.push(i);
  });
  const text = [...ed.view.dom.querySelectorAll(".focus-dimmed-text")].map((e) => e.textContent ?? "");
  return { text, blocks };
}

/** Puts the caret before the first occurrence of `marker` in the document's text. */
function caretAt(ed: Editor, marker: string): void {
  let target = -1;
  ed.state.doc.descendants((node, pos) => {
    if (target < 0 && node.isText && node.text!.includes(marker)) target = pos + node.text!.indexOf(marker);
  });
  ed.commands.setTextSelection(target);
}

describe("sentence finding", () => {
  it.each([
    ["He left. She stayed.", 12, [8, 20]],
    ["He left. She stayed.", 3, [0, 8]],
    ["\u201CGo.\u201D She went.", 8, [5, 15]],
    ["Wait (really?) no.", 2, [0, 14]],
    ["No end here", 4, [0, 11]],
    ["Mr.Smith left. Yes", 2, [0, 14]],
  ])("%j at %i", (text, offset, range) => expect(sentenceAround(text, offset)).toEqual(range));
});

describe("focus highlight", () => {
  it("sentence mode dims the other sentence and the other blocks", () => {
    mode = "sentence";
    const ed = make("<p>Before.</p><p>He left. She stayed.</p><p>After.</p>");
    caretAt(ed, "stayed");
    expect(dimmed(ed)).toEqual({ text: ["He left."], blocks: [0, 2] });
  });

  it("a closing quote stays with the sentence it ends", () => {
    mode = "sentence";
    const ed = make("<p>\u201CI left.\u201D She stayed.</p>");
    caretAt(ed, "stayed");
    expect(dimmed(ed).text).toEqual(["\u201CI left.\u201D"]);
    caretAt(ed, "left");
    expect(dimmed(ed).text).toEqual([" She stayed."]);
  });

  it("paragraph mode keeps a whole list undimmed", () => {
    mode = "paragraph";
    const ed = make("<p>Intro</p><ul><li><p>one</p></li><li><p>two</p></li></ul><p>Outro</p>");
    caretAt(ed, "two");
    expect(dimmed(ed)).toEqual({ text: [], blocks: [0, 2] });
  });

  it("rebuilds on its key, and is empty when off", () => {
    mode = "off";
    const ed = make("<p>One.</p><p>Two.</p>");
    caretAt(ed, "Two");
    expect(dimmed(ed).blocks).toEqual([]);
    mode = "paragraph";
    ed.view.dispatch(ed.state.tr.setMeta(focusHighlightKey, true));
    expect(dimmed(ed).blocks).toEqual([0]);
    mode = "off";
    ed.view.dispatch(ed.state.tr.setMeta("other", true));
    expect(dimmed(ed).blocks).toEqual([]);
  });
});

describe("focus highlight in a long scene", () => {
  const html = (blocks: number) => Array.from({ length: blocks }, (_, i) => `<p>Paragraph ${i} runs on. It has two sentences here.</p>`).join("");
  const startOf = (ed: Editor, index: number) => {
    let pos = 0;
    for (let i = 0; i < index; i++) pos += ed.state.doc.child(i).nodeSize;
    return pos;
  };

  it.each(["paragraph", "sentence"] as const)("a letter typed in %s mode reads the caret's block, not the scene's", (focus) => {
    mode = focus;
    const ed = make(html(15_000));
    ed.commands.setTextSelection(startOf(ed, 7_000) + 20);
    const plugin = ed.state.plugins.find((p) => (p as unknown as { key: string }).key === (focusHighlightKey as unknown as { key: string }).key) as Plugin;
    const apply = plugin.spec.state!.apply;
    const before = ed.state;
    const tr = before.tr.insertText("q");
    const after = before.apply(tr);
    const previous = focusHighlightKey.getState(before)!;
    const { reads, result } = topLevelReads([before.doc, after.doc], () => apply.call(plugin, tr, previous, before, after as EditorState));
    expect(reads).toBeLessThan(5);
    expect(result.set.find().length).toBe(focus === "paragraph" ? 1 : 2);
  });

  it("after each edit the page dims what a fresh editor of the same document and caret dims", () => {
    const extensions = () => createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight");
    const element = document.createElement("div");
    document.body.appendChild(element);
    useEditorStore.setState({ focusHighlight: "sentence" } as never);
    const ed = (editor = new Editor({ element, extensions: extensions(), content: "" }));
    replaceDocument(ed, html(WINDOWED_MIN_BLOCKS + 500));
    const at = (pos: number) => ed.commands.setTextSelection(pos);
    const setMode = (m: FocusHighlightMode) => {
      useEditorStore.setState({ focusHighlight: m } as never);
      ed.view.dispatch(ed.state.tr.setMeta(focusHighlightKey, true));
    };
    const edits: [string, () => void][] = [
      ["the caret placed", () => at(startOf(ed, 100) + 30)],
      ["a letter typed", () => ed.view.dispatch(ed.state.tr.insertText("q"))],
      ["the caret moved into the first sentence", () => at(startOf(ed, 100) + 3)],
      ["Enter", () => ed.commands.enter()],
      ["a letter in the new paragraph", () => ed.view.dispatch(ed.state.tr.insertText("n"))],
      ["Backspace twice, joining the two", () => (ed.commands.joinBackward(), ed.commands.joinBackward())],
      ["a paste of three paragraphs", () => ed.commands.insertContent("<p>one. two</p><p>two</p><p>three. word</p>")],
      ["a selection across blocks", () => ed.commands.setTextSelection({ from: startOf(ed, 103) + 4, to: startOf(ed, 106) + 4 })],
      ["the selection deleted", () => ed.commands.deleteSelection()],
      ["paragraph mode", () => setMode("paragraph")],
      ["the caret in a block far below", () => at(startOf(ed, 4_200) + 5)],
      ["undone", () => (ed.commands.undo(), ed.commands.undo())],
      ["the whole scene selected", () => ed.commands.selectAll()],
      ["the caret back, sentence mode", () => (at(startOf(ed, 101) + 40), setMode("sentence"))],
      ["off", () => setMode("off")],
    ];
    for (const [what, edit] of edits) {
      edit();
      const focus = useEditorStore.getState().focusHighlight as FocusHighlightMode;
      const fresh = new Editor({
        element: document.createElement("div"),
        extensions: [StarterKit, FocusHighlight.configure({ getMode: () => focus })],
        content: ed.getJSON(),
      });
      const { from, to } = ed.state.selection;
      const selection = ed.state.selection.from === 0 && ed.state.selection.to === ed.state.doc.content.size ? null : TextSelection.create(fresh.state.doc, from, to);
      if (selection) fresh.view.dispatch(fresh.state.tr.setSelection(selection));
      else fresh.commands.selectAll();
      const shown = dimmed(ed);
      const drawn = new Set(pageBlocks(ed.view).flatMap((b, i) => (b.dom.hasAttribute(PLACEHOLDER) ? [] : [i])));
      const whole = dimmed(fresh);
      fresh.destroy();
      expect({ what, ...shown }).toEqual({ what, text: whole.text, blocks: whole.blocks.filter((i) => drawn.has(i)) });
      expect(drawn.size, what).toBeGreaterThan(0);
    }
  });
});
