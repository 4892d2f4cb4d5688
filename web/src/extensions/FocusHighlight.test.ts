import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, describe, expect, it } from "vitest";
import { FocusHighlight, type FocusHighlightMode, focusHighlightKey, sentenceAround } from "./FocusHighlight";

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

/** The dimmed ranges as text, and the dimmed top-level blocks by index. */
function dimmed(ed: Editor): { text: string[]; blocks: number[] } {
  const set = focusHighlightKey.getState(ed.state)!;
  const text: string[] = [];
  const blocks: number[] = [];
  const starts: number[] = [];
  ed.state.doc.forEach((_n, pos) => starts.push(pos));
  for (const d of set.find()) {
    const spec = (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class;
    if (spec === "focus-dimmed") blocks.push(starts.indexOf(d.from));
    else text.push(ed.state.doc.textBetween(d.from, d.to));
  }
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
