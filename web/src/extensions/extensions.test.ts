// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
// The DOM writes inline styles in its own CSS form ("0" becomes "0px", a trailing ";").
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { firstFamilyOfStyle } from "./FontFamilyMark";
import { imageStyle } from "./ResizableImage";
import { countDocumentWords, countEditorWords } from "./wordCount";
import { countWordsInHtml } from "../services/project/htmlText";

let editor: Editor | null = null;
function make(content = ""): Editor {
  editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }), content });
  return editor;
}
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** Types text character by character through the input-rule path, as a keyboard would. */
function type(ed: Editor, text: string): void {
  for (const ch of text) {
    const { from, to } = ed.state.selection;
    const handled = ed.view.someProp("handleTextInput", (f) => f(ed.view, from, to, ch, () => ed.state.tr.insertText(ch, from, to)));
    if (!handled) ed.view.dispatch(ed.state.tr.insertText(ch, from, to));
  }
}

describe("typographic input rules", () => {
  it.each([
    ["--", "\u2014"],
    ["wait...", "wait\u2026"],
    ["1/2 ", "1/2 "],
    ["3/4 ", "3/4 "],
    ["2x3", "2\u00D73"],
    ["2 * 3", "2 \u00D7 3"],
    ['"word"', "\u201Cword\u201D"],
    ["'tis", "\u2018tis"],
    ["don't", "don\u2019t"],
    ["a -> b", "a \u2192 b"],
    ["(c)", "\u00A9"],
    ["x^2", "x\u00B2"],
    ["a != b", "a \u2260 b"],
  ])("%s becomes %s", (typed, expected) => {
    const ed = make();
    ed.commands.focus();
    type(ed, typed);
    expect(ed.state.doc.textContent).toBe(expected);
  });
});

describe("HTML of marks and nodes", () => {
  it.each([
    ["comment", '<p style="text-align: left;"><span class="comment-highlight" data-comment-id="c1">note</span></p>', '<span class="comment-highlight" data-comment-id="c1">note</span>'],
    ["font family by data attribute", '<p><span data-font-family="Georgia">x</span></p>', '<span data-font-family="Georgia" style="font-family: Georgia;">x</span>'],
    ["font family from a style list", `<p><span style="font-family: 'Times New Roman', serif">x</span></p>`, '<span data-font-family="Times New Roman" style="font-family: &quot;Times New Roman&quot;;">x</span>'],
    ["a span without a family is plain text", '<p><span style="color: red">x</span></p>', "<p style=\"text-align: left;\">x</p>"],
    ["image 50% left", '<img src="a.png" data-width-percent="50" data-image-align="left">', 'data-width-percent="50" data-image-align="left" style="width: 50%; margin-left: 0px; margin-right: auto;"'],
    ["image right at full width", '<img src="a.png" data-image-align="right">', 'data-image-align="right" style="margin-left: auto; margin-right: 0px;"'],
    ["centred full image has no extras", '<img src="a.png" data-width-percent="abc">', '<img src="a.png">'],
    ["block ornament 1.5 left", '<div class="ornament-block" data-ornament-id="fleuron" data-ornament-size="1.5" data-ornament-align="left"></div>', '<div class="ornament-block" data-ornament-id="fleuron" data-ornament-size="1.5" data-ornament-align="left"></div>'],
    ["block ornament with a bad size reads 1 and centred", '<div class="ornament-block" data-ornament-id="x" data-ornament-size="abc"></div>', '<div class="ornament-block" data-ornament-id="x" data-ornament-size="1"></div>'],
    ["duplicate attributes win", '<div class="ornament-block" data-ornament-id="x" data-ornament-size="1" ornamentid="y" ornamentsize="2"></div>', 'data-ornament-id="y" data-ornament-size="2"'],
    ["inline ornament stays in its line", '<p>a<span class="ornament-inline" data-ornament-id="star" data-ornament-size="0.75"></span>b</p>', 'a<span class="ornament-inline" data-ornament-id="star" data-ornament-size="0.75"></span>b'],
  ])("%s", (_name, input, expected) => {
    const html = make(input).getHTML();
    expect(html).toContain(expected);
    // Written HTML reads back to the same HTML.
    expect(make(html).getHTML()).toBe(html);
  });

  it("an inline ornament span without an id is no node", () => {
    const ed = make('<p>a<span class="ornament-inline" data-ornament-size="1"></span>b</p>');
    let found = false;
    ed.state.doc.descendants((n) => void (n.type.name === "ornamentInline" && (found = true)));
    expect(found).toBe(false);
  });

  it("a comment on text that has another comment replaces it", () => {
    const ed = make('<p><span data-comment-id="old">word</span></p>');
    ed.commands.setTextSelection({ from: 1, to: 5 });
    ed.commands.setComment("new");
    expect(ed.getHTML()).toContain('data-comment-id="new"');
    expect(ed.getHTML()).not.toContain("old");
  });

  it("paragraphs without alignment are written left-aligned; no horizontal rule", () => {
    const ed = make("<p>a</p><hr><p>b</p>");
    expect(ed.getHTML()).toBe('<p style="text-align: left;">a</p><p style="text-align: left;">b</p>');
  });
});

describe("images from data: URLs", () => {
  it("are not read from HTML", () => {
    expect(make('<p>x</p><img src="data:image/png;base64,AAAA">').getHTML()).not.toContain("<img");
  });
  it("are not taken from a paste", () => {
    const ed = make("<p>x</p>");
    (globalThis as { ClipboardEvent?: unknown }).ClipboardEvent ??= class extends Event {};
    ed.view.pasteHTML('<p>y</p><img src="data:image/png;base64,AAAA"><img src="asset://b.png">');
    expect(ed.getHTML()).not.toContain("data:");
    expect(ed.getHTML()).toContain('<img src="asset://b.png">');
  });

  it("are not inserted by command", () => {
    const ed = make("<p>x</p>");
    expect(ed.commands.setImage({ src: "data:image/png;base64,AAAA" })).toBe(false);
    expect(ed.getHTML()).not.toContain("<img");
    expect(ed.commands.setImage({ src: "asset://a.png" })).toBe(true);
    expect(ed.getHTML()).toContain('<img src="asset://a.png">');
  });
});

describe("first family of a style", () => {
  it.each([
    ["font-family: 'Times New Roman', serif", "Times New Roman"],
    ['color: red; font-family: "Georgia"; font-size: 2em', "Georgia"],
    ["font-family:Palatino", "Palatino"],
    ["color: red", null],
  ])("%s", (style, family) => expect(firstFamilyOfStyle(style)).toBe(family));
});

describe("word count", () => {
  it.each([
    ["one  two", 2],
    ["one\ttwo", 1],
    ["one\u00A0two", 1],
    ["", 0],
  ])("%j has %i words", (text, n) => expect(countEditorWords(text)).toBe(n));

  it("separates blocks and leaf nodes by a space", () => {
    const ed = make('<p>one</p><p>two<br>three<span class="ornament-inline" data-ornament-id="x"></span>four</p><pre><code>a\nb</code></pre>');
    expect(countDocumentWords(ed.state.doc)).toBe(5);
    expect(ed.storage.characterCount.words()).toBe(5);
  });
});

describe("one word count everywhere", () => {
  // What the editor counts is what snapshots, sessions and goals count from the stored HTML.
  it.each([
    "<p>The tide came <em>in</em> slowly, and <strong>no</strong>body noticed.</p>",
    "<p>one&nbsp;two &amp; three</p><p>four<br>five</p>",
    '<p>Before<span class="ornament-inline" data-ornament-id="x"></span>after</p>',
    "<h2>A  Title</h2><blockquote><p>quoted\n words</p></blockquote><ul><li>a</li><li>b</li></ul>",
    '<p>a<span class="comment-marker" data-comment-id="c1">mark</span>ed text</p><hr class="scene-break"><p>next</p>',
  ])("%s", (html) => {
    const ed = make(html);
    expect(countWordsInHtml(ed.getHTML())).toBe(countDocumentWords(ed.state.doc));
    expect(countWordsInHtml(html)).toBe(countDocumentWords(ed.state.doc));
  });
});

describe("image style", () => {
  it.each([
    [50, "left", "width: 50%; margin-left: 0; margin-right: auto"],
    [100, "right", "margin-left: auto; margin-right: 0"],
    [75, "center", "width: 75%"],
    [100, "center", ""],
    [100, "top", ""],
  ])("%i %s", (width, align, style) => expect(imageStyle(width, align)).toBe(style));
});

describe("comment anchors", () => {
  it("text typed right after a commented word stays outside the comment", () => {
    const ed = make('<p>The <span data-comment-id="c1">night</span> fell</p>');
    let end = 0;
    ed.state.doc.descendants((node, pos) => {
      if (node.isText && node.marks.some((m) => m.type.name === "comment")) end = pos + node.nodeSize;
    });
    ed.commands.setTextSelection(end);
    type(ed, " again");
    expect(ed.getHTML()).toContain('<span class="comment-highlight" data-comment-id="c1">night</span> again fell');
  });
});
