// @vitest-environment jsdom
import { Editor, type AnyExtension } from "@tiptap/core";
import { undo } from "@tiptap/pm/history";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { createNotebookExtensions } from "../components/notebook/notebookExtensions";
import { createReferenceNotebookExtensions, createReferenceSceneExtensions } from "../components/splitPane/referenceExtensions";
import { WINDOWED_MIN_BLOCKS } from "../components/editor/windowedDocument";
import { blocksRead } from "../test/blockReads";

// jsdom has no clipboard events; the view's paste makes one.
(globalThis as { ClipboardEvent?: unknown }).ClipboardEvent ??= class extends Event {};
// Nor a clipboard's or a drag's data, which an insertion that asks for the rules makes and a drag
// carries, as ProseMirror reads and writes it.
(globalThis as { DataTransfer?: unknown }).DataTransfer ??= class {
  private readonly data = new Map<string, string>();
  readonly files = [];
  effectAllowed = "none";
  dropEffect = "none";
  setData(type: string, value: string) {
    this.data.set(type, value);
  }
  getData(type: string) {
    return this.data.get(type) ?? "";
  }
  clearData() {
    this.data.clear();
  }
  get types() {
    return [...this.data.keys()];
  }
};

const editors: Editor[] = [];
afterEach(() => {
  while (editors.length) {
    const editor = editors.pop()!;
    const element = editor.view.dom.parentElement;
    editor.destroy();
    element?.remove();
  }
  vi.useRealTimers();
});

const manuscript = (): AnyExtension[] => createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight");
// A set with the editor's own paste-rule plug-ins.
const stockOf = (extensions: () => AnyExtension[]) => (): AnyExtension[] => extensions().filter((e) => e.name !== "pasteRulesByChange");
const stock = stockOf(manuscript);

// [editor, its extensions] of every editor of the program.
const EDITORS: [string, () => AnyExtension[]][] = [
  ["the manuscript", manuscript],
  ["the notebook", () => createNotebookExtensions()],
  ["the reference pane's scene", createReferenceSceneExtensions],
  ["the reference pane's note", createReferenceNotebookExtensions],
];

// In the page: a drag's events reach the window.
function open(extensions: AnyExtension[], content: string): Editor {
  const element = document.body.appendChild(document.createElement("div"));
  const editor = new Editor({ element, extensions, content });
  editors.push(editor);
  return editor;
}

/** The document's HTML without the paragraphs' alignment. */
const html = (editor: Editor) => editor.getHTML().replaceAll(' style="text-align: left;"', "").replaceAll(' target="_blank" rel="noopener noreferrer nofollow"', "");

/** A paste from the editor itself: its HTML carries the slice's depths. */
function pasteFromEditor(editor: Editor, htmlText: string): void {
  const event = new Event("paste", { bubbles: true, cancelable: true });
  const data = { "text/html": htmlText, "text/plain": "" } as Record<string, string>;
  Object.defineProperty(event, "clipboardData", { value: { getData: (type: string) => data[type] ?? "", types: Object.keys(data), files: [] } });
  editor.view.dom.dispatchEvent(event);
}

const text = (pasted: string) => (e: Editor) => e.view.pasteText(pasted);
const markup = (pasted: string) => (e: Editor) => e.view.pasteHTML(pasted);

// [what, content, the paste (at the end unless the content's "|" marks the caret), the HTML after, the stock rules' HTML where it differs]
const CASES: [string, string, (e: Editor) => void, string, string?][] = [
  ["bold between stars", "<p>See</p>", text(" **bold** and more"), "<p>See <strong>bold</strong> and more</p>"],
  ["bold between underscores", "<p>See</p>", text(" __bold__ here"), "<p>See <strong>bold</strong> here</p>"],
  ["italic between stars and underscores", "<p>See</p>", text(" *one* and _two_ too"), "<p>See <em>one</em> and <em>two</em> too</p>"],
  ["struck through", "<p>See</p>", text(" ~~gone~~ now"), "<p>See <s>gone</s> now</p>"],
  ["code between backticks", "<p>Run</p>", text(" `make` now"), "<p>Run <code>make</code> now</p>"],
  ["two of one kind, and a kind inside another", "<p>A</p>", text(" **one** and **two *three***"), "<p>A <strong>one</strong> and <strong>two <em>three</em></strong></p>"],
  ["a URL between words", "<p>See | now</p>", text("https://example.org/page"), '<p>See <a href="https://example.org/page">https://example.org/page</a> now</p>'],
  [
    "a URL at a paragraph's end ending as the paragraph did",
    "<p>See</p>",
    text(" https://example.org/page"),
    '<p>See <a href="https://example.org/page">https://example.org/page</a></p>',
    '<p>See <a href="https://example.org/pag">https://example.org/pag</a>e</p>',
  ],
  ["a URL and bold text", "<p>A</p>", text(" at example.org, **now**"), '<p>A at <a href="http://example.org">example.org</a>, <strong>now</strong></p>'],
  ["paragraphs pasted", "<p>A</p><p>B</p>", markup("<p>one **x**</p><p>two *y* example.net</p>"), '<p>A</p><p>Bone <strong>x</strong></p><p>two <em>y</em> <a href="http://example.net">example.net</a></p>'],
  ["in a quotation", "<blockquote><p>Quote</p></blockquote>", text(" **loud**"), "<blockquote><p>Quote <strong>loud</strong></p></blockquote><p></p>"],
  ["in a code block", "<pre><code>x = 1</code></pre>", text(" **not** `this`"), "<pre><code>x = 1 **not** `this`</code></pre><p></p>"],
  ["stars inside code: the bold rule refused", "<p>A</p>", markup("<p><code>**x**</code> and **y**</p>"), "<p>A<code>**x**</code> and **y**</p>"],
  ["over a selected word", "<p>See |word| now</p>", text("*this*"), "<p>See <em>this</em> now</p>"],
  ["nothing a rule takes", "<p>See</p>", text(" a plain line"), "<p>See a plain line</p>"],
  ["from the editor itself", "<p>See</p>", (e) => pasteFromEditor(e, '<p data-pm-slice="1 1 []">**kept**</p>'), "<p>See**kept**</p>"],
  ["an insertion that asks for the rules", "<p>See | now</p>", (e) => e.commands.insertContent("**x**", { applyPasteRules: true }), "<p>See <strong>x</strong> now</p>"],
  [
    "an insertion of markup that asks for the rules: the text after it left alone",
    "<p>See | **b** and more</p>",
    (e) => e.commands.insertContent("<em>x</em> and **y**", { applyPasteRules: true }),
    "<p>See <em>x</em> and <strong>y</strong> **b** and more</p>",
    "<p>See <em>x</em> and **y** <strong>b</strong> and more</p>",
  ],
];

/** The caret or selection the content's "|" marks (one: the caret; two: the selection), else the end. */
function place(editor: Editor, content: string): void {
  const marks: number[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    for (let i = node.text!.indexOf("|"); i >= 0; i = node.text!.indexOf("|", i + 1)) marks.push(pos + i);
  });
  if (!content.includes("|")) return void editor.commands.focus("end");
  const tr = editor.state.tr.setMeta("addToHistory", false);
  for (const at of [...marks].reverse()) tr.delete(at, at + 1);
  editor.view.dispatch(tr);
  if (marks.length === 1) editor.commands.setTextSelection(marks[0]!);
  else editor.commands.setTextSelection({ from: marks[0]!, to: marks[1]! - 1 });
}

describe("the paste rules run over the pasted range", () => {
  it.each(CASES)("%s", (_what, content, paste, expected, stockExpected) => {
    const ours = open(manuscript(), content);
    const theirs = open(stock(), content);
    for (const editor of [ours, theirs]) {
      place(editor, content);
      const before = html(editor);
      paste(editor);
      const after = html(editor);
      // One undo takes the paste back whole.
      undo(editor.state, editor.view.dispatch);
      expect(html(editor)).toBe(before);
      editor.commands.redo();
      expect(html(editor)).toBe(after);
    }
    expect(html(theirs)).toBe(stockExpected ?? expected);
    expect(html(ours)).toBe(expected);
  });

  it.each(EDITORS)("in %s", (_editor, extensions) => {
    // [the paste, the HTML after, the stock rules' HTML where it differs]
    const PASTES: [string, string, string?][] = [
      [
        " https://example.org/page",
        '<p>See <a href="https://example.org/page">https://example.org/page</a></p>',
        '<p>See <a href="https://example.org/pag">https://example.org/pag</a>e</p>',
      ],
      [" **bold** and `code`", "<p>See <strong>bold</strong> and <code>code</code></p>"],
    ];
    for (const [pasted, expected, stockExpected] of PASTES) {
      const ours = open(extensions(), "<p>See</p>");
      const theirs = open(stockOf(extensions)(), "<p>See</p>");
      for (const editor of [ours, theirs]) {
        editor.commands.focus("end");
        editor.view.pasteText(pasted);
      }
      expect(html(theirs), pasted).toBe(stockExpected ?? expected);
      expect(html(ours), pasted).toBe(expected);
    }
  });

  // A rule that matches reads more: its handler and the steps it makes walk the document.
  it("reads the blocks around a paste in a long document, not the document", () => {
    const blocks = WINDOWED_MIN_BLOCKS + 500;
    const content = Array.from({ length: blocks }, (_, i) => `<p>Paragraph ${i} of the long scene.</p>`).join("");
    const editor = open(manuscript(), content);
    let at = 0;
    editor.state.doc.forEach((node, offset, index) => {
      if (index === 2500) at = offset + 1 + node.content.size;
    });
    editor.commands.setTextSelection(at);
    // [what, the paste]
    const PASTES: [string, () => void][] = [
      ["a line", () => editor.view.pasteText(" and a line more")],
      ["two paragraphs", () => editor.view.pasteHTML("<p>one more</p><p>and two</p>")],
    ];
    for (const [what, paste] of PASTES) {
      const before = editor.state.doc;
      const { reads, plugins } = blocksRead(editor, (plugin) => !!(plugin.spec.props?.handleDOMEvents as { paste?: unknown } | undefined)?.paste, paste);
      expect(plugins, what).toBeGreaterThan(0);
      expect(editor.state.doc, what).not.toBe(before);
      expect(reads, what).toBeLessThan(40);
    }
    expect(html(editor)).toContain("<p>Paragraph 2500 of the long scene. and a line moreone more</p><p>and two</p>");
  });
});

/** A drag's data holding `data`. */
function dataTransfer(data: Record<string, string> = {}): DataTransfer {
  const transfer = new DataTransfer();
  for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
  return transfer;
}

/** A drag event on `editor`'s page, at the document's position `pos` (jsdom lays nothing out). */
function dragEvent(editor: Editor, type: string, pos: number, data: DataTransfer, modifiers: { ctrlKey?: boolean } = {}): void {
  editor.view.posAtCoords = () => ({ pos, inside: -1, affinity: 1 });
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperties(event, { dataTransfer: { value: data }, ctrlKey: { value: !!modifiers.ctrlKey }, clientX: { value: 0 }, clientY: { value: 0 } });
  editor.view.dom.dispatchEvent(event);
}

/** `editor`'s selection dragged by the author and dropped at `pos` of `target`. */
function drag(editor: Editor, target: Editor, pos: number, modifiers: { ctrlKey?: boolean } = {}): void {
  const data = dataTransfer();
  dragEvent(editor, "dragstart", editor.state.selection.from, data, modifiers);
  dragEvent(target, "drop", pos, data, modifiers);
  dragEvent(editor, "dragend", 0, data);
}

const end = (editor: Editor) => editor.state.doc.content.size - 1;
const fromOutside = (plain: string) => (_source: Editor, target: Editor) => dragEvent(target, "drop", end(target), dataTransfer({ "text/plain": plain }));

// [what, the source's content (its selection between "|"s) or null for a drop from another program,
//  the target's, the drag, the target's HTML after, the source's, the stock rules' [target, source] where they differ]
const DROPS: [string, string | null, string, (source: Editor, target: Editor) => void, string, string | null, [string, string | null]?][] = [
  [
    "a URL dropped from another program after a word it ends as",
    null,
    "<p>See</p>",
    fromOutside(" https://example.org/page"),
    '<p>See <a href="https://example.org/page">https://example.org/page</a></p>',
    null,
    ['<p>See <a href="https://example.org/pag">https://example.org/pag</a>e</p>', null],
  ],
  ["Markdown marks dropped from another program", null, "<p>See</p>", fromOutside(" **bold** and ~~gone~~"), "<p>See <strong>bold</strong> and <s>gone</s></p>", null],
  [
    "text dragged from one editor to another",
    "<p>Take| https://example.org/page| and **this**</p>",
    "<p>See</p>",
    (source, target) => drag(source, target, end(target)),
    '<p>See <a href="https://example.org/page">https://example.org/page</a></p>',
    "<p>Take and **this**</p>",
    ['<p>See <a href="https://example.org/pag">https://example.org/pag</a>e</p>', "<p>Take and **this**</p>"],
  ],
  ["marks dragged from one editor to another", "<p>Take| **bold**| now</p>", "<p>See</p>", (source, target) => drag(source, target, end(target)), "<p>See <strong>bold</strong></p>", "<p>Take now</p>"],
  [
    "text copied by a drag with the modifier held: kept where it was",
    "<p>Take| **bold**| now</p>",
    "<p>See</p>",
    (source, target) => drag(source, target, end(target), { ctrlKey: true }),
    "<p>See <strong>bold</strong></p>",
    "<p>Take **bold** now</p>",
    ["<p>See <strong>bold</strong></p>", "<p>Take now</p>"],
  ],
  [
    "text dragged onto an editor that cannot be edited: kept where it was",
    "<p>Take| **bold**| now</p>",
    "<p>See</p>",
    (source, target) => {
      target.setEditable(false);
      drag(source, target, end(target));
    },
    "<p>See</p>",
    "<p>Take **bold** now</p>",
    ["<p>See</p>", "<p>Take now</p>"],
  ],
  [
    "text dragged within an editor: the rules left out",
    null,
    "<p>A| **x**| and B</p>",
    (_source, target) => drag(target, target, end(target)),
    "<p>A and B **x**</p>",
    null,
  ],
  [
    "a drop from another program after a drag within the editor",
    null,
    "<p>A| **x**| and B</p>",
    (_source, target) => {
      drag(target, target, end(target));
      fromOutside(" https://example.org/page")(target, target);
    },
    '<p>A and B **x** <a href="https://example.org/page">https://example.org/page</a></p>',
    null,
    ["<p>A and B **x** https://example.org/page</p>", null],
  ],
];

describe("the paste rules of a drop", () => {
  it.each(DROPS)("%s", (_what, sourceContent, targetContent, act, expected, sourceExpected, stockExpected) => {
    vi.useFakeTimers();
    const results = [manuscript, stock].map((extensions) => {
      const target = open(extensions(), targetContent);
      const source = sourceContent === null ? target : open(extensions(), sourceContent);
      for (const [editor, content] of [[source, sourceContent], [target, targetContent]] as const) if (content?.includes("|")) place(editor, content);
      act(source, target);
      // The source's text is deleted a moment after the drop.
      vi.runAllTimers();
      return [html(target), sourceContent === null ? null : html(source)];
    });
    expect(results[1]).toEqual(stockExpected ?? [expected, sourceExpected]);
    expect(results[0]).toEqual([expected, sourceExpected]);
  });

  it.each(EDITORS)("text dragged from %s to any editor is moved there, its URL linked whole", (_from, sourceExtensions) => {
    vi.useFakeTimers();
    const content = "<p>Take| https://example.org/page| now</p>";
    for (const [to, targetExtensions] of EDITORS) {
      const source = open(sourceExtensions(), content);
      const target = open(targetExtensions(), "<p>See</p>");
      place(source, content);
      drag(source, target, end(target));
      vi.runAllTimers();
      expect([html(target), html(source)], to).toEqual(['<p>See <a href="https://example.org/page">https://example.org/page</a></p>', "<p>Take now</p>"]);
    }
  });
});
