// @vitest-environment jsdom
import { Editor, type AnyExtension } from "@tiptap/core";
import { Link } from "@tiptap/extension-link";
import { undo } from "@tiptap/pm/history";
import type { Node as PMNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import { afterEach, describe, expect, it } from "vitest";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { WINDOWED_MIN_BLOCKS } from "../components/editor/windowedDocument";
import { blocksRead } from "../test/blockReads";

// jsdom has no clipboard events; the view's paste makes one.
(globalThis as { ClipboardEvent?: unknown }).ClipboardEvent ??= class extends Event {};

const editors: Editor[] = [];
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

const manuscript = (): AnyExtension[] => createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight");
// The same set with the link extension's own autolink.
const stock = (): AnyExtension[] => manuscript().map((e) => (e.name === "link" ? Link.configure({ autolink: true, linkOnPaste: true, openOnClick: false }) : e));

function open(extensions: AnyExtension[], content: string): Editor {
  const editor = new Editor({ element: document.createElement("div"), extensions, content });
  editors.push(editor);
  return editor;
}

/** Keys typed as the page types them: each character through the text input rules, else inserted. */
function type(editor: Editor, text: string): void {
  const { view } = editor;
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const deflt = () => view.state.tr.insertText(ch, from, to);
    if (!view.someProp("handleTextInput", (f) => f(view, from, to, ch, deflt))) view.dispatch(deflt());
  }
}

/** The caret put at the first place `text` ends (or starts, with `atStart`) in the document. */
function caretAt(editor: Editor, text: string, atStart = false): void {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found >= 0 || !node.isText) return found < 0;
    const i = node.text!.indexOf(text);
    if (i >= 0) found = pos + i + (atStart ? 0 : text.length);
    return false;
  });
  if (found < 0) throw new Error(`no "${text}"`);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, found)));
}

/** The document's links as [text, href], in order, a link's adjoining pieces joined. */
function links(doc: PMNode): [string, string][] {
  const out: [string, string][] = [];
  let last: { mark: unknown; end: number } | null = null;
  doc.descendants((node, pos) => {
    const mark = node.isText ? node.marks.find((m) => m.type.name === "link") : undefined;
    if (!mark) return;
    if (last && last.mark === mark && last.end === pos) out[out.length - 1]![0] += node.text;
    else out.push([node.text!, mark.attrs.href as string]);
    last = { mark, end: pos + node.nodeSize };
  });
  return out;
}

const enter = (editor: Editor) => editor.commands.enter();

// [what, content, what the author does, the links after]
const CASES: [string, string, (e: Editor) => void, [string, string][]][] = [
  ["a URL typed, then a space", "<p>See</p>", (e) => type(e, " example.com "), [["example.com", "http://example.com"]]],
  ["a URL with a scheme, path and query", "<p>At</p>", (e) => type(e, " https://proselane.app/notes?id=7 "), [["https://proselane.app/notes?id=7", "https://proselane.app/notes?id=7"]]],
  ["a URL typed without a space after it", "<p>See</p>", (e) => type(e, " example.com"), []],
  ["a URL typed, then Enter", "<p>See</p>", (e) => (type(e, " example.com"), enter(e)), [["example.com", "http://example.com"]]],
  ["a URL typed, then a line break", "<p>See</p>", (e) => (type(e, " example.com"), e.commands.setHardBreak()), [["example.com", "http://example.com"]]],
  ["an address", "<p>Write to</p>", (e) => type(e, " ada@example.com "), [["ada@example.com", "mailto:ada@example.com"]]],
  ["a URL in brackets", "<p>See</p>", (e) => type(e, " (example.com) "), [["example.com", "http://example.com"]]],
  ["a word that runs on past the domain", "<p>See</p>", (e) => type(e, " example.com1 "), []],
  ["a host without a domain", "<p>At</p>", (e) => type(e, " localhost:3000 "), []],
  ["a URL in a quotation's paragraph", "<blockquote><p>Quoted</p></blockquote>", (e) => type(e, " example.org "), [["example.org", "http://example.org"]]],
  ["a URL typed in code", "<p>Run</p>", (e) => (type(e, " "), e.commands.toggleCode(), type(e, "example.com ")), []],
  ["a space typed inside a link's URL", "<p>See</p>", (e) => (type(e, " example.com "), caretAt(e, "exam"), type(e, " ")), [["exam ple.com", "http://example.com"]]],
  ["a letter typed inside a link's URL", "<p>See</p>", (e) => (type(e, " example.com "), caretAt(e, "exam"), type(e, "x")), [["examxple.com", "http://example.com"]]],
  ["a link's URL typed on at its end", "<p>See</p>", (e) => (type(e, " example.com "), caretAt(e, "example.com"), type(e, "/map ")), [["example.com/map", "http://example.com"]]],
  ["a link of its own, then a space after it", '<p>See <a href="https://other.net/">example.com</a></p>', (e) => (caretAt(e, "example.com"), type(e, " ")), [["example.com", "https://other.net/"]]],
  ["a URL ended by a space typed before a link", '<p>See <a href="https://other.net/">there</a></p>', (e) => (caretAt(e, "there", true), type(e, "example.com ")), [["example.com", "http://example.com"], ["there", "https://other.net/"]]],
  ["a URL pasted between words", "<p>See now</p>", (e) => (caretAt(e, "See "), e.view.pasteText("https://example.org/page")), [["https://example.org/page", "https://example.org/page"]]],
  ["text with a URL pasted", "<p>See</p>", (e) => e.view.pasteText("the map at example.org and more "), [["example.org", "http://example.org"]]],
  ["paragraphs with URLs pasted", "<p>See</p>", (e) => e.view.pasteHTML("<p>one example.org</p><p>two example.net </p>"), [["example.org", "http://example.org"], ["example.net", "http://example.net"]]],
  ["a URL pasted over a selected word", "<p>See word</p>", (e) => (caretAt(e, "word", true), e.commands.setTextSelection({ from: e.state.selection.from, to: e.state.selection.from + 4 }), e.view.pasteText("https://example.org/")), [["word", "https://example.org/"]]],
  ["a URL and a space, undone", "<p>See</p>", (e) => (type(e, " example.com "), undo(e.state, e.view.dispatch)), []],
  ["a URL whose paragraph is joined to the one before", "<p>First</p><p>example.com</p>", (e) => (caretAt(e, "example.com", true), e.commands.joinBackward()), []],
  ["a paragraph split after a URL and its space", "<p>See example.com more</p>", (e) => (caretAt(e, "more", true), enter(e)), [["example.com", "http://example.com"]]],
];

describe("the manuscript's autolink", () => {
  it.each(CASES)("%s: the links of the link extension's autolink", (_what, content, act, expected) => {
    const ours = open(manuscript(), content);
    const theirs = open(stock(), content);
    for (const editor of [ours, theirs]) {
      editor.commands.focus("end");
      act(editor);
    }
    expect(links(theirs.state.doc)).toEqual(expected);
    expect(links(ours.state.doc)).toEqual(expected);
    expect(ours.getHTML()).toBe(theirs.getHTML());
  });

  it("reads the blocks around a key typed in a long document, not the document", () => {
    const blocks = WINDOWED_MIN_BLOCKS + 500;
    const html = Array.from({ length: blocks }, (_, i) => `<p>Paragraph ${i} of the long scene, see example.com later.</p>`).join("");
    const editor = open(manuscript(), html);
    caretAt(editor, "Paragraph 2500 of");
    // [what, the key]
    const KEYS: [string, () => void][] = [
      ["a letter", () => type(editor, "a")],
      ["a space", () => type(editor, " ")],
      ["Enter", () => enter(editor)],
      ["two paragraphs pasted", () => editor.view.pasteHTML("<p>one more</p><p>and two</p>")],
      ["Backspace joining two paragraphs", () => (caretAt(editor, "and two", true), editor.commands.joinBackward())],
    ];
    for (const [what, key] of KEYS) {
      const before = editor.state.doc;
      const { reads, plugins } = blocksRead(editor, (plugin) => /^autolink/i.test((plugin as unknown as { key: string }).key), key);
      expect(plugins).toBe(1);
      expect(editor.state.doc, what).not.toBe(before);
      expect(reads, what).toBeLessThan(20);
    }
    expect(editor.state.doc.childCount).toBe(blocks + 1);
  });
});
