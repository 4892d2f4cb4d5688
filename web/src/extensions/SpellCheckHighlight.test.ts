// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { afterEach, describe, expect, it } from "vitest";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { blocksToCheck } from "./SpellCheckHighlight";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe("the blocks sent to the spell checker", () => {
  it("are the new and changed ones; the blocks an edit moved keep their findings under their new place", () => {
    editor = new Editor({
      element: document.createElement("div"),
      extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"),
      content: "<p>First one.</p><p></p><ul><li><p>An item.</p></li></ul><blockquote><p>Quoted.</p></blockquote><p>Last.</p>",
    });
    const sent = new WeakMap<PMNode, string>();
    const first = blocksToCheck(editor.state.doc, sent);
    expect(first.check.map((p) => p.text)).toEqual(["First one.", "An item.", "Quoted.", "Last."]);
    expect(first.check.map((p) => p.startPos)).toEqual(first.check.map((p) => Number(p.key) + 1));
    expect(first.kept).toEqual([]);

    editor.commands.insertContentAt(3, "xyz ");
    const second = blocksToCheck(editor.state.doc, sent);
    expect(second.check.map((p) => p.text)).toEqual(["Fixyz rst one."]);
    expect(second.kept).toEqual(first.check.slice(1).map((p) => [p.key, String(Number(p.key) + 4)]));

    // Nothing changed: nothing is sent, every block keeps its place.
    const third = blocksToCheck(editor.state.doc, sent);
    expect(third.check).toEqual([]);
    expect(third.kept).toEqual([["0", "0"], ...second.kept.map(([, to]) => [to, to])]);
  });
});
