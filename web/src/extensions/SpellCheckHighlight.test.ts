// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { afterEach, describe, expect, it } from "vitest";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { allMarks } from "./decorationLayer";
import { type ParagraphToCheck, type SpellFinding, useSpellCheckStore } from "../stores/spellCheckStore";
import { blocksToCheck, blocksToCheckAfter, spellCheckHighlightKey } from "./SpellCheckHighlight";
import { PositionMap } from "../stores/positionMap";
import { startsOf } from "./blockStarts";
import { WINDOWED_MIN_BLOCKS } from "../components/editor/windowedDocument";
import { topLevelReads } from "../test/blockReads";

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

describe("the spelling marks after a check", () => {
  const marks = (ed: Editor) =>
    allMarks(spellCheckHighlightKey.getState(ed.state), ed.state.doc)
      .map((d) => [d.from, d.to, (d.spec as { word: string }).word])
      .sort((a, b) => Number(a[0]) - Number(b[0]));
  const paragraphs = (ed: Editor) => blocksToCheck(ed.state.doc, new WeakMap()).check;
  const findingsOf = (p: ParagraphToCheck, word: string) => {
    const at = p.text.indexOf(word);
    return at < 0 ? [] : [{ word, from: p.startPos + at, to: p.startPos + at + word.length }];
  };

  const CASES: [string, (ps: ParagraphToCheck[]) => [ParagraphToCheck[], Map<string, SpellFinding[]>]][] = [
    ["one block gets a mark", (ps) => [[ps[1]!], new Map([[ps[0]!.key, findingsOf(ps[0]!, "teh")], [ps[1]!.key, findingsOf(ps[1]!, "wrod")]])]],
    ["one block loses its mark", (ps) => [[ps[0]!], new Map()]],
    // All are built again: the checked block is no longer where the check saw it.
    ["a block checked before an edit moved it", (ps) => [[{ ...ps[1]!, startPos: ps[1]!.startPos + 3 }], new Map([[ps[0]!.key, findingsOf(ps[0]!, "teh")]])]],
  ];

  it.each(CASES)("are the marks built afresh when %s, and the other blocks keep theirs", (_name, check) => {
    editor = new Editor({
      element: document.createElement("div"),
      extensions: createEditorExtensions({ withViews: false }),
      content: "<p>See teh cat.</p><p>One wrod here.</p><p>Last lien.</p>",
    });
    const ps = paragraphs(editor);
    useSpellCheckStore.setState({ ready: true, enabled: true, misspelledWords: new Map([[ps[0]!.key, findingsOf(ps[0]!, "teh")], [ps[2]!.key, findingsOf(ps[2]!, "lien")]]) });
    editor.view.dispatch(editor.state.tr.setMeta(spellCheckHighlightKey, true));
    const before = spellCheckHighlightKey.getState(editor.state)!;
    const [checked, found] = check(ps);
    useSpellCheckStore.setState({ misspelledWords: new Map([...found, [ps[2]!.key, findingsOf(ps[2]!, "lien")]]) });
    editor.view.dispatch(editor.state.tr.setMeta(spellCheckHighlightKey, { paragraphs: checked }));
    const inParts = marks(editor);
    // The third block's marks are the very set it had, also when all were built again.
    const third = spellCheckHighlightKey.getState(editor.state)!;
    expect(third.set.forChild(ps[2]!.startPos - 1, editor.state.doc.child(2))).toBe(before.set.forChild(ps[2]!.startPos - 1, editor.state.doc.child(2)));
    editor.view.dispatch(editor.state.tr.setMeta(spellCheckHighlightKey, true));
    expect(inParts).toEqual(marks(editor));
  });
});

describe("the spelling marks through edits before the next check", () => {
  // "See wrod and teh end." with both words marked, the caret put at `at` (an offset into the first block's text).
  const EDITS: [string, number, (ed: Editor) => void, string[]][] = [
    ["paragraphs pasted inside a marked word", 6, (ed) => ed.view.pasteText("one two\n\nthree four\n\nfive"), ["teh"]],
    ["a letter typed inside a marked word", 6, (ed) => ed.view.dispatch(ed.state.tr.insertText("x")), ["teh"]],
    ["a letter deleted inside a marked word", 6, (ed) => ed.view.dispatch(ed.state.tr.delete(ed.state.selection.from, ed.state.selection.from + 1)), ["teh"]],
    ["Enter inside a marked word", 6, (ed) => ed.commands.enter(), ["teh"]],
    ["paragraphs pasted just after a marked word", 8, (ed) => ed.view.pasteText("one two\n\nthree"), ["wrod", "teh"]],
    ["a letter typed before the marked words", 1, (ed) => ed.view.dispatch(ed.state.tr.insertText("x")), ["wrod", "teh"]],
    ["a marked word replaced by one of its length", 4, (ed) => ed.view.dispatch(ed.state.tr.insertText("word", ed.state.selection.from, ed.state.selection.from + 4)), ["teh"]],
  ];

  it.each(EDITS)("keep only marks over their own word after %s", (_name, at, edit, kept) => {
    if (typeof ClipboardEvent === "undefined") (globalThis as { ClipboardEvent?: unknown }).ClipboardEvent = class extends Event {};
    editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }), content: "<p>See wrod and teh end.</p><p>Last.</p>" });
    const [first] = blocksToCheck(editor.state.doc, new WeakMap()).check;
    const found = ["wrod", "teh"].map((word) => ({ word, from: first!.startPos + first!.text.indexOf(word), to: first!.startPos + first!.text.indexOf(word) + word.length }));
    useSpellCheckStore.setState({ ready: true, enabled: true, ignoredWords: new Set(), misspelledWords: new Map([[first!.key, found]]) });
    editor.view.dispatch(editor.state.tr.setMeta(spellCheckHighlightKey, true));
    editor.commands.setTextSelection(first!.startPos + at);
    edit(editor);
    const marks = allMarks(spellCheckHighlightKey.getState(editor.state), editor.state.doc);
    expect(marks.map((d) => editor!.state.doc.textBetween(d.from, d.to, "\n"))).toEqual(marks.map((d) => (d.spec as { word: string }).word));
    expect(marks.map((d) => (d.spec as { word: string }).word).sort()).toEqual([...kept].sort());
  });
});

describe("the blocks sent after an edit", () => {
  const CONTENT = "<p>First one.</p><p></p><ul><li><p>An item.</p></li><li><p>Two items.</p></li></ul><blockquote><p>Quoted.</p><p>Quoted again.</p></blockquote><p>Middle here.</p><p>Last.</p>";
  const at = (text: string) => {
    let found = -1;
    editor!.state.doc.descendants((node, pos) => {
      if (found < 0 && node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text);
    });
    return found;
  };
  const run = (steps: ((ed: Editor) => void)[]) => () => steps.forEach((step) => step(editor!));
  const type = (text: string, where: string) => (ed: Editor) => ed.view.dispatch(ed.state.tr.insertText(text, at(where)));
  // [what, the edits between two feeds]
  const EDITS: [string, () => void][] = [
    ["a letter in the first block", run([type("x", "irst")])],
    ["a letter in a list item", run([type("x", "item.")])],
    ["letters in two far blocks", run([type("x", "irst"), type("y", "Last")])],
    ["an Enter in a quoted paragraph", run([(ed) => ed.view.dispatch(ed.state.tr.split(at("again")))])],
    ["two paragraphs joined", run([(ed) => ed.view.dispatch(ed.state.tr.join(at("Last") - 1))])],
    ["a deletion across blocks", run([(ed) => ed.view.dispatch(ed.state.tr.delete(at("ted again"), at("ddle")))])],
    ["a paste of two paragraphs", run([(ed) => ed.commands.insertContentAt(at("here"), "<p>one more</p><p>and two</p>")])],
    ["the empty paragraph filled", run([(ed) => ed.view.dispatch(ed.state.tr.insertText("Now full", at("irst") + 11))])],
    ["a paragraph inserted at the top", run([(ed) => ed.view.dispatch(ed.state.tr.insert(0, ed.schema.nodes.paragraph!.create(null, ed.schema.text("Above."))))])],
    ["the quote lifted, its paragraphs kept", run([(ed) => ed.chain().setTextSelection(at("Quoted.")).lift("blockquote").run()])],
    ["bold over a word", run([(ed) => ed.view.dispatch(ed.state.tr.addMark(at("Middle"), at("Middle") + 6, ed.schema.marks.bold!.create()))])],
    ["a block deleted", run([(ed) => ed.view.dispatch(ed.state.tr.delete(at("Middle") - 1, at("Middle") + 13))])],
    ["nothing", run([])],
    ["an edit undone by the next", run([type("x", "irst"), (ed) => ed.commands.undo()])],
  ];
  // Each paragraph's key, moved as the store moves its findings.
  const keysOf = (map: PositionMap<string>) => [...map.entries()];

  it.each(EDITS.map(([what]) => what))("are those a walk of the whole document sends: %s", (what) => {
    const [, edit] = EDITS.find(([w]) => w === what)!;
    editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"), content: CONTENT });
    const sent = new WeakMap<PMNode, string>();
    const before = editor.state.doc;
    const first = blocksToCheck(before, sent);
    const entries = new PositionMap<string>().update(new Map(first.check.map((p) => [p.key, p.key])));
    edit();
    const whole = blocksToCheck(editor.state.doc, sent);
    const changed = blocksToCheckAfter(before, editor.state.doc);
    expect(changed.check).toEqual(whole.check);
    expect(keysOf(entries.copy().keptSpans(changed.spans))).toEqual(keysOf(entries.copy().kept(whole.kept)));
  });

  it("walks the blocks a key changed, not the scene, and keeps the others' findings", () => {
    const blocks = WINDOWED_MIN_BLOCKS + 500;
    editor = new Editor({
      element: document.createElement("div"),
      // The spelling layer notes each edit (its checker cannot start here).
      extensions: createEditorExtensions({ withViews: false }),
      content: Array.from({ length: blocks }, (_, i) => `<p>Paragraph ${i} of the long scene.</p>`).join(""),
    });
    const sent = new WeakMap<PMNode, string>();
    const before = editor.state.doc;
    const first = blocksToCheck(before, sent);
    const entries = new PositionMap<string>().update(new Map(first.check.map((p) => [p.key, p.key])));
    startsOf(before);
    const typed = at("Paragraph 2500 ") + 3;
    for (const text of ["x", "y", "z"]) editor.view.dispatch(editor.state.tr.insertText(text, typed));
    const { reads, result } = topLevelReads([before, editor.state.doc], () => blocksToCheckAfter(before, editor!.state.doc));
    expect(result.check.map((p) => p.text)).toEqual(["Parzyxagraph 2500 of the long scene."]);
    expect(reads).toBeLessThan(20);
    const whole = blocksToCheck(editor.state.doc, sent);
    expect(keysOf(entries.copy().keptSpans(result.spans))).toEqual(keysOf(entries.copy().kept(whole.kept)));
  });
});

const LONG_SCENE_BLOCKS = WINDOWED_MIN_BLOCKS + 2000;

/** Opens `html` (a long scene) in an editor with the checker taken as ready, runs `body`, then puts the store back. */
async function withLongScene(html: string, body: (ed: Editor) => void): Promise<void> {
  const { replaceDocument } = await import("../components/editor/editorDocument");
  const element = document.createElement("div");
  document.body.appendChild(element);
  useSpellCheckStore.setState({ ready: true, enabled: true, ignoredWords: new Set(), personalDictionary: [], misspelledWords: new Map(), _checkedHashes: new Map() });
  try {
    editor = new Editor({ element, extensions: createEditorExtensions(), content: "" });
    replaceDocument(editor, html);
    body(editor);
  } finally {
    useSpellCheckStore.setState({ ready: false, misspelledWords: new Map(), _checkedHashes: new Map() });
    element.remove();
  }
}

describe("the first check of a long windowed scene", () => {
  it("reads the drawn blocks and those with findings, not every block it checked", async () => {
    // A quote among the paragraphs, and two misspelled words: one far down, one in the quote.
    const html = Array.from({ length: LONG_SCENE_BLOCKS }, (_, i) => (i === 30 ? "<blockquote><p>quoted one</p><p>quoted wrod two</p></blockquote>" : `<p>Paragraph ${i} of the long scene${i === 4000 ? " and a wrod" : ""}.</p>`)).join("");
    await withLongScene(html, (editor) => {
      const paragraphs = blocksToCheck(editor.state.doc, new WeakMap()).check;
      const found = new Map<string, SpellFinding[]>();
      for (const p of paragraphs) {
        const at = p.text.indexOf("wrod");
        if (at >= 0) found.set(p.key, [{ word: "wrod", from: p.startPos + at, to: p.startPos + at + 4 }]);
      }
      expect(found.size).toBe(2);
      useSpellCheckStore.setState({ misspelledWords: found });
      const { reads, result } = topLevelReads([editor.state.doc], () => editor!.state.apply(editor!.state.tr.setMeta(spellCheckHighlightKey, { paragraphs }).setMeta("addToHistory", false)));
      expect(reads, `block reads of a check of ${paragraphs.length} paragraphs`).toBeLessThan(200);
      editor.view.updateState(result);
      const look = () => allMarks(spellCheckHighlightKey.getState(editor!.state), editor!.state.doc).map((d) => [d.from, d.to]);
      const checked = look();
      expect(checked).toHaveLength(2);
      // The marks a build of every finding gives.
      editor.view.dispatch(editor.state.tr.setMeta(spellCheckHighlightKey, true));
      expect(checked).toEqual(look());
    });
  }, 120_000);
});

describe("the spelling step of a check of a long windowed scene", () => {
  /** `paragraphs` and the same by key, counting each paragraph read from either. */
  function counted(paragraphs: ParagraphToCheck[]) {
    const count = { visits: 0 };
    const list = new Proxy(paragraphs, {
      get(target, key, receiver) {
        if (typeof key === "string" && /^\d+$/.test(key)) count.visits++;
        return Reflect.get(target, key, receiver);
      },
    });
    class CountedMap extends Map<string, ParagraphToCheck> {
      override get(key: string) {
        count.visits++;
        return super.get(key);
      }
      override has(key: string) {
        count.visits++;
        return super.has(key);
      }
      override forEach(): never {
        throw new Error("a walk of every paragraph checked");
      }
    }
    const byKey = new CountedMap(paragraphs.map((p) => [p.key, p]));
    // Its walks count each paragraph.
    for (const name of ["entries", "keys", "values", Symbol.iterator] as const) {
      const walk = Map.prototype[name];
      Object.defineProperty(byKey, name, {
        value: function* (this: Map<string, ParagraphToCheck>) {
          for (const item of walk.call(this) as Iterable<unknown>) {
            count.visits++;
            yield item;
          }
        },
      });
    }
    count.visits = 0;
    return { count, meta: { paragraphs: list, byKey } };
  }

  it("visits the drawn blocks' paragraphs and those with findings, not every paragraph checked, and marks what a whole build marks", async () => {
    // Misspelled words in a drawn paragraph, in a far one, in both paragraphs of a far quote (one
    // of them checked now), and in a drawn paragraph typed into since it was sent.
    const quote = LONG_SCENE_BLOCKS - 40;
    const html = Array.from({ length: LONG_SCENE_BLOCKS }, (_, i) =>
      i === quote ? "<blockquote><p>quoted wrod one</p><p>quoted wrod two</p></blockquote>" : `<p>Paragraph ${i} of the long scene${i === 2 || i === 3 || i === 4000 ? " and a wrod" : ""}.</p>`,
    ).join("");
    await withLongScene(html, (editor) => {
      const all = blocksToCheck(editor.state.doc, new WeakMap()).check;
      const found = new Map<string, SpellFinding[]>();
      for (const p of all) {
        const at = p.text.indexOf("wrod");
        if (at >= 0) found.set(p.key, [{ word: "wrod", from: p.startPos + at, to: p.startPos + at + 4 }]);
      }
      expect(found.size).toBe(5);
      // The quote's second paragraph was checked before; block 3 reads otherwise now.
      const paragraphs = all.filter((p) => p.text !== "quoted wrod two");
      const typed = paragraphs.find((p) => p.text.startsWith("Paragraph 3 "))!;
      typed.text += " more";
      useSpellCheckStore.setState({ misspelledWords: found });
      const step = (meta: object | true) => editor!.state.apply(editor!.state.tr.setMeta(spellCheckHighlightKey, meta).setMeta("addToHistory", false));
      const look = (state = editor!.state) => allMarks(spellCheckHighlightKey.getState(state), state.doc).map((d): [number, number] => [d.from, d.to]);
      const { count, meta } = counted(paragraphs);
      const byChange = step(meta);
      expect(count.visits, `paragraphs visited by a step of ${paragraphs.length} checked`).toBeLessThan(500);
      // The same marks as the step that goes over every paragraph, and as a whole build but for
      // block 3, whose text the check did not see (its mark not put in until it is checked again).
      const byParagraph = step({ paragraphs });
      expect(look(byChange)).toEqual(look(byParagraph));
      expect(look(byChange)).toHaveLength(4);
      editor.view.updateState(byChange);
      const whole = step(true);
      expect(look(whole)).toHaveLength(5);
      const inBlock3 = typed.startPos;
      expect(look(byChange)).toEqual(look(whole).filter(([from]) => from < inBlock3 || from > inBlock3 + typed.text.length));
    });
  }, 120_000);
});
