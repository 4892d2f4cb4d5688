// @vitest-environment jsdom
// The recovery journal of a long scene typed into through the editor's own content writes: after
// the scene went whole once, a key sends only what it changed, and the program's text is the editor's.
import { Editor } from "@tiptap/core";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { create } from "zustand";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { readContentEdit } from "../components/editor/documentSnapshot";
import { bufferContent, flushPendingContent } from "../components/editor/editorBuffers";
import { LONG_JOURNAL_WAIT_MS, type RecoveryPort, createPageRecovery, setContentJournal } from "./pageRecovery";
import { applySplice } from "../utils/textSplice";

const MB = 1024 * 1024;
// Paragraphs of prose to 5 MB, with a dash and curly quotes as the corpus has.
const paragraph = (i: number) => `<p>Paragraph ${i}: the gulls came in over the harbour wall — “late again”, said Ada, and the boats rocked on the grey water while the town slept on.</p>`;
function scene(bytes: number): string {
  const out: string[] = [];
  for (let i = 0, size = 0; size < bytes; i++) {
    out.push(paragraph(i));
    size += out.at(-1)!.length;
  }
  return out.join("");
}

/** The program's journal: every message's length as sent, and its text of each item. */
function program() {
  const texts = new Map<string, { html: string; seq: number }>();
  const sent: { kind: "write" | "change"; chars: number }[] = [];
  const port: RecoveryPort = {
    openProject: async () => {},
    reopen: async () => null,
    write: async (project, key, html, seq) => {
      sent.push({ kind: "write", chars: JSON.stringify({ project, scene: key, html, seq }).length });
      texts.set(key, { html, seq });
    },
    change: async (project, key, change) => {
      sent.push({ kind: "change", chars: JSON.stringify({ project, scene: key, ...change }).length });
      const held = texts.get(key);
      if (!held || held.seq !== change.base) throw "no such base";
      texts.set(key, { html: applySplice(held.html, change), seq: change.seq });
    },
    read: async () => ({ scenes: Object.fromEntries(texts) }),
    clear: async () => {},
  };
  return { port, texts, sent };
}

let editor: Editor;
let journal: ReturnType<typeof program>;
let stop: () => void;

beforeAll(() => {
  editor = new Editor({
    element: document.createElement("div"),
    extensions: createEditorExtensions({ withViews: false }).filter((e) => e.name !== "spellCheckHighlight"),
    content: scene(5 * MB),
  });
  journal = program();
  const persistence = create(() => ({
    projectHandle: "/books/harbour" as string | null,
    isSaving: false,
    loadingChapters: false,
    lastSavedAt: null as string | null,
    saveError: null as string | null,
    save: async () => {},
    reopenProject: async () => true,
  }));
  const recovery = createPageRecovery({ port: journal.port, persistence, editor: create(() => ({ scenes: [], frontMatter: [], backMatter: [], updateSceneContent() {}, updateSectionContent() {} })) });
  stop = recovery.watch();
  setContentJournal(recovery.record);
}, 120_000);

afterAll(() => {
  setContentJournal(null);
  stop();
  editor.destroy();
});
afterEach(() => vi.useRealTimers());

/** The editor's content write, as after a key. */
function write(): void {
  bufferContent("s1", "scene", () => readContentEdit(editor.state.doc, editor.schema));
  flushPendingContent();
}

describe("the journal of a 5 MB scene", () => {
  it("takes the scene whole once, then a key's change only, to the editor's exact text", async () => {
    vi.useFakeTimers();
    write();
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS + 1000);
    expect(journal.sent.map((m) => m.kind)).toEqual(["write"]);
    expect(journal.sent[0]!.chars).toBeGreaterThan(5 * MB);
    const middle = Math.floor(editor.state.doc.content.size / 2);
    const edits: [string, () => void][] = [
      ["a letter in the middle", () => editor.commands.insertContentAt(middle, "q")],
      ["a letter at the start", () => editor.commands.insertContentAt(1, "q")],
      ["a letter at the end", () => editor.commands.insertContentAt(editor.state.doc.content.size - 1, "q")],
      ["Enter in the middle", () => editor.chain().setTextSelection(middle + 3).splitBlock().run()],
      ["a word deleted", () => editor.commands.deleteRange({ from: middle + 8, to: middle + 14 })],
      ["a pictograph typed", () => editor.commands.insertContentAt(middle + 20, "\u{1F600}")],
    ];
    for (const [name, edit] of edits) {
      edit();
      write();
      const last = journal.sent.at(-1)!;
      expect(last.kind, name).toBe("change");
      expect(last.chars, name).toBeLessThan(2000);
      expect(journal.texts.get("scene:s1")!.html, name).toBe(editor.getHTML());
    }
    expect(journal.sent.filter((m) => m.kind === "write")).toHaveLength(1);
  }, 120_000);

  it("sends the newest text whole when the program holds another", async () => {
    vi.useFakeTimers();
    // A program started afresh: it holds nothing the page sent.
    journal.texts.clear();
    editor.commands.insertContentAt(2, "z");
    write();
    await vi.advanceTimersByTimeAsync(LONG_JOURNAL_WAIT_MS + 1000);
    expect(journal.sent.slice(-2).map((m) => m.kind)).toEqual(["change", "write"]);
    expect(journal.texts.get("scene:s1")!.html).toBe(editor.getHTML());
    editor.commands.insertContentAt(3, "z");
    write();
    expect(journal.sent.at(-1)!.kind).toBe("change");
    expect(journal.texts.get("scene:s1")!.html).toBe(editor.getHTML());
  }, 120_000);
});
