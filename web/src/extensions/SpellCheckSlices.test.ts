// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { Node as PMNode } from "@tiptap/pm/model";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createEditorExtensions } from "../components/editor/editorExtensions";
import { replaceDocument } from "../components/editor/editorDocument";
import { setSpellWorkerFactory, type SpellWorkerLike } from "../services/spelling/spellWorkerClient";
import { useEditorStore } from "../stores/editorStore";
import { useSpellCheckStore } from "../stores/spellCheckStore";
import type { SpellRequest } from "../workers/spellProtocol";
import { allMarks } from "./decorationLayer";
import { blocksToCheck, SPELL_CHECK_FIRST_KEY_PAUSE_MS, SPELL_CHECK_SLICE, spellCheckHighlightKey } from "./SpellCheckHighlight";

// The gaps of the typing, opened by the test.
const gaps = vi.hoisted(() => [] as (() => void)[]);
vi.mock("../utils/typingGap", async (original) => ({
  ...(await original<typeof import("../utils/typingGap")>()),
  typingGap: () => new Promise<void>((resolve) => gaps.push(resolve)),
}));

// The turns handed back to the page, noted in a test's log when it keeps one.
const turns = vi.hoisted(() => ({ log: null as string[] | null, onTurn: null as (() => void) | null }));
vi.mock("../utils/nextTask", async (original) => {
  const actual = await original<typeof import("../utils/nextTask")>();
  return {
    ...actual,
    nextTask: () => {
      turns.log?.push("turn");
      turns.onTurn?.();
      return actual.nextTask();
    },
  };
});

type Check = Extract<SpellRequest, { type: "check" }>;

/** A checker that answers "wrod" as misspelled, each check when the test says. */
function heldChecker() {
  const checks: Check[] = [];
  let worker: SpellWorkerLike;
  const answer = (check: Check) =>
    worker.onmessage?.({
      data: {
        type: "check-result",
        id: check.id,
        results: check.paragraphs.map(({ key, text }) => ({ key, misspelled: text.includes("wrod") ? [{ word: "wrod", offset: text.indexOf("wrod"), length: 4 }] : [] })),
      },
    });
  setSpellWorkerFactory(() => {
    worker = {
      onmessage: null,
      onerror: null,
      postMessage: (request) => {
        if (request.type === "init") queueMicrotask(() => worker.onmessage?.({ data: { type: "init-done" } }));
        if (request.type === "check") checks.push(request);
      },
      terminate() {},
    };
    return worker;
  });
  return { checks, answer };
}

let editor: Editor | null = null;

/** A scene of `count` plain paragraphs opened, its first slice answered and the next one waiting for a gap. */
async function firstSliceAnswered(count: number) {
  const held = heldChecker();
  editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "" });
  replaceDocument(editor, Array.from({ length: count }, (_, i) => `<p>Paragraph ${i} of the scene.</p>`).join(""));
  await vi.waitFor(() => expect(held.checks).toHaveLength(1), { timeout: 10_000, interval: 5 });
  held.answer(held.checks[0]!);
  await vi.waitFor(() => expect(gaps.length).toBeGreaterThan(0), { timeout: 10_000, interval: 5 });
  return held;
}
afterEach(() => {
  editor?.destroy();
  editor = null;
  gaps.length = 0;
  useSpellCheckStore.getState().terminateWorker();
  useSpellCheckStore.getState().clearAll();
});

describe("the first check of a long scene", () => {
  it("goes to the checker a slice at a time, each after the first in a gap of the typing, and marks what one check of every paragraph marks", async () => {
    const { checks, answer } = heldChecker();
    const count = SPELL_CHECK_SLICE * 2 + 500;
    const misspelt = new Set([3, SPELL_CHECK_SLICE + 7, count - 2]);
    const html = Array.from({ length: count }, (_, i) => `<p>Paragraph ${i} of the scene${misspelt.has(i) ? " with a wrod" : ""}.</p>`).join("");
    editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "" });
    replaceDocument(editor, html);
    const all = blocksToCheck(editor.state.doc, new WeakMap()).check;
    expect(all).toHaveLength(count);
    for (let slice = 0; slice < 3; slice++) {
      await vi.waitFor(() => expect(checks).toHaveLength(slice + 1), { timeout: 10_000, interval: 5 });
      const check = checks[slice]!;
      expect(check.paragraphs.map((p) => p.key)).toEqual(all.slice(slice * SPELL_CHECK_SLICE, (slice + 1) * SPELL_CHECK_SLICE).map((p) => p.key));
      // The next slice waits for its answer and then for a gap of the typing.
      expect(gaps).toHaveLength(slice);
      answer(check);
      if (slice < 2) {
        await vi.waitFor(() => expect(gaps).toHaveLength(slice + 1), { timeout: 10_000, interval: 5 });
        expect(checks).toHaveLength(slice + 1);
        gaps[slice]!();
      }
    }
    const marks = () => allMarks(spellCheckHighlightKey.getState(editor!.state), editor!.state.doc).map((d) => [d.from, d.to]);
    await vi.waitFor(() => expect(marks()).toHaveLength(3), { timeout: 10_000, interval: 5 });
    const sliced = marks();
    editor.view.dispatch(editor.state.tr.setMeta(spellCheckHighlightKey, true));
    expect(sliced).toEqual(marks());
    expect(sliced.map(([from, to]) => editor!.state.doc.textBetween(from!, to!))).toEqual(["wrod", "wrod", "wrod"]);
  }, 60_000);

  it("stops between slices when the checked texts are dropped, and checks every paragraph again without an edit", async () => {
    const count = SPELL_CHECK_SLICE * 2 + 10;
    const { checks, answer } = await firstSliceAnswered(count);
    // A word added to the dictionary drops the checked texts while the slices wait.
    useSpellCheckStore.getState().loadPersonalDictionary(["wrod"]);
    gaps.at(-1)!();
    // The check that follows sends every paragraph again, from the first, a slice at a time.
    await vi.waitFor(() => expect(checks).toHaveLength(2), { timeout: 10_000, interval: 5 });
    expect(checks[1]!.paragraphs).toHaveLength(SPELL_CHECK_SLICE);
    expect(checks[1]!.paragraphs[0]!.text).toBe("Paragraph 0 of the scene.");
    // An edit before it is sent goes with it.
    answer(checks[1]!);
    await vi.waitFor(() => expect(gaps.length).toBeGreaterThan(1), { timeout: 10_000, interval: 5 });
    useSpellCheckStore.getState().loadPersonalDictionary(["wrod", "lamp"]);
    editor!.commands.insertContentAt(3, "x");
    gaps.at(-1)!();
    await vi.waitFor(() => expect(checks).toHaveLength(3), { timeout: 10_000, interval: 5 });
    expect(checks[2]!.paragraphs).toHaveLength(SPELL_CHECK_SLICE);
    expect(checks[2]!.paragraphs[0]!.text).toBe("Paxragraph 0 of the scene.");
  }, 60_000);

  it("goes on between slices when the dictionary is loaded again with the same words: every paragraph goes to the checker once", async () => {
    useSpellCheckStore.setState({ personalDictionary: ["mara", "harbourton"] });
    const count = SPELL_CHECK_SLICE * 2 + 10;
    const { checks, answer } = await firstSliceAnswered(count);
    // The project's list read after the open, the names merged in as before (in another order).
    useSpellCheckStore.getState().loadPersonalDictionary(["harbourton", "mara"]);
    expect(useSpellCheckStore.getState().personalDictionary).toEqual(["harbourton", "mara"]);
    gaps.at(-1)!();
    await vi.waitFor(
      () => {
        for (const check of checks.slice(1)) answer(check);
        for (const open of gaps.splice(0)) open();
        expect(checks.flatMap((c) => c.paragraphs)).toHaveLength(count);
      },
      { timeout: 20_000, interval: 20 },
    );
    expect(new Set(checks.flatMap((c) => c.paragraphs.map((p) => p.key))).size).toBe(count);
    expect(checks[1]!.paragraphs[0]!.text).toBe(`Paragraph ${SPELL_CHECK_SLICE} of the scene.`);
  }, 60_000);

  it("waits, before the author's first edit, a pause after each slice's answer and then a gap", async () => {
    const { checks, answer } = heldChecker();
    editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "" });
    replaceDocument(editor, Array.from({ length: SPELL_CHECK_SLICE * 2 + 10 }, (_, i) => `<p>Paragraph ${i} of the scene.</p>`).join(""));
    await vi.waitFor(() => expect(checks).toHaveLength(1), { timeout: 10_000, interval: 5 });
    const answered = performance.now();
    answer(checks[0]!);
    await vi.waitFor(() => expect(gaps).toHaveLength(1), { timeout: 10_000, interval: 5 });
    // A timer fires no sooner than asked (a millisecond's rounding aside).
    expect(performance.now() - answered).toBeGreaterThanOrEqual(SPELL_CHECK_FIRST_KEY_PAUSE_MS - 2);
    expect(checks).toHaveLength(1);
    gaps[0]!();
    await vi.waitFor(() => expect(checks).toHaveLength(2), { timeout: 10_000, interval: 5 });
  }, 60_000);

  it("marks what one check of the edited scene marks when keys come between the slices", async () => {
    useSpellCheckStore.getState().loadPersonalDictionary([]);
    const { checks, answer } = heldChecker();
    const count = SPELL_CHECK_SLICE * 3 + 200;
    const html = Array.from({ length: count }, (_, i) => `<p>Paragraph ${i} of the scene${i % 700 === 3 ? " with a wrod" : ""}.</p>`).join("");
    editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "" });
    replaceDocument(editor, html);
    await vi.waitFor(() => expect(checks).toHaveLength(1), { timeout: 10_000, interval: 5 });
    const ed = editor;
    const paragraphStart = (n: number) => {
      let pos = 0;
      for (let i = 0; i < n; i++) pos += ed.state.doc.child(i).nodeSize;
      return pos + 1;
    };
    // A key before the first answer, in a paragraph of the third slice: the next slice waits for a gap, not the pause.
    ed.commands.insertContentAt(paragraphStart(SPELL_CHECK_SLICE * 2 + 50), "wrod ");
    answer(checks[0]!);
    await vi.waitFor(() => expect(gaps).toHaveLength(1), { timeout: SPELL_CHECK_FIRST_KEY_PAUSE_MS / 2, interval: 5 });
    expect(checks).toHaveLength(1);
    // Keys in a checked paragraph and in one of the slice about to go, between the slices.
    ed.commands.insertContentAt(paragraphStart(10), "wrod ");
    ed.commands.insertContentAt(paragraphStart(SPELL_CHECK_SLICE + 20), "wrod ");
    gaps[0]!();
    // Every check answered and every gap opened as they come, until the marks stand.
    const answered = new Set<number>();
    const marks = () => allMarks(spellCheckHighlightKey.getState(ed.state), ed.state.doc).map((d) => [d.from, d.to]);
    const expected = () => {
      const found: number[][] = [];
      ed.state.doc.descendants((node, pos) => {
        if (!node.isTextblock) return true;
        const at = node.textContent.indexOf("wrod");
        if (at >= 0) found.push([pos + 1 + at, pos + 5 + at]);
        return false;
      });
      return found;
    };
    await vi.waitFor(
      () => {
        for (const check of checks) if (!answered.has(check.id)) (answered.add(check.id), answer(check));
        for (const open of gaps.splice(0)) open();
        expect(marks()).toEqual(expected());
      },
      { timeout: 20_000, interval: 20 },
    );
    expect(marks()).toHaveLength(8);
    ed.view.dispatch(ed.state.tr.setMeta(spellCheckHighlightKey, true));
    expect(marks()).toEqual(expected());
  }, 60_000);
});

/** A word added to the dictionary while a slice waits: the slice finds the checked texts dropped, and every paragraph is checked afresh. */
async function wordAddedAndCheckedAgain(checks: Check[], word: string) {
  useSpellCheckStore.getState().addToPersonalDictionary(word);
  await vi.waitFor(
    () => {
      for (const open of gaps.splice(0)) open();
      expect(checks.length).toBeGreaterThan(1);
    },
    { timeout: 20_000, interval: 20 },
  );
}

describe("a word added while a long scene is checked", () => {
  it("walks the scene a slice of blocks a task and sends its paragraphs again in slices", async () => {
    useSpellCheckStore.setState({ personalDictionary: [] });
    const count = SPELL_CHECK_SLICE * 3 + 10;
    const { checks } = await firstSliceAnswered(count);
    // Each paragraph's text read and each turn handed back, in order.
    const log: string[] = [];
    const read = Object.getOwnPropertyDescriptor(PMNode.prototype, "textContent")!.get!;
    const reads = vi.spyOn(PMNode.prototype, "textContent", "get").mockImplementation(function (this: PMNode) {
      if (this.type.name === "paragraph") log.push("read");
      return read.call(this) as string;
    });
    turns.log = log;
    try {
      await wordAddedAndCheckedAgain(checks, "lamp");
    } finally {
      reads.mockRestore();
      turns.log = null;
    }
    const readsByTask = log.join(" ").split("turn").map((part) => part.split("read").length - 1);
    expect(readsByTask.reduce((a, b) => a + b, 0)).toBeGreaterThanOrEqual(count);
    expect(Math.max(...readsByTask)).toBeLessThanOrEqual(SPELL_CHECK_SLICE);
    expect(checks[1]!.paragraphs).toHaveLength(SPELL_CHECK_SLICE);
    expect(checks[1]!.paragraphs.map((p) => p.text)).toEqual(blocksToCheck(editor!.state.doc, new WeakMap()).check.slice(0, SPELL_CHECK_SLICE).map((p) => p.text));
  }, 60_000);

  it("sends nothing of the scene left when another scene is opened while the walk is under way", async () => {
    useSpellCheckStore.setState({ personalDictionary: [] });
    const { checks } = await firstSliceAnswered(SPELL_CHECK_SLICE * 3 + 10);
    let switched = false;
    turns.onTurn = () => {
      turns.onTurn = null;
      switched = true;
      replaceDocument(editor!, Array.from({ length: 20 }, (_, i) => `<p>Line ${i} of the next scene.</p>`).join(""));
      useEditorStore.setState({ activeSceneId: `another-${useEditorStore.getState().activeSceneId ?? ""}` });
    };
    try {
      await wordAddedAndCheckedAgain(checks, "lantern");
    } finally {
      turns.onTurn = null;
    }
    expect(switched).toBe(true);
    expect(checks.slice(1).flatMap((c) => c.paragraphs.map((p) => p.text))).toEqual(Array.from({ length: 20 }, (_, i) => `Line ${i} of the next scene.`));
  }, 60_000);
});
