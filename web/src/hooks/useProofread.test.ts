import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const ai = vi.hoisted(() => ({ reply: null as unknown, calls: 0 }));
vi.mock("../services/ai/router/AIRequestRouter", async (original) => ({
  ...(await original<object>()),
  isPlatformMode: () => true,
  sendPlatformRequest: vi.fn(async () => (ai.calls++, ai.reply)),
}));

import { sendPlatformRequest } from "../services/ai/router/AIRequestRouter";
import { createSceneRecord } from "../services/project/manuscript";
import { useEditorStore } from "../stores/editorStore";
import { useProofreadStore } from "../stores/proofreadStore";
import { useSpellCheckStore } from "../stores/spellCheckStore";
import { registerFlush } from "../stores/unsavedWork";
import { GRAMMAR_DEBOUNCE_MS, STYLE_DEBOUNCE_MS, startProofreading, styleContentHash } from "./useProofread";

const HTML = "<p>She said the the word twice. " + "The harbour was quiet and grey under the rain. ".repeat(3) + "</p>";
let stop: () => void = () => {};

beforeEach(() => {
  vi.useFakeTimers();
  ai.calls = 0;
  ai.reply = { ok: true, data: { issues: [{ category: "cliche", span: "quiet and grey", message: "Tired pairing", confidence: 0.9, replacement: "hushed" }] } };
  useProofreadStore.setState({ styleCache: {}, styleLastAnalyzedAt: null, allIssues: [], grammarIssues: [], styleIssues: [] });
  useEditorStore.setState({ scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: HTML }), createSceneRecord({ id: "s2", chapterId: "c1", order: 1, content: HTML })], activeSceneId: "s1", proofreadOpen: false });
  stop = startProofreading();
});
afterEach(() => {
  stop();
  vi.useRealTimers();
});

describe("the proofreading lifecycle", () => {
  it("runs grammar after opening, the AI layer only on request, and caches its result", async () => {
    useEditorStore.setState({ proofreadOpen: true });
    await vi.advanceTimersByTimeAsync(GRAMMAR_DEBOUNCE_MS + 10);
    expect(useProofreadStore.getState().grammarIssues.map((i) => i.span)).toEqual(["the the"]);
    expect(ai.calls).toBe(0);
    useProofreadStore.getState().requestStyleAnalysis(null);
    await vi.advanceTimersByTimeAsync(STYLE_DEBOUNCE_MS + 10);
    expect(ai.calls).toBe(1);
    expect(useProofreadStore.getState().allIssues.map((i) => i.span)).toEqual(["the the", "quiet and grey"]);
    expect(useProofreadStore.getState().styleCache.s1).toMatchObject({ contentHash: styleContentHash(HTML), modelKey: "platform:default" });

    // Reopening finds the cached result without asking again.
    useEditorStore.setState({ proofreadOpen: false });
    expect(useProofreadStore.getState().allIssues).toEqual([]);
    useEditorStore.setState({ proofreadOpen: true });
    expect(useProofreadStore.getState().styleIssues.map((i) => i.span)).toEqual(["quiet and grey"]);
    expect(ai.calls).toBe(1);
  });

  it("closes the panel and clears the issues when the scene changes", async () => {
    useEditorStore.setState({ proofreadOpen: true });
    await vi.advanceTimersByTimeAsync(GRAMMAR_DEBOUNCE_MS + 10);
    useEditorStore.setState({ activeSceneId: "s2" });
    expect(useEditorStore.getState().proofreadOpen).toBe(false);
    expect(useProofreadStore.getState().grammarIssues).toEqual([]);
  });

  it("lists the spelling findings only once a style analysis of the opened panel has completed", async () => {
    useSpellCheckStore.setState({ misspelledWords: new Map([["0", [{ word: "Teh", from: 1, to: 4 }]]]), _version: 1 });
    useEditorStore.setState({ proofreadOpen: true });
    await vi.advanceTimersByTimeAsync(GRAMMAR_DEBOUNCE_MS + 10);
    useSpellCheckStore.setState({ misspelledWords: new Map([["0", [{ word: "Teh", from: 1, to: 4 }]], ["9", [{ word: "harbr", from: 10, to: 15 }]]]), _version: 2 });
    expect(useProofreadStore.getState().spellingIssues).toEqual([]);
    expect(useProofreadStore.getState().allIssues.map((i) => i.span)).toEqual(["the the"]);

    useProofreadStore.getState().requestStyleAnalysis(null);
    await vi.advanceTimersByTimeAsync(STYLE_DEBOUNCE_MS + 10);
    expect(ai.calls).toBe(1);
    expect(useProofreadStore.getState().allIssues.map((i) => [i.layer, i.span])).toEqual([
      ["spelling", "Teh"],
      ["spelling", "harbr"],
      ["grammar", "the the"],
      ["style", "quiet and grey"],
    ]);
    expect(useProofreadStore.getState().allIssues[0]).toMatchObject({ message: '"Teh" may be misspelled', rule: "spelling:teh", severity: "error", confidence: 1, rangeStart: 1, rangeEnd: 4 });

    // Closed and opened again: the cached style result counts as a completed analysis.
    useEditorStore.setState({ proofreadOpen: false });
    expect(useProofreadStore.getState().spellingIssues).toEqual([]);
    useEditorStore.setState({ proofreadOpen: true });
    expect(useProofreadStore.getState().spellingIssues.map((i) => i.span)).toEqual(["Teh", "harbr"]);
    expect(ai.calls).toBe(1);
    useSpellCheckStore.setState({ misspelledWords: new Map(), _version: 0 });
  });

  it("leaves a scene too short to check unchecked", async () => {
    useEditorStore.setState({ scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: "<p>Hi.</p>" })] });
    useEditorStore.setState({ proofreadOpen: true });
    await vi.advanceTimersByTimeAsync(GRAMMAR_DEBOUNCE_MS + 10);
    expect(useProofreadStore.getState().grammarLastAnalyzedAt).toBeNull();
    expect(useProofreadStore.getState().grammarAnalyzing).toBe(false);
  });

  it("keeps the dismissals when a category is hidden in the settings", async () => {
    useEditorStore.setState({ proofreadOpen: true });
    await vi.advanceTimersByTimeAsync(GRAMMAR_DEBOUNCE_MS + 10);
    useProofreadStore.getState().requestStyleAnalysis(null);
    await vi.advanceTimersByTimeAsync(STYLE_DEBOUNCE_MS + 10);
    const grammar = useProofreadStore.getState().allIssues.find((i) => i.layer === "grammar")!;
    useProofreadStore.getState().dismissIssue(grammar.id);
    useEditorStore.setState({ proofreadDisabledCategories: ["cliche"] });
    expect(useProofreadStore.getState().allIssues).toEqual([]);
    useEditorStore.setState({ proofreadDisabledCategories: [] });
    expect(useProofreadStore.getState().allIssues.map((i) => i.span)).toEqual(["quiet and grey"]);
  });
});

describe("typing the editor still holds", () => {
  const TYPED = HTML.replace("</p>", " The lamp went out at midnight.</p>");

  it.each([
    ["with nothing cached", false],
    ["with the text before the typing cached", true],
  ])("reaches the AI style request %s", async (_, cached) => {
    vi.mocked(sendPlatformRequest).mockClear();
    if (cached) useProofreadStore.getState().setStyleIssues([], "s1", styleContentHash(HTML), "platform:default");
    useEditorStore.setState({ proofreadOpen: true });
    const unregister = registerFlush(() => useEditorStore.getState().updateSceneContent("s1", TYPED, 30));
    try {
      useProofreadStore.getState().requestStyleAnalysis(null);
      await vi.advanceTimersByTimeAsync(STYLE_DEBOUNCE_MS + 10);
    } finally {
      unregister();
    }
    const sent = vi.mocked(sendPlatformRequest).mock.calls.map(([, payload]) => (payload as { sceneText: string }).sceneText);
    expect(sent).toHaveLength(1);
    expect(sent[0]).toContain("The lamp went out at midnight.");
  });
});
