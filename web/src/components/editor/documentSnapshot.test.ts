// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createEditorExtensions } from "./editorExtensions";
import * as snapshot from "./documentSnapshot";
import * as markdownModule from "../../services/project/markdown";
import * as pictures from "../../services/project/pictureAddresses";
import { applySplice } from "../../utils/textSplice";
import { bytesAllocated } from "../../test/heapSampling";

const { htmlToMarkdownByGroups, htmlToMarkdownAfresh } = markdownModule;
const groupsConverted = () => markdownModule.groupsConverted;

let editor: Editor | null = null;
function make(content: string): Editor {
  editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"), content });
  return editor;
}
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const read = (ed: Editor) => snapshot.readDocument(ed.state.doc, ed.schema);
const whole = (ed: Editor) => ({ html: ed.getHTML(), wordCount: ed.storage.characterCount.words() });

const CASES: [string, string][] = [
  ["empty", ""],
  ["one paragraph", "<p>One two  three</p>"],
  ["marks and alignment", '<p style="text-align: center;">A <em>slow</em> <strong>grey</strong> <a href="https://x.org">link</a>&nbsp;here</p><p></p>'],
  ["headings and a quote", "<h1>Title</h1><blockquote><p>one</p><p>two words</p></blockquote><h3>end</h3>"],
  ["lists", "<ul><li><p>a b</p></li><li><p>c</p><ul><li><p>d</p></li></ul></li></ul><ol><li><p>e</p></li></ol>"],
  ["line breaks and leaves", '<p>one<br>two</p><img src="a.png"><p>three<span class="ornament-inline" data-ornament-id="o1"></span>four</p>'],
  ["ornament block between words", '<p>end</p><div class="ornament-block" data-ornament-id="o2"></div><p>start</p>'],
  ["code and comments", '<pre><code>let  x = 1;\nnext</code></pre><p><span data-comment-id="c1">noted</span> text</p>'],
];

describe("reading a document block by block", () => {
  it.each(CASES)("gives the editor's own HTML and word count: %s", (_name, html) => {
    const ed = make(html);
    expect(read(ed)).toEqual(whole(ed));
  });

  // The recovery journal builds a long scene's base again so, from the HTML its file converts to.
  it.each(CASES)("builds the HTML the editor writes of a text it opens, without reading it as the last: %s", (_name, html) => {
    const ed = make(html);
    const last = snapshot.readContentEdit(ed.state.doc, ed.schema);
    expect(snapshot.editorHtmlOf(html, ed.schema)).toBe(last.html);
    expect(snapshot.documentHtml(ed.state.doc, ed.schema)).toBe(last.html);
    ed.commands.insertContentAt(1, "x");
    // The next read is made from the one before, as if nothing had been built between.
    if (last.edit) expect(snapshot.readContentEdit(ed.state.doc, ed.schema).edit?.from).toBe(last.edit.read);
  });

  it("goes on from the read of a document just opened: the first write joins no whole text and tells its change", () => {
    const ed = make(Array.from({ length: 400 }, (_, i) => `<p>Paragraph ${i} has a few words.</p>`).join(""));
    // Another document read last, as a scene opened before this one.
    const other = make("<p>Another scene.</p>");
    snapshot.readContentEdit(other.state.doc, other.schema);
    other.destroy();
    editor = ed;
    const opened = snapshot.readOpened(ed.state.doc, ed.schema, ed.state.doc);
    expect(opened.html).toBe(ed.getHTML());
    const joins = snapshot.wholeJoins;
    ed.commands.insertContentAt(30, "snow ");
    const written = snapshot.readContentEdit(ed.state.doc, ed.schema);
    expect(snapshot.wholeJoins).toBe(joins);
    expect(written.html).toBe(ed.getHTML());
    expect(written.edit?.from).toBe(opened.read);
    expect(written.edit?.splice?.text).toContain("snow");
    expect(written.edit!.splice!.text.length).toBeLessThan(200);
    expect(applySplice(opened.html, written.edit!.splice!)).toBe(written.html);
    ed.destroy();
    const empty = make("").state.doc;
    expect(snapshot.readOpened(empty, ed.schema, empty)).toEqual({ html: "" });
  });

  it("reads an opened document typed into as the read the next write goes on from until that write comes", async () => {
    const ed = make(Array.from({ length: 400 }, (_, i) => `<p>Paragraph ${i} has a few words.</p>`).join(""));
    const doc = ed.state.doc;
    await snapshot.readInSlices(doc, ed.schema);
    ed.commands.insertContentAt(30, "snow ");
    // Typed into, not yet written: the read ahead is the one the write goes on from.
    const opened = snapshot.readOpened(doc, ed.schema, ed.state.doc);
    expect(opened.html).toBe(snapshot.documentHtml(doc, ed.schema));
    const written = snapshot.readContentEdit(ed.state.doc, ed.schema);
    expect(written.edit?.from).toBe(opened.read);
    // Once written, the opened text is its HTML alone, and the next write goes on from the last.
    ed.commands.insertContentAt(300, "deep ");
    expect(snapshot.readOpened(doc, ed.schema, ed.state.doc)).toEqual({ html: opened.html });
    expect(snapshot.readContentEdit(ed.state.doc, ed.schema).edit?.from).toBe(written.edit?.read);
  });

  it("reads ahead in slices the whole text a first write would join: the write then joins none and gives the changed paragraph alone", async () => {
    const ed = make(Array.from({ length: 400 }, (_, i) => `<p>Paragraph ${i} has a few words.</p>`).join(""));
    const other = make("<p>Another scene.</p>");
    snapshot.readContentEdit(other.state.doc, other.schema);
    other.destroy();
    editor = ed;
    await snapshot.readInSlices(ed.state.doc, ed.schema);
    const joins = snapshot.wholeJoins;
    ed.commands.insertContentAt(30, "snow ");
    const written = snapshot.readContentEdit(ed.state.doc, ed.schema);
    expect(written.html).toBe(ed.getHTML());
    expect(written.edit?.splice?.text).toContain("snow");
    expect(written.edit!.splice!.text.length).toBeLessThan(200);
    // Read ahead again after the write, it goes on from that write: nothing joined whole.
    ed.commands.insertContentAt(300, "deep ");
    await snapshot.readInSlices(ed.state.doc, ed.schema);
    const next = snapshot.readContentEdit(ed.state.doc, ed.schema);
    expect(next.edit?.from).toBe(written.edit?.read);
    expect(snapshot.wholeJoins).toBe(joins);
  });

  it("reads again only the block an edit changed", () => {
    const ed = make(Array.from({ length: 40 }, (_, i) => `<p>Paragraph ${i} has a few words.</p>`).join(""));
    read(ed);
    const before = snapshot.blocksRead;
    ed.commands.insertContentAt(5, "more ");
    const after = read(ed);
    expect(snapshot.blocksRead - before).toBe(1);
    expect(after).toEqual(whole(ed));
    // Nothing changed: nothing is read.
    read(ed);
    expect(snapshot.blocksRead - before).toBe(1);
  });
});

describe("reading a document an edit made from the last one read", () => {
  const paragraphs = (n: number, word = "Paragraph") => Array.from({ length: n }, (_, i) => `<p>${word} ${i} has <em>a few</em> words.</p>`).join("");
  const blockStart = (ed: Editor, index: number) => {
    let at = 0;
    for (let k = 0; k < Math.min(index, ed.state.doc.childCount); k++) at += ed.state.doc.child(k).nodeSize;
    return at;
  };
  const within = (ed: Editor, index: number) => blockStart(ed, Math.min(index, ed.state.doc.childCount - 1)) + 1;
  const EDITS: [string, (ed: Editor) => void][] = [
    ["a word typed in the middle", (ed) => ed.commands.insertContentAt(within(ed, 20), "more ")],
    ["a word typed in the first block", (ed) => ed.commands.insertContentAt(2, "first ")],
    ["a word typed in the last block", (ed) => ed.commands.insertContentAt(ed.state.doc.content.size - 2, " last")],
    ["a paragraph split", (ed) => ed.commands.setTextSelection(within(ed, 10)) && ed.commands.splitBlock()],
    ["two paragraphs joined", (ed) => ed.commands.setTextSelection(within(ed, 11)) && ed.commands.joinBackward()],
    ["a paragraph deleted", (ed) => ed.commands.deleteRange({ from: blockStart(ed, 5), to: blockStart(ed, 6) })],
    ["several paragraphs deleted across blocks", (ed) => ed.commands.deleteRange({ from: within(ed, 3), to: within(ed, 30) })],
    ["a heading inserted at the start", (ed) => ed.commands.insertContentAt(0, "<h2>Start</h2>")],
    ["a quote appended", (ed) => ed.commands.insertContentAt(ed.state.doc.content.size, "<blockquote><p>end words</p></blockquote>")],
    ["the same paragraph inserted twice beside itself", (ed) => ed.commands.insertContentAt(blockStart(ed, 7), "<p>Paragraph 6 has <em>a few</em> words.</p><p>Paragraph 6 has <em>a few</em> words.</p>")],
    ["everything replaced", (ed) => ed.commands.setContent(paragraphs(12, "Other"))],
    ["everything deleted", (ed) => ed.commands.clearContent()],
    ["an edit taken back", (ed) => ed.commands.undo()],
  ];

  it.each(EDITS)("gives the editor's own HTML, words and blocks after %s", (_name, edit) => {
    const other = make(paragraphs(5, "Elsewhere"));
    const ed = make(paragraphs(40));
    for (let round = 0; round < 3; round++) {
      expect(read(ed)).toEqual(whole(ed));
      edit(ed);
      const after = read(ed);
      expect(after).toEqual(whole(ed));
      expect(markdownModule.knownBlocks(after.html)).toEqual(markdownModule.topLevelBlocks(after.html) ?? []);
      // Another document read between two of this one's.
      expect(read(other)).toEqual(whole(other));
    }
    other.destroy();
  });

  it("after a run of edits near and far, each read is the editor's HTML and its splice makes it from the last", () => {
    const ed = make(paragraphs(400));
    const steps: ((ed: Editor) => void)[] = [
      (e) => e.commands.insertContentAt(within(e, 200), "a"),
      (e) => e.commands.insertContentAt(within(e, 200), "b"),
      (e) => e.commands.insertContentAt(within(e, 201), "c"),
      (e) => e.commands.setTextSelection(within(e, 199)) && e.commands.splitBlock(),
      (e) => e.commands.insertContentAt(within(e, 3), "early "),
      (e) => e.commands.insertContentAt(within(e, 390), "late "),
      (e) => e.commands.deleteRange({ from: within(e, 100), to: within(e, 300) }),
      (e) => e.commands.insertContentAt(within(e, 150), "again"),
      (e) => e.commands.insertContentAt(0, paragraphs(300, "Pasted")),
      (e) => e.commands.undo(),
    ];
    let last = snapshot.readContentEdit(ed.state.doc, ed.schema);
    for (const step of steps) {
      step(ed);
      const now = snapshot.readContentEdit(ed.state.doc, ed.schema);
      expect({ html: now.html, wordCount: now.wordCount }).toEqual(whole(ed));
      expect(now.edit?.from).toBe(last.edit?.read);
      expect(applySplice(last.html, now.edit!.splice!)).toBe(now.html);
      last = now;
    }
  });

  it("a letter's write in a long scene copies neither the text nor its list of blocks but once", async () => {
    const ed = make(paragraphs(15_000));
    read(ed);
    for (let k = 0; k < 3; k++) {
      ed.commands.insertContentAt(within(ed, 7_000), "x");
      read(ed);
    }
    ed.commands.insertContentAt(within(ed, 7_000), "y");
    // The text is over 600 KB and its list of blocks 120 KB; the write joined the whole text again before.
    const bytes = await bytesAllocated(() => void read(ed));
    expect(read(ed)).toEqual(whole(ed));
    expect(bytes).toBeLessThan(250_000);
  });

  it("reads only the blocks an edit changed, and joins nothing for an unchanged document", () => {
    const ed = make(paragraphs(300));
    read(ed);
    const before = snapshot.blocksRead;
    ed.commands.insertContentAt(within(ed, 150), "typed ");
    expect(read(ed)).toEqual(whole(ed));
    expect(snapshot.blocksRead - before).toBe(1);
    const again = read(ed);
    expect(read(ed).html).toBe(again.html);
  });
});

describe("reading a document ahead", () => {
  it("reads every block in slices before the first write, which then reads only the edited block", { timeout: 60_000 }, async () => {
    const ed = make(Array.from({ length: 300 }, (_, i) => `<p>Paragraph ${i} of the long scene.</p>`).join(""));
    const before = snapshot.blocksRead;
    snapshot.readAhead(ed.state.doc, ed.schema, 0);
    // The first slice runs in a task of its own; with no time to spare each slice reads one block.
    expect(snapshot.blocksRead).toBe(before);
    await vi.waitFor(() => expect(snapshot.blocksRead - before).toBe(300), { timeout: 30_000 });
    ed.commands.insertContentAt(5, "more ");
    expect(read(ed)).toEqual(whole(ed));
    expect(snapshot.blocksRead - before).toBe(301);
  });

  it("tells when it has read every block, not when cancelled", { timeout: 60_000 }, async () => {
    const ed = make(Array.from({ length: 50 }, (_, i) => `<p>Paragraph ${i}.</p>`).join(""));
    const done = vi.fn();
    snapshot.readAhead(ed.state.doc, ed.schema, 0, done);
    await vi.waitFor(() => expect(done).toHaveBeenCalledTimes(1), { timeout: 30_000 });
    const cancelled = vi.fn();
    snapshot.readAhead(make("<p>x</p><p>y</p>").state.doc, ed.schema, 0, cancelled)();
    await new Promise((r) => setTimeout(r, 20));
    expect(cancelled).not.toHaveBeenCalled();
  });

  it("stops when cancelled", { timeout: 60_000 }, async () => {
    const ed = make(Array.from({ length: 300 }, (_, i) => `<p>Another paragraph ${i}.</p>`).join(""));
    const before = snapshot.blocksRead;
    const stop = snapshot.readAhead(ed.state.doc, ed.schema, 0);
    await vi.waitFor(() => expect(snapshot.blocksRead - before).toBeGreaterThan(0), { timeout: 30_000 });
    stop();
    const stopped = snapshot.blocksRead;
    await new Promise((r) => setTimeout(r, 20));
    expect(snapshot.blocksRead).toBe(stopped);
    expect(stopped - before).toBeLessThan(300);
  });
});

describe("whether a document is empty", () => {
  it.each([...CASES, ["two empty paragraphs", "<p></p><p></p>"], ["an empty heading after an empty paragraph", "<p></p><h2></h2>"], ["text after empty blocks", "<p></p><p></p><p>x</p>"], ["an empty list item", "<ul><li><p></p></li></ul>"]])("%s: as the editor says", (_name, html) => {
    const ed = make(html);
    expect(snapshot.documentEmpty(ed.state.doc)).toBe(ed.isEmpty);
  });
});

describe("the content the editor writes back", () => {
  it.each([
    ["an empty text", "", ""],
    ["an empty paragraph read from a file", '<p style="text-align: left;"></p>', ""],
    ["an empty centred paragraph", '<p style="text-align: center;"></p>', ""],
    ["a paragraph of text", "<p>Snow</p>", '<p style="text-align: left;">Snow</p>'],
    ["two empty paragraphs", "<p></p><p></p>", '<p style="text-align: left;"></p><p style="text-align: left;"></p>'],
    ["an empty heading", "<h2></h2>", '<h2 style="text-align: left;"></h2>'],
  ])("%s", (_name, html, written) => {
    const ed = make(html);
    expect(snapshot.readContent(ed.state.doc, ed.schema)).toEqual({ html: written, wordCount: written ? whole(ed).wordCount : 0 });
  });

  it("is empty again when everything typed is taken back", () => {
    const ed = make("");
    ed.commands.insertContentAt(1, "Snow");
    expect(snapshot.readContent(ed.state.doc, ed.schema).html).toBe('<p style="text-align: left;">Snow</p>');
    ed.commands.deleteRange({ from: 1, to: 5 });
    expect(snapshot.readContent(ed.state.doc, ed.schema)).toEqual({ html: "", wordCount: 0 });
  });
});

describe("a long document's Markdown, converted group by group from the blocks the editor read", () => {
  const BLOCKS = [
    (i: number) => `<p>Paragraph ${i} walks <em>slowly</em> past the <strong>old</strong> mill, word after word.</p>`,
    (i: number) => `<h2>Heading ${i}</h2>`,
    (i: number) => `<blockquote><p>Quoted ${i} line.</p></blockquote>`,
    (i: number) => `<ul><li><p>item ${i}</p></li><li><p>next</p></li></ul>`,
    (i: number) => `<p>Plain ${i} &lt;b&gt; # not a heading, 1. not a list.</p>`,
    () => "<p></p>",
    () => '<div class="ornament-block" data-ornament-id="o2"></div>',
  ];
  const long = () =>
    Array.from({ length: 240 }, (_, i) => BLOCKS[(i * 5 + (i >> 4)) % BLOCKS.length]!(i) + (i % 3 === 0 ? `<p>And ${i} follows the rest of the long line of words.</p>` : "")).join("");
  // As a long text is converted (this one is shorter, so that the test runs quickly).
  const markdown = (ed: Editor) => htmlToMarkdownByGroups(read(ed).html);
  // The start of the text of the first top-level paragraph at `index` or after it that has words and
  // a next block that is such a paragraph too.
  const inside = (ed: Editor, index: number) => {
    const doc = ed.state.doc;
    const wordy = (i: number) => doc.child(i).type.name === "paragraph" && doc.child(i).content.size > 0;
    let i = index;
    while (!(wordy(i) && wordy(i + 1))) i++;
    let at = 0;
    for (let k = 0; k < i; k++) at += doc.child(k).nodeSize;
    return at + 1;
  };

  // Each edit, with the most groups it may convert again (a group ends after a block chosen by its
  // text, so an edited block can move one end).
  const EDITS: [string, (ed: Editor) => void, number][] = [
    ["typing", (ed) => ed.commands.insertContentAt(inside(ed, 100) + 3, "more words "), 2],
    ["a paragraph split", (ed) => ed.chain().setTextSelection(inside(ed, 100) + 4).splitBlock().run(), 3],
    ["two paragraphs joined", (ed) => ed.chain().setTextSelection(inside(ed, 100) + ed.state.doc.resolve(inside(ed, 100)).parent.nodeSize).joinBackward().run(), 2],
    ["a deletion across blocks", (ed) => ed.commands.deleteRange({ from: inside(ed, 100) + 2, to: inside(ed, 110) + 2 }), 2],
    [
      "a replacement of every match",
      (ed) => {
        const tr = ed.state.tr;
        const found: number[] = [];
        ed.state.doc.descendants((node, pos) => {
          if (node.isText) for (const m of node.text!.matchAll(/mill/g)) found.push(pos + m.index!);
        });
        for (const at of found.reverse()) tr.insertText("barn", at, at + 4);
        ed.view.dispatch(tr);
      },
      Infinity,
    ],
    [
      "an undo",
      (ed) => {
        ed.commands.insertContentAt(inside(ed, 200) + 3, "typed ");
        markdown(ed);
        ed.commands.undo();
      },
      2,
    ],
  ];

  it.each(EDITS)("after %s, is the Markdown converted afresh and converts only the groups it touched", { timeout: 60_000 }, (_name, edit, most) => {
    const ed = make(long());
    expect(markdownModule.blockGroups(markdownModule.topLevelBlocks(read(ed).html)!).length).toBeGreaterThan(10);
    markdown(ed);
    const before = groupsConverted();
    edit(ed);
    const html = ed.getHTML();
    expect(markdown(ed)).toBe(htmlToMarkdownAfresh(html));
    const converted = groupsConverted() - before;
    if (Number.isFinite(most)) expect(converted).toBeLessThanOrEqual(most);
    else expect(converted).toBeGreaterThan(5);
    // Nothing changed since: nothing is converted.
    const again = groupsConverted();
    markdown(ed);
    expect(groupsConverted()).toBe(again);
  });
});

describe("a document's pictures for the file on disk", () => {
  const here = "/books/Sea Road";
  const asset = (name: string) => `asset://localhost/books/Sea%20Road/assets/images/${name}`;
  const EDITS: [string, (ed: Editor) => void][] = [
    ["a word typed", (ed) => ed.commands.insertContentAt(3, "more ")],
    ["a picture added", (ed) => ed.commands.insertContentAt(ed.state.doc.content.size, `<img src="${asset("new.png")}">`)],
    ["a picture of another folder added", (ed) => ed.commands.insertContentAt(1, `<img src="asset://localhost/elsewhere/a.png">`)],
    ["the only pictures removed", (ed) => {
      const at: number[] = [];
      ed.state.doc.forEach((node, offset) => { if (node.type.name === "image") at.push(offset); });
      let tr = ed.state.tr;
      for (const pos of at.reverse()) tr = tr.delete(pos, pos + 1);
      ed.view.dispatch(tr);
    }],
    ["a paragraph split", (ed) => ed.commands.setTextSelection(8) && ed.commands.splitBlock()],
  ];

  it.each(EDITS)("are the whole text's after each edit, searching the changed blocks only: %s", (_name, edit) => {
    const ed = make(Array.from({ length: 200 }, (_, i) => (i % 50 === 7 ? `<img src="${asset(`p${i}.png`)}">` : `<p>Paragraph ${i} of the scene.</p>`)).join(""));
    const first = read(ed).html;
    expect(pictures.portablePictures(first, here)).toBe(pictures.portablePicturesAfresh(first, here));
    for (let round = 0; round < 2; round++) {
      edit(ed);
      const html = read(ed).html;
      const before = pictures.blocksSearched;
      const portable = pictures.portablePictures(html, here);
      expect(portable).toBe(pictures.portablePicturesAfresh(html, here));
      expect(pictures.blocksSearched - before).toBeLessThanOrEqual(3);
      // The Markdown writer is handed what a whole conversion gives.
      expect(htmlToMarkdownByGroups(portable)).toBe(htmlToMarkdownAfresh(pictures.portablePicturesAfresh(html, here)));
      // Asked again, nothing is searched.
      pictures.portablePictures(html, here);
      expect(pictures.blocksSearched - before).toBeLessThanOrEqual(3);
    }
  });

  it("a text the editor did not tell the blocks of is searched whole", () => {
    const html = `<p>a</p><img src="${asset("x.png")}"><p>asset://localhost/books/Sea%20Road/ as text</p>`;
    expect(pictures.portablePictures(html, here)).toBe(`<p>a</p><img src="assets/images/x.png"><p>asset://localhost/books/Sea%20Road/ as text</p>`);
  });
});
