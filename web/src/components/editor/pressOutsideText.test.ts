// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import { createEditorExtensions } from "./editorExtensions";
import { caretForPress } from "./pressOutsideText";

let editor: Editor | null = null;
let area: HTMLElement | null = null;
afterEach(() => {
  editor?.destroy();
  area?.remove();
  editor = null;
});

// The text's box stands at 100…300 px down the page, 50…650 px across.
function make(content: string) {
  area = document.createElement("div");
  area.innerHTML = '<div class="continuation-card"><span class="inside">Scene Context</span></div><button type="button">Dismiss</button><div class="marker">End of scene</div>';
  const host = document.createElement("div");
  area.appendChild(host);
  document.body.appendChild(area);
  editor = new Editor({ element: host, extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"), content });
  editor.view.dom.getBoundingClientRect = () => ({ top: 100, bottom: 300, left: 50, right: 650, width: 600, height: 200, x: 50, y: 100, toJSON: () => ({}) });
  return editor;
}
const q = (selector: string) => area!.querySelector(selector)!;

describe("a press in the editor's area outside the text", () => {
  it("below the text puts the caret at the end, above it at the start", () => {
    const ed = make("<p>First</p><p>Second line</p>");
    expect(caretForPress(ed.view, area!, 300, 500)?.from).toBe(ed.state.doc.content.size - 1);
    expect(caretForPress(ed.view, q(".marker"), 10, 320)?.from).toBe(ed.state.doc.content.size - 1);
    expect(caretForPress(ed.view, area!, 300, 40)?.from).toBe(1);
  });

  it("in a new scene's empty document puts the caret into its one paragraph", () => {
    const ed = make("");
    const at = caretForPress(ed.view, area!, 300, 700)!;
    expect(at.from).toBe(1);
    expect(at.$from.parent.type.name).toBe("paragraph");
    expect(ed.state.doc.childCount).toBe(1);
  });

  it("leaves the text's own presses and the controls' presses alone", () => {
    const ed = make("<p>First</p>");
    expect(caretForPress(ed.view, ed.view.dom.querySelector("p")!, 60, 110)).toBeNull();
    expect(caretForPress(ed.view, q("button"), 300, 500)).toBeNull();
    expect(caretForPress(ed.view, q(".inside"), 300, 40)).toBeNull();
  });
});
