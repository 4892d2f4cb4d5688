// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { Placeholder as TiptapPlaceholder } from "@tiptap/extensions";
import type { DecorationSet } from "@tiptap/pm/view";
import { afterEach, describe, expect, it } from "vitest";
import { createEditorExtensions, PLACEHOLDER_TEXT } from "../components/editor/editorExtensions";
import { topLevelReads } from "../test/blockReads";
import { placeholderKey } from "./placeholder";

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

function pair(content: string): [Editor, Editor] {
  const ours = createEditorExtensions({ withViews: false });
  const theirs = ours.map((e) => (e.name === "placeholder" ? TiptapPlaceholder.configure({ placeholder: PLACEHOLDER_TEXT }) : e));
  const make = (extensions: typeof ours) => new Editor({ element: document.createElement("div"), extensions, content });
  const made: [Editor, Editor] = [make(ours), make(theirs)];
  editors.push(...made);
  return made;
}

const marked = (ed: Editor) =>
  [...ed.view.dom.querySelectorAll("[data-placeholder]")].map((el) => `${el.tagName} ${el.getAttribute("class")} ${el.getAttribute("data-placeholder")} ${el.textContent}`);

const ACTIONS: [string, string, (ed: Editor) => unknown][] = [
  ["an empty document", "", () => true],
  ["several empty paragraphs, the caret in the second", "<p></p><p></p><p></p>", (ed) => ed.commands.setTextSelection(3)],
  ["text, the caret in an empty paragraph after it", "<p>One</p><p></p>", (ed) => ed.commands.setTextSelection(6)],
  ["text, the caret in it", "<p>One</p><p></p>", (ed) => ed.commands.setTextSelection(2)],
  ["an empty heading", "<h2></h2><p>x</p>", (ed) => ed.commands.setTextSelection(1)],
  ["an empty paragraph in a quote", "<blockquote><p></p></blockquote>", (ed) => ed.commands.setTextSelection(2)],
  ["a picture selected", '<p></p><img src="a.png"><p></p>', (ed) => ed.commands.setNodeSelection(2)],
  ["Enter at the end of text", "<p>One</p>", (ed) => ed.chain().setTextSelection(4).splitBlock().run()],
  ["the only word deleted", "<p>a</p>", (ed) => ed.chain().selectAll().deleteSelection().run()],
  ["read only", "", (ed) => ed.setEditable(false)],
];

describe("the placeholder", () => {
  it.each(ACTIONS)("marks the blocks tiptap's own placeholder marks: %s", (_name, content, act) => {
    const [ours, theirs] = pair(content);
    act(ours);
    act(theirs);
    expect(marked(ours)).toEqual(marked(theirs));
  });

  it("marks the empty paragraph an Enter made in a long scene reading its block, not the scene's", () => {
    const [ours] = pair(Array.from({ length: 15_000 }, (_, i) => `<p>Paragraph ${i}.</p>`).join(""));
    let pos = 0;
    for (let i = 0; i < 7_000; i++) pos += ours.state.doc.child(i).nodeSize;
    ours.chain().setTextSelection(pos - 1).splitBlock().run();
    const plugin = ours.state.plugins.find((p) => (p as unknown as { key: string }).key === (placeholderKey as unknown as { key: string }).key)!;
    const { reads, result } = topLevelReads([ours.state.doc], () => plugin.props.decorations!.call(plugin, ours.state));
    expect(reads).toBeLessThan(5);
    expect((result as DecorationSet).find()).toHaveLength(1);
    expect(marked(ours)).toEqual([`P is-empty ${PLACEHOLDER_TEXT} `]);
  });

  it("shows the text in an empty document", () => {
    const [ours] = pair("");
    expect(marked(ours)).toEqual([`P is-empty is-editor-empty ${PLACEHOLDER_TEXT} `]);
  });
});
