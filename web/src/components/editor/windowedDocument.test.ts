// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { joinBackward, lift, splitBlock } from "@tiptap/pm/commands";
import { undo, undoDepth } from "@tiptap/pm/history";
import { Fragment, type Node as PMNode, Slice } from "@tiptap/pm/model";
import { AllSelection, type EditorState, Plugin, TextSelection, Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, EditorView } from "@tiptap/pm/view";
import { focusHighlightKey } from "../../extensions/FocusHighlight";
import { allMarks } from "../../extensions/decorationLayer";
import { blocksToCheck, spellCheckHighlightKey } from "../../extensions/SpellCheckHighlight";
import { type ParagraphToCheck, type SpellFinding, useSpellCheckStore } from "../../stores/spellCheckStore";
import { afterEach, describe, expect, it, vi } from "vitest";
import { docMatches, replaceMatchesInTr } from "../../services/search/editorSearch";
import { readDocument } from "./documentSnapshot";
import { replaceDocument } from "./editorDocument";
import { createEditorExtensions } from "./editorExtensions";
import { HeightCache, INITIAL_BLOCKS, SELECTION_NEIGHBOURS, WINDOWED_MIN_BLOCKS, blockAt, blocksToShow, windowStateField, windowedDocumentKey } from "./windowedDocument";
import { PLACEHOLDER, PLACEHOLDER_BREAK, PLACEHOLDER_BREAK_EVERY, WINDOWED, pageBlocks, planBlocks, planCounts } from "./windowedViews";
import { indexCounts } from "./windowedPositions";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const BLOCKS = WINDOWED_MIN_BLOCKS + 500;
const paragraph = (i: number) => `<p>Paragraph ${i} of the long scene, and a word more.</p>`;
const blockHtml = (i: number) => (i === 7 ? "<h2>A heading</h2>" : i === 9 ? "<blockquote><p>quoted one</p><p>quoted two</p></blockquote>" : paragraph(i));
const longHtml = (n = BLOCKS) => Array.from({ length: n }, (_, i) => blockHtml(i)).join("");

/** An editor with the manuscript's extension set and the document opened as a scene is. */
function open(html: string): Editor {
  const element = document.createElement("div");
  document.body.appendChild(element);
  editor = new Editor({ element, extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"), content: "" });
  replaceDocument(editor, html);
  return editor;
}

/** The HTML an editor without windowing makes of `html`. */
function plainHtml(html: string): string {
  const plain = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"), content: html });
  try {
    return plain.getHTML();
  } finally {
    plain.destroy();
  }
}

/** The start of top-level block `index`. */
const startOf = (ed: Editor, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += ed.state.doc.child(i).nodeSize;
  return pos;
};

/** The indices of the blocks that are real on the page. */
function realBlocks(ed: Editor): number[] {
  return pageBlocks(ed.view)
    .map((b, i) => (b.dom.hasAttribute(PLACEHOLDER) ? -1 : i))
    .filter((i) => i >= 0);
}

/** What a fresh view of the editor's state, with its block views, draws. */
function freshHtml(ed: Editor): string {
  const view = new EditorView(document.createElement("div"), { state: ed.view.state, nodeViews: ed.view.props.nodeViews });
  try {
    return view.dom.innerHTML;
  } finally {
    view.destroy();
  }
}

const childrenOf = (doc: PMNode) => Array.from({ length: doc.childCount }, (_, i) => doc.child(i));
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const around = (i: number) => range(Math.max(0, i - SELECTION_NEIGHBOURS), i + SELECTION_NEIGHBOURS);

describe("the blocks a windowed document shows", () => {
  const doc = () => open(longHtml()).state.doc;
  // [what, viewport as block indices (first, last) or null, selection as block indices, extra block, expected indices]
  const CASES: [string, [number, number] | null, [number, number], number | null, (n: number) => number[]][] = [
    ["the caret only", null, [2000, 2000], null, () => around(2000)],
    ["the caret at the start", null, [0, 0], null, () => around(0)],
    ["the viewport and a far caret", [100, 110], [3000, 3000], null, () => [...range(100, 110), ...around(3000)]],
    ["a selection from the start to the end", null, [0, -1], null, (n) => [...around(0), ...range(n - 1 - SELECTION_NEIGHBOURS, n - 1)]],
    ["the viewport holding the caret", [50, 60], [55, 55], null, () => range(50, 60)],
    ["a find match far away", [0, 3], [1, 1], 4200, () => [...range(0, 3), 4200]],
  ];
  it.each(CASES)("%s", (_what, viewport, [a, b], extra, expected) => {
    const d = doc();
    const n = d.childCount;
    const at = (i: number) => startOf(editor!, i < 0 ? n + i : i) + 1;
    const shown = blocksToShow(d, viewport && { from: startOf(editor!, viewport[0]), to: startOf(editor!, viewport[1] + 1) }, { from: at(a), to: at(b) }, extra === null ? [] : [at(extra)]);
    expect(shown).toEqual(expected(n).map((i) => startOf(editor!, i)));
  });
});

describe("the block holding a position", () => {
  it("is the block that starts at or before it, the last one at the document's end", () => {
    const doc = open(`<p>One</p><p></p>${blockHtml(9)}<h2>Two</h2>`).state.doc;
    for (let pos = -2; pos <= doc.content.size + 2; pos++) {
      let index = 0;
      let offset = 0;
      while (index < doc.childCount - 1 && offset + doc.child(index).nodeSize <= pos) offset += doc.child(index++).nodeSize;
      expect(blockAt(doc, pos), String(pos)).toEqual({ index, offset });
    }
  });
});

describe("the height cache", () => {
  it("keeps measured heights per block, estimates the others from what was measured, and forgets on a new width", () => {
    const ed = open(longHtml());
    const heights = new HeightCache(0.5, 20);
    const [a, b, c] = [ed.state.doc.child(0), ed.state.doc.child(1), ed.state.doc.child(2)];
    heights.setWidth(600);
    expect(heights.heightOf(a)).toBe(Math.max(20, Math.round(a.textContent.length * 0.5)));
    // Many blocks measured: the estimate follows their height per character.
    for (let i = 3; i < 100; i++) heights.record(ed.state.doc.child(i), ed.state.doc.child(i).textContent.length * 2);
    heights.record(b, 77);
    expect(heights.measured(b)).toBe(77);
    expect(heights.heightOf(b)).toBe(77);
    expect(heights.heightOf(c)).toBeCloseTo(c.textContent.length * 2, -1);
    heights.setWidth(800);
    expect(heights.measured(b)).toBeUndefined();
  });
});

describe("a windowed document in the editor", () => {
  it("leaves a short document as it was", () => {
    const ed = open(longHtml(50));
    expect(windowedDocumentKey.getState(ed.state)?.active).toBe(false);
    expect(ed.view.dom.querySelectorAll(`[${PLACEHOLDER}]`)).toHaveLength(0);
    expect(ed.view.dom.hasAttribute(WINDOWED)).toBe(false);
  });

  it("marks the editor's element while its document is windowed", () => {
    const ed = open(longHtml());
    expect(ed.view.dom.hasAttribute(WINDOWED)).toBe(true);
    replaceDocument(ed, longHtml(50));
    expect(ed.view.dom.hasAttribute(WINDOWED)).toBe(false);
  });

  it("shows the first blocks and the selection's, and placeholders with no text elsewhere", () => {
    const ed = open(longHtml());
    expect(ed.view.dom.children).toHaveLength(BLOCKS);
    expect(realBlocks(ed)).toEqual(range(0, INITIAL_BLOCKS - 1));
    const placeholder = ed.view.dom.children[3000] as HTMLElement;
    expect(placeholder.textContent).toBe("");
    expect(placeholder.getAttribute("contenteditable")).toBe("false");
    expect(placeholder.style.height).toMatch(/^\d+px$/);

    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 3000) + 3)));
    expect(realBlocks(ed)).toEqual([...range(0, INITIAL_BLOCKS - 1), ...around(3000)]);
    expect(ed.view.dom.children[3000]!.textContent).toBe("Paragraph 3000 of the long scene, and a word more.");
    // The caret is drawn in the real block.
    expect(ed.view.domAtPos(ed.state.selection.from).node.textContent).toContain("Paragraph 3000");
  });

  it("draws a long scene's blocks without walking the blocks before each one", () => {
    // Each block's view once looked itself up by the document's own walk from the first block.
    const element = document.createElement("div");
    document.body.appendChild(element);
    const ed = (editor = new Editor({ element, extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"), content: "" }));
    const n = WINDOWED_MIN_BLOCKS + 2000;
    const size = vi.spyOn(Object.getPrototypeOf(ed.state.doc) as PMNode, "nodeSize", "get");
    let reads = 0;
    try {
      replaceDocument(ed, longHtml(n));
      reads = size.mock.calls.length;
    } finally {
      size.mockRestore();
    }
    expect(ed.view.dom.children).toHaveLength(n);
    expect(realBlocks(ed)).toEqual(range(0, INITIAL_BLOCKS - 1));
    expect(reads).toBeLessThan(10 * n);
  }, 120_000);

  it("turns the old viewport back into placeholders when a new one is reported", () => {
    const ed = open(longHtml());
    const first = ed.view.dom.children[1];
    ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 2000), to: startOf(ed, 2010) } }));
    expect(realBlocks(ed)).toEqual([...around(0), ...range(2000, 2009)].filter((v, i, a) => a.indexOf(v) === i).sort((x, y) => x - y));
    // The caret's blocks were kept as they were; the others of the old viewport are placeholders.
    expect(ed.view.dom.children[1]).toBe(first);
    expect(ed.view.dom.children[30]!.hasAttribute(PLACEHOLDER)).toBe(true);
    expect(ed.view.dom.children[2005]!.textContent).toBe("Paragraph 2005 of the long scene, and a word more.");
  });

  it("cuts every run of placeholders into short stretches of inline ones, through turns and edits", () => {
    const ed = open(longHtml());
    // The longest stretch of inline placeholders between two blocks of the page's layout.
    const longestStretch = () => {
      let longest = 0;
      let stretch = 0;
      for (const child of Array.from(ed.view.dom.children)) {
        const inline = child.hasAttribute(PLACEHOLDER) && !child.hasAttribute(PLACEHOLDER_BREAK);
        stretch = inline ? stretch + 1 : 0;
        longest = Math.max(longest, stretch);
      }
      return longest;
    };
    const breaks = () => ed.view.dom.querySelectorAll(`[${PLACEHOLDER_BREAK}]`);
    expect(longestStretch()).toBeLessThan(PLACEHOLDER_BREAK_EVERY);
    expect(breaks().length).toBeGreaterThanOrEqual(Math.floor((BLOCKS - INITIAL_BLOCKS) / PLACEHOLDER_BREAK_EVERY));
    // Only placeholders are breaks.
    for (const brk of Array.from(breaks())) expect(brk.hasAttribute(PLACEHOLDER)).toBe(true);
    const steps: [string, () => void][] = [
      ["a new viewport", () => ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 2000), to: startOf(ed, 2100) } }))],
      ["the first blocks shown again", () => ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: 0, to: startOf(ed, 60) } }))],
      ["a letter typed into a far placeholder", () => ed.view.dispatch(ed.state.tr.insertText("q", startOf(ed, 3000) + 2))],
      ["the caret far away and back", () => {
        ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 4000) + 3)));
        ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, 1)));
      }],
      ["paragraphs pasted far away", () => {
        const pasted = Fragment.from(range(0, 199).map((i) => ed.schema.nodes.paragraph!.create(null, ed.schema.text(`Pasted ${i}.`))));
        ed.view.dispatch(ed.state.tr.insert(startOf(ed, 3500), pasted));
      }],
    ];
    for (const [what, step] of steps) {
      step();
      expect(longestStretch(), what).toBeLessThan(2 * PLACEHOLDER_BREAK_EVERY);
    }
    // A fresh view of the state draws the same breaks.
    expect(ed.view.dom.innerHTML).toBe(freshHtml(ed));
  }, 240_000);

  it("keeps positions and the saved text right through edits in, before and between placeholders", () => {
    const ed = open(longHtml());
    const texts = Array.from({ length: BLOCKS }, (_, i) => blockHtml(i));
    // Typing in a far block that is a placeholder, and in one that is shown.
    ed.view.dispatch(ed.state.tr.insertText("FAR ", startOf(ed, 3500) + 1));
    texts[3500] = texts[3500]!.replace("<p>", "<p>FAR ");
    ed.view.dispatch(ed.state.tr.insertText("NEAR ", startOf(ed, 2) + 1));
    texts[2] = texts[2]!.replace("<p>", "<p>NEAR ");
    // A new block between two placeholders, and a placeholder deleted.
    ed.view.dispatch(ed.state.tr.insert(startOf(ed, 4000), ed.schema.nodes.paragraph!.create(null, ed.schema.text("Between."))));
    texts.splice(4000, 0, "<p>Between.</p>");
    ed.view.dispatch(ed.state.tr.delete(startOf(ed, 4100), startOf(ed, 4101)));
    texts.splice(4100, 1);
    const saved = plainHtml(texts.join(""));
    expect(readDocument(ed.state.doc, ed.schema).html).toBe(saved);
    expect(ed.getHTML()).toBe(saved);
    // The page has one element per block, and the blocks shown hold their text.
    expect(ed.view.dom.children).toHaveLength(texts.length);
    expect(ed.view.dom.children[2]!.textContent).toBe("NEAR Paragraph 2 of the long scene, and a word more.");
    // Showing the edited far blocks shows their new text.
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 3500) + 2)));
    expect(ed.view.dom.children[3500]!.textContent).toBe("FAR Paragraph 3500 of the long scene, and a word more.");
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 4000) + 2)));
    expect(ed.view.dom.children[4000]!.textContent).toBe("Between.");
    expect(ed.view.dom.children[3500]!.hasAttribute(PLACEHOLDER)).toBe(true);
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 4100) + 2)));
    expect(ed.view.dom.children[4100]!.textContent).toBe(`Paragraph 4100 of the long scene, and a word more.`);
  });

  it("replaces every match across the whole document, shown or not", () => {
    const ed = open(longHtml());
    const tr = ed.state.tr;
    const matches = docMatches(ed.state.doc, /long scene/g);
    expect(matches).toHaveLength(BLOCKS - 2);
    replaceMatchesInTr(tr, matches, "short tale", false);
    ed.view.dispatch(tr);
    const html = readDocument(ed.state.doc, ed.schema).html;
    expect(html).not.toContain("long scene");
    expect(html.match(/short tale/g)).toHaveLength(matches.length);
    expect(ed.view.dom.children).toHaveLength(BLOCKS);
    expect(ed.view.dom.children[0]!.textContent).toBe("Paragraph 0 of the short tale, and a word more.");
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, BLOCKS - 1) + 1)));
    expect(ed.view.dom.children[BLOCKS - 1]!.textContent).toBe(`Paragraph ${BLOCKS - 1} of the short tale, and a word more.`);
  });

  it("selects everything across the placeholders, and a typed letter replaces it all", () => {
    const ed = open(longHtml());
    ed.view.dispatch(ed.state.tr.setSelection(new AllSelection(ed.state.doc)));
    expect(ed.state.doc.textBetween(ed.state.selection.from, ed.state.selection.to, "\n").split("\n")).toHaveLength(BLOCKS + 1);
    ed.view.dispatch(ed.state.tr.insertText("x"));
    expect(ed.getHTML()).toBe(plainHtml("<p>x</p>"));
    expect(ed.view.dom.textContent).toBe("x");
  });

  /** The program's find open on `term` in the scene of `ed`, its highlight drawn. */
  async function find(ed: Editor, term: string, count: number, activeMatchIndex: number) {
    const { useFindReplaceStore } = await import("../../stores/findReplaceStore");
    const { useEditorStore } = await import("../../stores/editorStore");
    const { searchHighlightKey } = await import("../../extensions/SearchHighlight");
    useEditorStore.setState({ activeSceneId: "s1", activeSectionId: null });
    const unit = { contentId: "s1", contentType: "scene" as const, chapterId: null, category: null, count, contentCount: count, metadataCount: 0 };
    useFindReplaceStore.setState({ isOpen: true, searchTerm: term, activeMatchIndex, matchesPerContent: [unit] });
    ed.view.dispatch(ed.state.tr.setMeta(searchHighlightKey, true));
    return { useFindReplaceStore, searchHighlightKey };
  }

  it("shows the block of the current find match", async () => {
    const ed = open(longHtml());
    const { useFindReplaceStore } = await find(ed, "Paragraph 4321 ", 1, 1);
    expect(ed.view.dom.children[4321]!.hasAttribute(PLACEHOLDER)).toBe(false);
    expect(ed.view.dom.querySelector(".search-match-active")?.textContent).toBe("Paragraph 4321 ");
    useFindReplaceStore.setState({ isOpen: false, searchTerm: "" });
  });

  it("warms the typing path after a long document is shown without changing the document or its history", async () => {
    const ed = open(longHtml());
    const doc = ed.state.doc;
    const updates = vi.fn();
    ed.on("update", updates);
    const apply = vi.spyOn(ed.state, "apply");
    // The last piece reads where the caret is on the page.
    const coords = vi.spyOn(ed.view, "coordsAtPos");
    await vi.waitFor(() => expect(coords).toHaveBeenCalled(), { timeout: 30_000, interval: 20 });
    // A letter, a space and a paste, each into a state thrown away.
    expect(apply).toHaveBeenCalledTimes(3);
    expect(ed.state.doc).toBe(doc);
    expect(updates).not.toHaveBeenCalled();
    expect(undoDepth(ed.state)).toBe(0);
  });

  it("updates only the blocks an update changed, and draws what a fresh view of the state draws", async () => {
    const ed = open(longHtml());
    // Decorations of a test's own: a widget, marks across blocks.
    let extra = DecorationSet.empty;
    ed.registerPlugin(new Plugin({ props: { decorations: () => extra } }));
    // Marks in every block: the find highlight of a word each paragraph holds.
    const { useFindReplaceStore, searchHighlightKey } = await find(ed, "word", BLOCKS, 0);
    const { useEditorStore } = await import("../../stores/editorStore");
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 30) + 5)));
    const caret = () => ed.state.selection.from;
    const findAgain = (state: Partial<ReturnType<typeof useFindReplaceStore.getState>>) => {
      useFindReplaceStore.setState(state);
      return ed.state.tr.setMeta(searchHighlightKey, true);
    };
    const twoBlocks = () => {
      const tr = ed.state.tr.insertText("a", startOf(ed, 31) + 1);
      return tr.insertText("b", tr.mapping.map(startOf(ed, 33) + 1));
    };
    const paragraphs = (n: number, word = "Pasted") => Fragment.from(Array.from({ length: n }, (_, i) => ed.schema.nodes.paragraph!.create(null, ed.schema.text(`${word} ${i}.`))));
    // A paste: the clipboard's paragraphs, open at both ends, in place of the selection.
    const paste = (n: number) => ed.state.tr.replaceSelection(new Slice(paragraphs(n), 1, 1));
    const at = (pos: number) => ed.state.tr.setSelection(TextSelection.create(ed.state.doc, pos));
    /** The state after `command` runs with the caret at `pos`. */
    const command = (pos: () => number, run: (state: EditorState, dispatch: (tr: Transaction) => void) => boolean) => () => {
      const placed = ed.state.apply(at(pos()));
      let done: Transaction | null = null;
      expect(run(placed, (tr) => (done = tr))).toBe(true);
      return placed.apply(done!);
    };
    const endOf = (i: number) => startOf(ed, i + 1) - 1;
    const blockWith = (text: string) => childrenOf(ed.state.doc).findIndex((b) => b.textContent.includes(text));
    const withExtra = (deco: () => DecorationSet) => () => {
      extra = deco();
      return ed.state.tr.setMeta("extra", true);
    };
    const focusMode = (mode: string) => () => {
      useEditorStore.setState({ focusHighlight: mode } as never);
      return ed.state.tr.setMeta(focusHighlightKey, true);
    };
    // [what, the update, whether the page updates the changed blocks alone]
    const updates: [string, () => Transaction | EditorState, boolean][] = [
      ["a letter at the caret", () => ed.state.tr.insertText("q"), true],
      ["a word the find marks", () => ed.state.tr.insertText(" word "), true],
      ["a letter deleted", () => ed.state.tr.delete(caret() - 1, caret()), true],
      ["a letter in a far placeholder", () => ed.state.tr.insertText("far", startOf(ed, 3000) + 2), true],
      ["the block split", () => ed.state.tr.split(caret()), true],
      ["Enter in the middle of a paragraph", command(() => startOf(ed, 35) + 9, splitBlock), true],
      ["Enter at the end of a paragraph: an empty one with the placeholder text", command(() => endOf(36), splitBlock), true],
      ["a letter in the empty paragraph", () => ed.state.tr.insertText("e"), true],
      ["Enter at the start of a paragraph", command(() => startOf(ed, 40) + 1, splitBlock), true],
      ["Backspace at a paragraph's start", command(() => startOf(ed, 42) + 1, joinBackward), true],
      ["Backspace at the start of the paragraph after the heading", command(() => startOf(ed, blockWith("A heading") + 1) + 1, joinBackward), true],
      ["Enter in a quoted paragraph", command(() => startOf(ed, blockWith("quoted one")) + 5, splitBlock), true],
      ["the quote's first paragraph lifted out of it", command(() => startOf(ed, blockWith("quoted one")) + 3, lift), true],
      ["a paste of three paragraphs", () => paste(3), true],
      ["a paste of three hundred paragraphs, most far from the caret", () => paste(300), true],
      ["the paste undone", () => { let done: Transaction | null = null; undo(ed.state, (tr) => (done = tr)); return done!; }, true],
      ["a stretch of four paragraphs deleted", () => ed.state.tr.delete(startOf(ed, 44) + 3, startOf(ed, 48) + 3), true],
      ["a paragraph between two far placeholders", () => ed.state.tr.insert(startOf(ed, 3500), paragraphs(1, "Between").child(0)), true],
      ["a far placeholder deleted", () => ed.state.tr.delete(startOf(ed, 3600), startOf(ed, 3601)), true],
      ["two paragraphs at the end", () => ed.state.tr.insert(ed.state.doc.content.size, paragraphs(2, "End")), true],
      ["the last three paragraphs deleted", () => ed.state.tr.delete(startOf(ed, ed.state.doc.childCount - 3), ed.state.doc.content.size), true],
      ["two blocks changed", twoBlocks, true],
      ["the current match in a shown block", () => findAgain({ activeMatchIndex: 31 }), true],
      ["the current match moved to the next shown block", () => findAgain({ activeMatchIndex: 32 }), true],
      ["another find, marks in every block", () => findAgain({ searchTerm: "more", activeMatchIndex: 0 }), true],
      ["a find that marks a few blocks", () => findAgain({ searchTerm: "Paragraph 3" }), true],
      ["the find closed", () => { useFindReplaceStore.setState({ isOpen: false }); return ed.state.tr.setMeta(searchHighlightKey, true); }, true],
      ["the find opened again", () => findAgain({ isOpen: true, searchTerm: "word" }), true],
      ["a letter, the caret far away", () => { const tr = ed.state.tr.insertText("z"); return tr.setSelection(TextSelection.create(tr.doc, startOf(ed, 3900) + 2)); }, true],
      ["a letter there", () => ed.state.tr.insertText("y"), true],
      ["Enter there", () => ed.state.tr.split(caret()), true],
      ["a new viewport far away, its blocks drawn and the old ones placeholders", () => ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 2000), to: startOf(ed, 2060) } }), true],
      ["the focus mode's marks on every other block", focusMode("paragraph"), true],
      ["Enter in the focus mode", () => ed.state.tr.split(caret()), true],
      ["the focus mode off", focusMode("off"), true],
      ["a widget between two blocks", withExtra(() => DecorationSet.create(ed.state.doc, [Decoration.widget(startOf(ed, 3901), () => document.createElement("hr"))])), false],
      ["the widget gone", withExtra(() => DecorationSet.empty), false],
      ["a mark across two blocks", withExtra(() => DecorationSet.create(ed.state.doc, [Decoration.inline(startOf(ed, 3901) + 2, startOf(ed, 3902) + 4, { class: "across" })])), false],
      ["that mark gone", withExtra(() => DecorationSet.empty), false],
      ["everything replaced by a letter", () => ed.state.tr.setSelection(new AllSelection(ed.state.doc)).insertText("x"), true],
    ];
    try {
      for (const [what, update, alone] of updates) {
        const result = update();
        const next = result instanceof Transaction ? ed.state.apply(result) : result;
        // The page's update alone, without the plug-ins' steps; the editor's walk asks every
        // top-level block's marks.
        const blocks = new Set(childrenOf(next.doc));
        const forChild = vi.spyOn(DecorationSet.prototype, "forChild");
        ed.view.updateState(next);
        const walked = forChild.mock.calls.filter(([, node]) => blocks.has(node)).length;
        forChild.mockRestore();
        const fresh = new EditorView(document.createElement("div"), { state: ed.view.state, nodeViews: ed.view.props.nodeViews });
        try {
          expect(ed.view.dom.innerHTML, what).toBe(fresh.dom.innerHTML);
        } finally {
          fresh.destroy();
        }
        // The editor's record of the page: one view per block, each for its node, on the page in order.
        const page = pageBlocks(ed.view);
        expect(page.length === ed.state.doc.childCount && page.every((b, i) => b.node === ed.state.doc.child(i)), what).toBe(true);
        let el = ed.view.dom.firstElementChild;
        let inOrder = 0;
        for (const b of page) {
          while (el && el !== b.dom) el = el.nextElementSibling;
          if (!el) break;
          inOrder++;
          el = el.nextElementSibling;
        }
        expect(inOrder, `${what}: the blocks' elements in order`).toBe(page.length);
        expect(walked === 0, `${what}: ${walked} blocks' marks asked`).toBe(alone);
      }
      // The caret's place on the page and back.
      const { node, offset } = ed.view.domAtPos(ed.state.selection.from);
      expect(ed.view.posAtDOM(node, offset)).toBe(ed.state.selection.from);
    } finally {
      useFindReplaceStore.setState({ isOpen: false, searchTerm: "" });
      useEditorStore.setState({ focusHighlight: "off" } as never);
    }
  }, 120_000);

  it("updates only the pasted blocks after a paste inside a word marked misspelled, whose mark goes", () => {
    if (typeof ClipboardEvent === "undefined") vi.stubGlobal("ClipboardEvent", class extends Event {});
    const element = document.createElement("div");
    document.body.appendChild(element);
    const ed = (editor = new Editor({ element, extensions: createEditorExtensions(), content: "" }));
    replaceDocument(ed, longHtml().replace("Paragraph 100 of", "Paragraph 100 wrod of"));
    const block = startOf(ed, 100);
    const from = block + 1 + "Paragraph 100 ".length;
    useSpellCheckStore.setState({ ready: true, enabled: true, ignoredWords: new Set(), misspelledWords: new Map([[String(block), [{ word: "wrod", from, to: from + 4 }]]]) });
    try {
      ed.view.dispatch(ed.state.tr.setMeta(spellCheckHighlightKey, true).setSelection(TextSelection.create(ed.state.doc, from + 2)));
      expect(spellCheckHighlightKey.getState(ed.state)!.set.find().map((d) => [d.from, d.to])).toEqual([[from, from + 4]]);
      // The editor's paste of three paragraphs, its plug-ins' steps applied before the page's update.
      let pasted: Transaction | null = null;
      const dispatch = ed.view.dispatch;
      ed.view.dispatch = (tr) => void (pasted = tr);
      ed.view.pasteText("one two\n\nthree four\n\nfive");
      ed.view.dispatch = dispatch;
      const next = ed.state.applyTransaction(pasted!).state;
      const blocks = new Set(childrenOf(next.doc));
      const forChild = vi.spyOn(DecorationSet.prototype, "forChild");
      ed.view.updateState(next);
      const walked = forChild.mock.calls.filter(([, node]) => blocks.has(node)).length;
      forChild.mockRestore();
      expect(spellCheckHighlightKey.getState(ed.state)!.set.find()).toEqual([]);
      expect(walked, "blocks' marks asked").toBe(0);
      expect(ed.state.doc.child(100).textContent).toBe("Paragraph 100 wrone two");
    } finally {
      useSpellCheckStore.setState({ ready: false, misspelledWords: new Map() });
    }
  });

  it("keeps the page right through a run of edits that add and remove blocks, each drawn as a fresh view draws it", () => {
    // (The page's paste event, which the test's document lacks.)
    if (typeof ClipboardEvent === "undefined") vi.stubGlobal("ClipboardEvent", class extends Event {});
    const ed = open(longHtml());
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 100) + 4)));
    const fresh = () => freshHtml(ed);
    // Enter, letters, Backspace at the start, and a paste, each through the editor's dispatch.
    for (let round = 0; round < 6; round++) {
      splitBlock(ed.state, ed.view.dispatch);
      ed.view.dispatch(ed.state.tr.insertText(`r${round}`));
      if (round % 2 === 1) {
        ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, ed.state.selection.$from.before(1) + 1)));
        joinBackward(ed.state, ed.view.dispatch);
      }
      if (round % 3 === 2) ed.view.pasteText(`one ${round}\n\ntwo ${round}\n\nthree ${round}`);
      expect(ed.view.dom.innerHTML, `round ${round}`).toBe(fresh());
    }
    expect(ed.view.dom.children).toHaveLength(ed.state.doc.childCount);
  }, 60_000);

  it("looks one by one only at the blocks an edit changed, and plans what a walk of every block plans", async () => {
    if (typeof ClipboardEvent === "undefined") vi.stubGlobal("ClipboardEvent", class extends Event {});
    const ed = open(longHtml());
    // Marks in every block: the find highlight of a word each paragraph holds.
    const { useFindReplaceStore, searchHighlightKey } = await find(ed, "word", BLOCKS, 0);
    const { useEditorStore } = await import("../../stores/editorStore");
    const at = (pos: number) => ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, pos)));
    at(startOf(ed, 30) + 5);
    // Each update of the page: what it planned, against a walk of every block, and the blocks it looked at.
    type DocView = { updateInner(node: PMNode, outer: unknown, inner: unknown, ...rest: unknown[]): void };
    const docView = (ed.view as unknown as { docView: DocView }).docView;
    const updateInner = docView.updateInner;
    const ids = new Map<unknown, number>();
    const idOf = (value: unknown) => ids.get(value) ?? (ids.set(value, ids.size), ids.size - 1);
    const summary = (plan: ReturnType<typeof planBlocks>) =>
      plan && {
        ...plan,
        steps: plan.steps.map((step) => [step.index, step.from, step.offset, step.outer.map(idOf), ((step.inner as { members?: unknown[] }).members ?? [step.inner]).map(idOf)]),
      };
    const seen: { visits: number; damage: number; located: unknown; whole: unknown }[] = [];
    docView.updateInner = function (this: DocView, node, outer, inner, ...rest) {
      const planned = { located: summary(planBlocks(this as never, node, inner)), whole: summary(planBlocks(this as never, node, inner, true)) };
      const before = { ...planCounts };
      updateInner.call(this, node, outer, inner, ...rest);
      seen.push({ ...planned, visits: planCounts.blocks - before.blocks, damage: planCounts.damage - before.damage });
    };
    const fresh = () => freshHtml(ed);
    const focusMode = (mode: string) => {
      useEditorStore.setState({ focusHighlight: mode } as never);
      ed.view.dispatch(ed.state.tr.setMeta(focusHighlightKey, true));
    };
    const all = Number.POSITIVE_INFINITY;
    // [what, the edit through the editor, at most this many blocks looked at one by one]
    const edits: [string, () => void, number][] = [
      ["a letter typed", () => ed.view.dispatch(ed.state.tr.insertText("q")), 1],
      ["a word the find marks", () => ed.view.dispatch(ed.state.tr.insertText(" word ")), 1],
      ["Enter", () => ed.commands.enter(), 2],
      ["a letter in the new paragraph", () => ed.view.dispatch(ed.state.tr.insertText("n")), 1],
      ["a paste of three paragraphs", () => ed.view.pasteText("one word\n\ntwo\n\nthree word"), 3],
      ["a letter after the paste", () => ed.view.dispatch(ed.state.tr.insertText("p")), 1],
      ["Backspace at a paragraph's start", () => (at(startOf(ed, 50) + 1), ed.commands.joinBackward()), 1],
      ["a deletion across five blocks", () => (ed.commands.setTextSelection({ from: startOf(ed, 60) + 4, to: startOf(ed, 65) + 4 }), ed.commands.deleteSelection()), 6],
      ["the deletion undone", () => ed.commands.undo(), 6],
      ["the paste undone", () => (ed.commands.undo(), ed.commands.undo(), ed.commands.undo()), 20],
      ["an element put into a drawn block by another hand, then a letter", () => {
        pageBlocks(ed.view)[20]!.dom.appendChild(document.createElement("span"));
        (ed.view as unknown as { domObserver: { flush(): void } }).domObserver.flush();
        ed.view.dispatch(ed.state.tr.insertText("d"));
      }, 12],
      ["a letter in a far placeholder", () => ed.view.dispatch(ed.state.tr.insertText("far", startOf(ed, 3000) + 2)), 1],
      ["the current match moved", () => (useFindReplaceStore.setState({ activeMatchIndex: 40 }), ed.view.dispatch(ed.state.tr.setMeta(searchHighlightKey, true))), 2],
      ["the focus mode's marks", () => focusMode("paragraph"), all],
      ["a letter in the focus mode", () => ed.view.dispatch(ed.state.tr.insertText("f")), 1],
      ["Enter in the focus mode", () => ed.commands.enter(), 2],
      ["the focus mode off", () => focusMode("off"), all],
      ["the caret far away", () => at(startOf(ed, 3900) + 2), 5],
      ["a letter there", () => ed.view.dispatch(ed.state.tr.insertText("y")), 1],
      ["a new viewport far away", () => ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 2000), to: startOf(ed, 2060) } })), all],
      ["everything replaced by a letter", () => (ed.commands.selectAll(), ed.view.dispatch(ed.state.tr.insertText("x"))), all],
    ];
    try {
      for (const [what, edit, most] of edits) {
        seen.length = 0;
        edit();
        expect(seen.length, `${what}: the page updated`).toBeGreaterThan(0);
        for (const { located, whole, visits, damage } of seen) {
          expect(located, what).toEqual(whole);
          expect(visits, `${what}: blocks looked at`).toBeLessThanOrEqual(most);
          // Damage is read in the blocks drawn with their text (the viewport's and the caret's).
          if (most < all) expect(damage, `${what}: blocks whose damage was read`).toBeLessThan(100);
        }
        expect(ed.view.dom.innerHTML, what).toBe(fresh());
        const page = pageBlocks(ed.view);
        expect(page.length === ed.state.doc.childCount && page.every((b, i) => b.node === ed.state.doc.child(i)), what).toBe(true);
      }
    } finally {
      docView.updateInner = updateInner;
      useFindReplaceStore.setState({ isOpen: false, searchTerm: "" });
      useEditorStore.setState({ focusHighlight: "off" } as never);
    }
  }, 120_000);

  it("reads the sizes of a few blocks, not of every block, when a letter is typed", () => {
    const ed = open(longHtml());
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 30) + 5)));
    ed.view.dispatch(ed.state.tr.insertText("a"));
    const next = ed.state.apply(ed.state.tr.insertText("b"));
    const blocks = new Set(childrenOf(next.doc));
    const size = vi.spyOn(Object.getPrototypeOf(next.doc) as PMNode, "nodeSize", "get");
    ed.view.updateState(next);
    const read = size.mock.contexts.filter((node) => blocks.has(node as PMNode)).length;
    size.mockRestore();
    expect(ed.state.doc.child(30).textContent).toContain("ab");
    // The blocks up to the caret, which the selection's place on the page is found by.
    expect(read).toBeLessThan(100);
  });
});

describe("the window's step of a key", () => {
  it("reads a few blocks' sizes at a letter, an Enter and a deletion near the end of 15,000 blocks, and shows what a fresh window shows", () => {
    const ed = open(longHtml(15_000));
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, 14_900) + 5)));
    const proto = Object.getPrototypeOf(ed.state.doc) as PMNode;
    const edits: [string, (state: EditorState) => Transaction][] = [
      ["a letter", (state) => state.tr.insertText("a")],
      ["Enter", (state) => state.tr.split(state.selection.from)],
      ["a deletion across two blocks", (state) => state.tr.delete(startOf(ed, 14_890) + 2, startOf(ed, 14_891) + 2)],
    ];
    for (const [what, edit] of edits) {
      const tr = edit(ed.state);
      const previous = windowedDocumentKey.getState(ed.state)!;
      const next = ed.state.apply(tr);
      const blocks = new Set(childrenOf(next.doc));
      const size = vi.spyOn(proto, "nodeSize", "get");
      let read = 0;
      let step: ReturnType<typeof windowStateField.apply>;
      try {
        step = windowStateField.apply(tr, previous, next);
        read = size.mock.contexts.filter((node) => blocks.has(node as PMNode)).length;
      } finally {
        size.mockRestore();
      }
      expect(read, what).toBeLessThan(100);
      // The blocks found by the starts carried over from the document before, against a fresh walk's.
      const fresh = next.doc.copy(next.doc.content);
      expect([...step.shown.values()].sort((a, b) => a - b), what).toEqual(blocksToShow(fresh, step.viewport, next.selection));
      expect([...step.shown.entries()].every(([node, at]) => next.doc.nodeAt(at) === node), what).toBe(true);
      ed.view.updateState(next);
    }
  }, 120_000);
});

describe("the positions of a windowed document's blocks", () => {
  // The document's view and its reads by the blocks' starts.
  type Desc = { node: PMNode | null; dom: Node; children: Desc[]; posBefore: number; posBeforeChild(child: Desc): number; descAt(pos: number): Desc | undefined; domFromPos(pos: number, side: number): { node: Node; offset: number }; parseRange(from: number, to: number): { node: Node; from: number; to: number; fromOffset: number; toOffset: number } };
  const READS = ["posBeforeChild", "descAt", "domFromPos", "parseRange"] as const;
  const rootOf = (ed: Editor) => (ed.view as unknown as { docView: Desc }).docView;

  /** What the page answers for block starts, positions inside blocks and DOM places, as labels. */
  function reads(ed: Editor, blocks: number[]): unknown[] {
    const root = rootOf(ed);
    const ids = new Map<unknown, number>();
    const id = (value: unknown) => (value === undefined ? -1 : (ids.get(value) ?? (ids.set(value, ids.size), ids.size - 1)));
    const out: unknown[] = [];
    const end = ed.state.doc.content.size;
    for (const i of blocks) {
      const child = root.children[i]!;
      const start = startOf(ed, i);
      const size = ed.state.doc.child(i).nodeSize;
      out.push(["before", i, child.posBefore, root.posBeforeChild(child)]);
      for (const pos of [start, start + 1, start + 2, start + (size >> 1), start + size - 1]) {
        if (pos > end) continue;
        const place = (side: number) => {
          const { node, offset } = root.domFromPos(pos, side);
          return [id(node), offset, ed.view.posAtDOM(node, offset, side)];
        };
        out.push(["at", pos, id(root.descAt(pos)), place(-1), place(1), ed.view.domAtPos(pos).offset]);
      }
      const range = (from: number, to: number) => {
        const r = root.parseRange(from, to);
        return [id(r.node), r.from, r.to, r.fromOffset, r.toOffset];
      };
      out.push(["parse", i, range(start + 1, start + size - 1), range(start + 2, start + 3), range(start, start + size), range(start + 1, start + size), range(start + 1, Math.min(end, start + size + 3))]);
      // The places before and after it in the editor's element, then every place of its own elements and text.
      for (const offset of [i, i + 1]) out.push(["root", offset, ed.view.posAtDOM(ed.view.dom, offset, -1), ed.view.posAtDOM(ed.view.dom, offset, 1)]);
      const walker = document.createTreeWalker(child.dom);
      for (let node: Node | null = walker.currentNode; node; node = walker.nextNode()) {
        const length = node.nodeType === 3 ? (node as Text).length : node.childNodes.length;
        for (const offset of new Set([0, length >> 1, length])) out.push(["dom", i, offset, ed.view.posAtDOM(node, offset, -1), ed.view.posAtDOM(node, offset, 1)]);
      }
    }
    return out;
  }

  /** The same reads by the editor's own walk of the blocks. */
  function walkedReads(ed: Editor, blocks: number[]): unknown[] {
    const root = rootOf(ed) as unknown as Record<string, unknown>;
    const own = READS.map((name) => [name, root[name]] as const);
    for (const [name] of own) delete root[name];
    try {
      return reads(ed, blocks);
    } finally {
      for (const [name, read] of own) root[name] = read;
    }
  }

  it("answers every read between the page and positions as the editor's own walk does, through a run of edits", () => {
    if (typeof ClipboardEvent === "undefined") vi.stubGlobal("ClipboardEvent", class extends Event {});
    const ed = open(longHtml());
    expect(Object.keys(rootOf(ed))).toEqual(expect.arrayContaining([...READS]));
    const at = (pos: number) => ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, pos)));
    const caretBlock = () => ed.state.selection.$head.index(0);
    // A letter typed into the page's own text, read back by the editor's observer.
    const typeIntoPage = (letter: string) => {
      const { node, offset } = ed.view.domAtPos(ed.state.selection.head);
      const text = node.nodeType === 3 ? (node as Text) : (node.childNodes[offset] ?? node.childNodes[offset - 1])!;
      text.textContent += letter;
      (ed.view as unknown as { domObserver: { flush(): void } }).domObserver.flush();
      expect(ed.state.doc.child(caretBlock()).textContent.endsWith(letter)).toBe(true);
    };
    // [what, the edit]
    const edits: [string, () => void][] = [
      ["opened", () => at(startOf(ed, 40) + 3)],
      ["a letter typed", () => ed.view.dispatch(ed.state.tr.insertText("q"))],
      ["a letter typed into the page", () => typeIntoPage("z")],
      ["Enter", () => ed.commands.enter()],
      ["Enter again and a letter", () => (ed.commands.enter(), ed.view.dispatch(ed.state.tr.insertText("n")))],
      ["a deletion across four blocks", () => (ed.commands.setTextSelection({ from: startOf(ed, 35) + 4, to: startOf(ed, 39) + 4 }), ed.commands.deleteSelection())],
      ["a paste of three paragraphs", () => ed.view.pasteText("one word\n\ntwo\n\nthree word")],
      ["Backspace at a paragraph's start", () => (at(startOf(ed, 37) + 1), ed.commands.joinBackward())],
      ["the paste and the join undone", () => (ed.commands.undo(), ed.commands.undo(), ed.commands.undo())],
      ["a letter and Enter through the editor's own update", () => {
        for (const edit of [() => ed.view.dispatch(ed.state.tr.insertText("o")), () => ed.commands.enter()]) {
          (rootOf(ed) as unknown as { damage: number }).damage |= 2;
          edit();
        }
      }],
      ["the caret far away and a letter", () => (at(startOf(ed, 4200) + 2), ed.view.dispatch(ed.state.tr.insertText("y")))],
      ["a paste there", () => ed.view.pasteText("far one\n\nfar two")],
      ["a new viewport far away", () => ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 2000), to: startOf(ed, 2060) } }))],
      ["everything undone", () => ed.commands.undo()],
    ];
    for (const [what, edit] of edits) {
      edit();
      const count = ed.state.doc.childCount;
      const caret = caretBlock();
      const blocks = [...new Set([0, 1, 7, 9, ...range(Math.max(0, caret - 3), Math.min(count - 1, caret + 3)), ...range(0, Math.floor((count - 1) / 97)).map((k) => k * 97), 2030, count - 2, count - 1])];
      const ours = reads(ed, blocks);
      expect(ours, what).toEqual(walkedReads(ed, blocks));
      expect(ours.length, what).toBeGreaterThan(blocks.length * 8);
    }
  }, 120_000);

  it("reads a few blocks' sizes for each read at the caret, wherever it is in a scene of 15,000 blocks", () => {
    if (typeof ClipboardEvent === "undefined") vi.stubGlobal("ClipboardEvent", class extends Event {});
    const ed = open(longHtml(15_000));
    const caretAt = (i: number) => ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, startOf(ed, i) + 5)));
    const proto = Object.getPrototypeOf(ed.state.doc) as PMNode;
    // The top-level blocks whose size each read asked, with the index's builds.
    const visits = (read: () => void) => {
      const blocks = new Set(childrenOf(ed.state.doc));
      const built = indexCounts.built;
      const size = vi.spyOn(proto, "nodeSize", "get");
      try {
        read();
        return size.mock.contexts.filter((node) => blocks.has(node as PMNode)).length + (indexCounts.built - built) * blocks.size;
      } finally {
        size.mockRestore();
      }
    };
    const root = rootOf(ed);
    const readsAtCaret: [string, () => void][] = [
      ["posAtDOM", () => {
        const { node, offset } = ed.view.domAtPos(ed.state.selection.head);
        ed.view.posAtDOM(node, offset);
      }],
      ["domAtPos", () => ed.view.domAtPos(ed.state.selection.head)],
      ["a block's posBefore", () => root.children[ed.state.selection.$head.index(0)]!.posBefore],
      ["a shown block's below", () => root.children[ed.state.selection.$head.index(0) + 2]!.posBefore],
      ["descAt", () => root.descAt(ed.state.selection.$head.before(1))],
      ["parseRange", () => root.parseRange(ed.state.selection.$head.start(1), ed.state.selection.$head.end(1))],
    ];
    // [what, the edit before the reads]
    const steps: [string, () => void][] = [
      ["the caret near the end", () => caretAt(14_900)],
      ["a letter typed", () => ed.view.dispatch(ed.state.tr.insertText("a"))],
      ["Enter", () => ed.commands.enter()],
      ["a paste of two paragraphs", () => ed.view.pasteText("one\n\ntwo")],
      // (Damage of the document's own list of blocks sends an update to the editor's own walk, as an IME composition does.)
      ["a letter through the editor's own update", () => ((root as unknown as { damage: number }).damage |= 2, ed.view.dispatch(ed.state.tr.insertText("b")))],
      ["the caret in the middle", () => caretAt(7_500)],
    ];
    // The first read after opening builds the index once.
    root.posBeforeChild(root.children[100]!);
    for (const [what, step] of steps) {
      step();
      for (const [read, run] of readsAtCaret) expect(visits(run), `${what}: ${read}`).toBeLessThan(20);
    }
    expect(ed.state.doc.childCount).toBeGreaterThan(15_000);
  }, 120_000);
});

describe("the spelling marks of a windowed document", () => {
  // Every text block holds the misspelled word "wrod" once; the blockquote of block 9 holds two.
  const WORD = "wrod";
  const spelledHtml = () => longHtml().replaceAll(" of the long scene", ` ${WORD} of the long scene`).replace("quoted one", `quoted ${WORD} one`).replace("quoted two", `quoted two ${WORD}`);

  function openSpelled(): Editor {
    useSpellCheckStore.setState({ ready: true, enabled: true, ignoredWords: new Set(), personalDictionary: [], misspelledWords: new Map(), _checkedHashes: new Map() });
    const element = document.createElement("div");
    document.body.appendChild(element);
    const ed = (editor = new Editor({ element, extensions: createEditorExtensions(), content: "" }));
    replaceDocument(ed, spelledHtml());
    return ed;
  }

  /** The checker's findings for every text block of the document, by block key. */
  function findingsOf(doc: PMNode): { paragraphs: ParagraphToCheck[]; found: Map<string, SpellFinding[]> } {
    const paragraphs = blocksToCheck(doc, new WeakMap()).check;
    const found = new Map<string, SpellFinding[]>();
    for (const p of paragraphs) {
      const at = p.text.indexOf(WORD);
      if (at >= 0) found.set(p.key, [{ word: WORD, from: p.startPos + at, to: p.startPos + at + WORD.length }]);
    }
    return { paragraphs, found };
  }

  /** Each drawn block's marks as [from, to] in the layer's set, and as the whole result gives them. */
  function drawnMarks(ed: Editor): { shown: [number, number][]; whole: [number, number][] } {
    const { doc } = ed.state;
    const layer = spellCheckHighlightKey.getState(ed.state)!;
    const whole = DecorationSet.create(doc, allMarks(layer, doc));
    const expected = DecorationSet.create(
      doc,
      [...findingsOf(doc).found.values()].flat().map((f) => Decoration.inline(f.from, f.to, {}, { word: f.word })),
    );
    // Every mark of the document, drawn or aside, is the whole result's.
    expect(whole.find().map((d) => [d.from, d.to])).toEqual(expected.find().map((d) => [d.from, d.to]));
    const shown: [number, number][] = [];
    const fromWhole: [number, number][] = [];
    for (const index of realBlocks(ed)) {
      const offset = startOf(ed, index);
      const block = doc.child(index);
      const at = (set: DecorationSet) => set.find(offset, offset + block.nodeSize).map((d): [number, number] => [d.from, d.to]);
      shown.push(...at(layer.set));
      fromWhole.push(...at(expected));
    }
    return { shown, whole: fromWhole };
  }

  /** The marks the page draws, as [block index, the marked text]. */
  function pageMarks(ed: Editor): [number, string][] {
    const blocks = Array.from(ed.view.dom.children);
    return Array.from(ed.view.dom.querySelectorAll(".spelling-marker")).map((m) => [blocks.findIndex((b) => b.contains(m)), m.textContent ?? ""]);
  }

  /** [what, the result applied as the layer's step metadata] */
  const RESULTS: [string, (ed: Editor, paragraphs: ParagraphToCheck[]) => object | true][] = [
    ["the first check of every text block", (_ed, paragraphs) => ({ paragraphs })],
    ["every mark built again (a word added or ignored)", () => true],
    [
      "a check of a few blocks, one of them typed into meanwhile",
      (ed, paragraphs) => {
        ed.view.dispatch(ed.state.tr.insertText("x", paragraphs[3]!.startPos + 2));
        return { paragraphs: [paragraphs[3]!, paragraphs[2000]!, paragraphs[4000]!] };
      },
    ],
  ];

  it.each(RESULTS)("applies %s making the sets of the drawn blocks only, and draws the marks the whole result gives", (_what, result) => {
    const ed = openSpelled();
    try {
      const { paragraphs, found } = findingsOf(ed.state.doc);
      if (_what.startsWith("a check of a few")) {
        useSpellCheckStore.setState({ misspelledWords: found });
        ed.view.dispatch(ed.state.tr.setMeta(spellCheckHighlightKey, true));
      }
      const meta = result(ed, paragraphs);
      useSpellCheckStore.setState({ misspelledWords: findingsOf(ed.state.doc).found });
      const made = vi.spyOn(DecorationSet, "create");
      ed.view.dispatch(ed.state.tr.setMeta(spellCheckHighlightKey, meta).setMeta("addToHistory", false));
      const sets = made.mock.calls.length;
      made.mockRestore();
      const drawn = realBlocks(ed).length;
      const inSet = (spellCheckHighlightKey.getState(ed.state)!.set as unknown as { children: unknown[] }).children.length / 3;
      expect(sets, `blocks given a set (${drawn} drawn of ${ed.state.doc.childCount})`).toBeLessThanOrEqual(drawn);
      expect(inSet, "blocks in the page's set").toBeLessThanOrEqual(drawn);
      const before = drawnMarks(ed);
      expect(before.shown.length).toBeGreaterThan(0);
      expect(before.shown).toEqual(before.whole);
      expect(pageMarks(ed)).toEqual(before.shown.map(([from]) => [ed.state.doc.resolve(from).index(0), WORD]));
      // A viewport far away: its blocks come in with their marks; those that left keep theirs aside.
      for (const far of [3000, 120, 4400]) {
        ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, far), to: startOf(ed, far + 40) } }));
        const after = drawnMarks(ed);
        expect(after.shown, `viewport at ${far}`).toEqual(after.whole);
        expect(pageMarks(ed).filter(([i]) => i >= far && i < far + 40)).toHaveLength(40);
        expect(ed.view.dom.innerHTML).toBe(freshHtml(ed));
      }
    } finally {
      useSpellCheckStore.setState({ ready: false, misspelledWords: new Map(), _checkedHashes: new Map() });
    }
  }, 120_000);

  it("keeps the marks of far blocks through an edit that makes them anew with the same text, and drops those it changed", () => {
    const ed = openSpelled();
    try {
      useSpellCheckStore.setState({ misspelledWords: findingsOf(ed.state.doc).found });
      ed.view.dispatch(ed.state.tr.setMeta(spellCheckHighlightKey, true));
      // Bold over the whole document: every block a new node with its text.
      ed.view.dispatch(ed.state.tr.addMark(0, ed.state.doc.content.size, ed.state.schema.marks.bold!.create()));
      ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 3000), to: startOf(ed, 3040) } }));
      const { shown, whole } = drawnMarks(ed);
      expect(shown).toEqual(whole);
      expect(pageMarks(ed).filter(([i]) => i >= 3000 && i < 3040)).toHaveLength(40);
      // A far block's word replaced: its mark goes with it, its neighbours keep theirs.
      const at = startOf(ed, 4200) + 1 + "Paragraph 4200 ".length;
      ed.view.dispatch(ed.state.tr.insertText("word", at, at + WORD.length));
      ed.view.dispatch(ed.state.tr.setMeta(windowedDocumentKey, { viewport: { from: startOf(ed, 4190), to: startOf(ed, 4210) } }));
      const marked = pageMarks(ed).map(([i]) => i).filter((i) => i >= 4190 && i < 4210);
      expect(marked).toEqual(range(4190, 4209).filter((i) => i !== 4200));
    } finally {
      useSpellCheckStore.setState({ ready: false, misspelledWords: new Map(), _checkedHashes: new Map() });
    }
  }, 120_000);
});
