// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import type { Mapping } from "@tiptap/pm/transform";
import { Decoration, DecorationSet, type DecorationSource } from "@tiptap/pm/view";
import { afterEach, describe, expect, it } from "vitest";
import type { Plugin } from "@tiptap/pm/state";
import { replaceDocument } from "../components/editor/editorDocument";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { WINDOWED_MIN_BLOCKS } from "../components/editor/windowedDocument";
import { topLevelReads } from "../test/blockReads";
import { startsOf } from "./blockStarts";
import { allMarks, decorationsByBlock, placeByBlock, textBetweenInBlock } from "./decorationLayer";
import { proofreadHighlightKey } from "./ProofreadHighlight";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const open = (content: string) =>
  (editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"), content }));

const CONTENT = "<p>One two three.</p><p></p><blockquote><p>Quoted four.</p><p>Five six.</p></blockquote><ul><li><p>Seven.</p></li></ul><p>Eight nine.</p>";

/** Every whole word of the document as an inline decoration, and a few other kinds. */
function words(ed: Editor, extra: (size: number) => Decoration[] = () => []): Decoration[] {
  const out: Decoration[] = [];
  ed.state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    for (const m of node.text!.matchAll(/\w+/g)) out.push(Decoration.inline(pos + m.index, pos + m.index + m[0].length, { class: m[0] }, { word: m[0] }));
  });
  return [...out.reverse(), ...extra(ed.state.doc.content.size)];
}

const shape = (source: DecorationSource) => {
  const all: Decoration[] = [];
  source.forEachSet((set) => all.push(...set.find()));
  return all
    .map((d) => [d.from, d.to, JSON.stringify(d.spec)])
    .sort((a, b) => Number(a[0]) - Number(b[0]) || Number(a[1]) - Number(b[1]) || String(a[2]).localeCompare(String(b[2])));
};

describe("a decoration set built block by block", () => {
  const CASES: [string, (size: number) => Decoration[]][] = [
    ["inline marks inside blocks", () => []],
    ["a node decoration on a top-level block", () => [Decoration.node(0, 18, { class: "dim" })]],
    ["a mark across two blocks", () => [Decoration.inline(3, 25, { class: "across" })]],
    ["a widget between blocks", () => [Decoration.widget(18, () => document.createElement("span"))]],
  ];
  it.each(CASES)("is the set DecorationSet.create makes, with %s", (_name, extra) => {
    const ed = open(CONTENT);
    const built = decorationsByBlock(ed.state.doc, words(ed, extra));
    expect(shape(built)).toEqual(shape(DecorationSet.create(ed.state.doc, words(ed, extra))));
    // The page's view of each block is the same too.
    ed.state.doc.forEach((block, offset) => expect(shape(built.forChild(offset, block))).toEqual(shape(DecorationSet.create(ed.state.doc, words(ed, extra)).forChild(offset, block))));
  });

  it("keeps the sets of the blocks whose decorations stay, through typing, a split, a join and a delete across blocks", () => {
    const ed = open(CONTENT);
    let set = decorationsByBlock(ed.state.doc, words(ed));
    const edits: [string, () => void][] = [
      ["typing", () => ed.commands.insertContentAt(5, "x")],
      ["split", () => ed.chain().setTextSelection(8).splitBlock().run()],
      ["join", () => ed.chain().setTextSelection(ed.state.doc.child(0).nodeSize + 1).joinBackward().run()],
      ["delete across blocks", () => ed.commands.deleteRange({ from: 4, to: ed.state.doc.child(0).nodeSize + 4 })],
    ];
    const mappings: Mapping[] = [];
    ed.on("transaction", ({ transaction }) => mappings.push(transaction.mapping));
    for (const [name, edit] of edits) {
      mappings.length = 0;
      edit();
      const mapped = mappings.reduce((s, m) => s.map(m, ed.state.doc), set);
      const remapped = decorationsByBlock(ed.state.doc, words(ed), mapped);
      expect(shape(remapped), name).toEqual(shape(DecorationSet.create(ed.state.doc, words(ed))));
      // The last block did not change: its set is the one it had.
      const last = ed.state.doc.lastChild!;
      const at = ed.state.doc.content.size - last.nodeSize;
      expect(remapped.forChild(at, last), name).toBe(mapped.forChild(at, last));
      set = remapped;
    }
  });

  it("reads the text between two positions as the document does", () => {
    const ed = open(CONTENT);
    const size = ed.state.doc.content.size;
    for (let from = 0; from < size; from++) for (let to = from; to <= Math.min(size, from + 12); to++) expect(textBetweenInBlock(ed.state.doc, from, to)).toBe(ed.state.doc.textBetween(from, to));
  });
});

describe("a decoration layer in a long scene", () => {
  it("steps through a letter reading the blocks it changed, not the scene's", () => {
    const element = document.createElement("div");
    document.body.appendChild(element);
    const ed = (editor = new Editor({ element, extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"), content: "" }));
    replaceDocument(ed, Array.from({ length: WINDOWED_MIN_BLOCKS + 500 }, (_, i) => `<p>Paragraph ${i} of the long scene.</p>`).join(""));
    let pos = 0;
    for (let i = 0; i < 2_500; i++) pos += ed.state.doc.child(i).nodeSize;
    ed.commands.setTextSelection(pos + 5);
    const key = (proofreadHighlightKey as unknown as { key: string }).key;
    const plugin = ed.state.plugins.find((p) => (p as unknown as { key: string }).key === key) as Plugin;
    const before = ed.state;
    const tr = before.tr.insertText("q");
    const after = before.apply(tr);
    startsOf(before.doc);
    const { reads } = topLevelReads([before.doc, after.doc], () => plugin.spec.state!.apply.call(plugin, tr, proofreadHighlightKey.getState(before), before, after));
    expect(reads).toBeLessThan(10);
  });
});

describe("the marks kept aside for the blocks not drawn", () => {
  // A set's build empties the list it is given of the marks inside the block's children (a quote's
  // paragraphs), and the states made from one another share the aside.
  it("are the same each time a set is built from them, in a quote too", () => {
    const element = document.createElement("div");
    document.body.appendChild(element);
    try {
      editor = new Editor({ element, extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"), content: "" });
      const quote = WINDOWED_MIN_BLOCKS;
      replaceDocument(editor, Array.from({ length: WINDOWED_MIN_BLOCKS + 10 }, (_, i) => (i === quote ? "<blockquote><p>Quoted one.</p><p>Quoted two.</p></blockquote>" : `<p>Paragraph ${i}.</p>`)).join(""));
      const { state } = editor;
      const far = startsOf(state.doc)[quote]!;
      // "Quoted" in each of the quote's paragraphs.
      const expected = [
        [far + 2, far + 8],
        [far + 15, far + 21],
      ];
      const layer = placeByBlock(
        state,
        expected.map(([from, to]) => Decoration.inline(from!, to!, { class: "a" })),
      );
      expect(layer.set.find()).toHaveLength(0);
      const marks = () => allMarks(layer, state.doc).map((d) => [d.from, d.to]);
      expect(expected.map(([from, to]) => state.doc.textBetween(from!, to!))).toEqual(["Quoted", "Quoted"]);
      expect(marks()).toEqual(expected);
      expect(marks()).toEqual(expected);
    } finally {
      element.remove();
    }
  });
});
