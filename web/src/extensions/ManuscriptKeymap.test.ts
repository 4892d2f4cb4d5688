// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { Node as PMNode } from "@tiptap/pm/model";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EDITOR_CORE_EXTENSIONS, createEditorExtensions } from "../components/editor/editorExtensions";

const made: Editor[] = [];
afterEach(() => {
  for (const editor of made.splice(0)) editor.destroy();
  vi.restoreAllMocks();
});

/** The manuscript editor as the page makes it, or with tiptap's own keymap in place of ours. */
function make(content: string, keymap: "ours" | "tiptap"): Editor {
  const editor =
    keymap === "ours"
      ? new Editor({ element: document.createElement("div"), enableCoreExtensions: EDITOR_CORE_EXTENSIONS, extensions: createEditorExtensions({ withViews: false }), content })
      : new Editor({
          element: document.createElement("div"),
          enableCoreExtensions: { delete: false },
          extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "manuscriptKeymap"),
          content,
        });
  made.push(editor);
  return editor;
}

/** A key as the view's keydown handlers see it. */
function press(editor: Editor, key: string): void {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  if (!editor.view.someProp("handleKeyDown", (f) => f(editor.view, event))) throw new Error(`${key} not handled`);
}

function typeText(editor: Editor, text: string): void {
  const { from, to } = editor.state.selection;
  const handled = editor.view.someProp("handleTextInput", (f) => f(editor.view, from, to, text, () => editor.state.tr.insertText(text, from, to)));
  if (!handled) editor.view.dispatch(editor.state.tr.insertText(text, from, to));
}

const outcome = (editor: Editor) => ({ doc: editor.state.doc.toJSON(), stored: editor.state.storedMarks?.map((m) => m.type.name) ?? null });

describe("the manuscript keymap", () => {
  it("gives the page no plug-in of tiptap's document clearing", () => {
    const keys = (editor: Editor) => editor.state.plugins.map((p) => (p as unknown as { key: string }).key);
    expect(keys(make("<p>a</p>", "ours")).some((k) => k.startsWith("clearDocument$"))).toBe(false);
    expect(keys(make("<p>a</p>", "ours")).some((k) => k.startsWith("wholeDocumentClear$"))).toBe(true);
    expect(keys(make("<p>a</p>", "tiptap")).some((k) => k.startsWith("clearDocument$"))).toBe(true);
  });

  it.each([
    ["a heading alone, Backspace", "<h1>Title</h1>", (e: Editor) => press(e, "Backspace")],
    ["a heading and a paragraph, Delete", "<h2>Title</h2><p>Body</p>", (e: Editor) => press(e, "Delete")],
    ["bold text, Backspace", "<p><strong>all bold</strong></p>", (e: Editor) => press(e, "Backspace")],
    ["a quote and a list, Backspace", "<blockquote><p>q</p></blockquote><ul><li><p>one</p></li><li><p>two</p></li></ul>", (e: Editor) => press(e, "Backspace")],
    ["a centred heading, a letter typed over it", '<h1 style="text-align: center">Title</h1>', (e: Editor) => typeText(e, "x")],
    ["deleted by a command", "<h3>Three</h3><p><em>it</em></p>", (e: Editor) => void e.commands.deleteSelection()],
    ["deleted with the clearing turned off", "<h1>Kept a heading</h1>", (e: Editor) => void e.view.dispatch(e.state.tr.deleteSelection().setMeta("preventClearDocument", true))],
  ])("select all then %s leaves what tiptap's keymap left", (_name, content, act) => {
    const results = (["ours", "tiptap"] as const).map((keymap) => {
      const editor = make(content, keymap);
      editor.commands.selectAll();
      if (content.includes("strong")) editor.commands.setMark("bold");
      act(editor);
      return outcome(editor);
    });
    expect(results[0]).toEqual(results[1]);
  });

  it("empties a document, select all and delete, to one plain paragraph", () => {
    const editor = make("<h1>Title</h1><blockquote><p>quoted</p></blockquote>", "ours");
    editor.commands.selectAll();
    press(editor, "Backspace");
    expect(editor.state.doc.toJSON()).toEqual({ type: "doc", content: [{ type: "paragraph", attrs: { textAlign: "left" } }] });
  });

  it("compares the documents before and after a key typed into a long scene once less", () => {
    const content = Array.from({ length: 2000 }, (_, i) => `<p>Paragraph ${i} of the long scene.</p>`).join("");
    // Walks of the documents' blocks: a document compared with another (itself is answered at once).
    const walksPerKey = (keymap: "ours" | "tiptap") => {
      const editor = make(content, keymap);
      editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2));
      const size = editor.state.doc.content.size;
      const eq = vi.spyOn(PMNode.prototype, "eq");
      for (const letter of "key") typeText(editor, letter);
      const walks = eq.mock.contexts.filter((node, i) => (node as PMNode).type.name === "doc" && node !== eq.mock.calls[i]![0]).length;
      eq.mockRestore();
      expect(editor.state.doc.content.size).toBe(size + 3);
      return walks / 3;
    };
    // The view's and the editor's own compares are left; the keymap's went.
    expect(walksPerKey("tiptap")).toBe(3);
    expect(walksPerKey("ours")).toBe(2);
  });
});
