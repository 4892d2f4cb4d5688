import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AIRequestResult } from "../services/ai/router/AIRequestRouter";

const ai = vi.hoisted(() => ({
  platform: false,
  sendRequest: vi.fn<(system: string, user: string, options?: { signal?: AbortSignal }) => Promise<AIRequestResult>>(),
  sendPlatformRequest: vi.fn<(kind: string, payload: unknown, options?: unknown) => Promise<AIRequestResult>>(),
}));
vi.mock("../services/ai/router/AIRequestRouter", () => ({ isPlatformMode: () => ai.platform, sendRequest: ai.sendRequest, sendPlatformRequest: ai.sendPlatformRequest }));
vi.mock("../services/aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => "sk-test" }));

import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";
import { resetIssueIdCounter } from "../services/consistency/issueRegistry";
import { usePassiveMode } from "../hooks/usePassiveMode";
import { renderHook } from "@testing-library/react";
import { useConsistencyStore } from "./consistencyStore";
import { useEditorStore } from "./editorStore";
import { useEmotionalCadenceStore } from "./emotionalCadenceStore";
import { usePassiveModeStore } from "./passiveModeStore";
import { clearAnalysisStores } from "./projectHooks/registerAnalysisStores";

const consistency = () => useConsistencyStore.getState();
const finding = (description: string, extra: Record<string, unknown> = {}) => ({ checkType: "character", description, claimA: { value: "blue" }, claimB: { value: "green" }, ...extra });

beforeEach(() => {
  ai.platform = false;
  ai.sendRequest.mockReset();
  ai.sendPlatformRequest.mockReset();
  useEditorStore.getState().reset();
  clearAnalysisStores();
  resetIssueIdCounter();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function manuscript() {
  useEditorStore.setState({
    chapters: [createChapterRecord({ id: "c1" }), createChapterRecord({ id: "c2" })],
    scenes: [
      createSceneRecord({ id: "b", chapterId: "c2", order: 0, content: "<p>B</p>" }),
      createSceneRecord({ id: "a2", chapterId: "c1", order: 1, content: "<p>A2</p>" }),
      createSceneRecord({ id: "a1", chapterId: "c1", order: 0, content: "<p>A1</p>" }),
      createSceneRecord({ id: "u", chapterId: null, order: 0, content: "<p>U</p>" }),
    ],
  });
}

describe("consistency check", () => {
  it("sends the manuscript in order, maps the prompt's labels and keeps ids running across checks", async () => {
    manuscript();
    ai.sendRequest.mockResolvedValue({ ok: true, data: JSON.stringify([finding("Eyes"), finding("Map", { checkType: "setting" }), finding("Same", { claimB: { value: "Blue." } })]) });
    await consistency().runConsistencyAnalysis("manuscript");
    expect(ai.sendRequest.mock.calls[0]![1]).toContain("--- MANUSCRIPT TEXT ---\nU\n\n---\n\nA1\n\n---\n\nA2\n\n---\n\nB\n--- END");
    expect(consistency().issues.map((i) => [i.issueId, i.checkType])).toEqual([["m15-issue-1", "character"], ["m15-issue-2", "world_setting"]]);
    expect(consistency()).toMatchObject({ hasRun: true, analysisRunning: false, analysisProgress: { completed: 4, total: 4 } });
    await consistency().runConsistencyAnalysis("chapter", "c1");
    expect(ai.sendRequest.mock.calls[1]![1]).toMatch(/^Check the following chapter-scope text/);
    expect(consistency().issues[0]!.issueId).toBe("m15-issue-3");
  });

  it("drops a cancelled check's late answer", async () => {
    manuscript();
    let answer!: (r: AIRequestResult) => void;
    ai.sendRequest.mockImplementationOnce(() => new Promise((r) => (answer = r)));
    const first = consistency().runConsistencyAnalysis("manuscript");
    consistency().cancelAnalysis();
    ai.sendRequest.mockResolvedValueOnce({ ok: true, data: "[]" });
    await consistency().runConsistencyAnalysis("manuscript");
    answer({ ok: true, data: JSON.stringify([finding("Late")]) });
    await first;
    expect(consistency()).toMatchObject({ issues: [], analysisError: null, hasRun: true });
  });

  it("leaves no error text after a cancel, also when the aborted request fails later", async () => {
    manuscript();
    let answer!: (r: AIRequestResult) => void;
    ai.sendRequest.mockImplementationOnce(() => new Promise((r) => (answer = r)));
    const first = consistency().runConsistencyAnalysis("manuscript");
    await vi.waitFor(() => expect(ai.sendRequest).toHaveBeenCalledTimes(1));
    consistency().cancelAnalysis();
    expect(consistency()).toMatchObject({ analysisRunning: false, analysisError: null, issues: [] });
    answer({ ok: false, error: { code: "cancelled", message: "Request was cancelled.", retryable: false } });
    await first;
    expect(consistency()).toMatchObject({ analysisRunning: false, analysisError: null, issues: [] });
    ai.sendRequest.mockResolvedValueOnce({ ok: true, data: "[]" });
    await consistency().runConsistencyAnalysis("manuscript");
    expect(consistency().analysisError).toBeNull();
  });

  it("reports an unreadable answer and a failed request", async () => {
    manuscript();
    ai.sendRequest.mockResolvedValueOnce({ ok: true, data: "All good!" });
    await consistency().runConsistencyAnalysis("manuscript");
    expect(consistency().analysisError).toBe("Failed to parse consistency response as JSON");
    ai.sendRequest.mockResolvedValueOnce({ ok: false, error: { code: "x", message: "", retryable: false } });
    await consistency().runConsistencyAnalysis("manuscript");
    expect(consistency().analysisError).toBe("Consistency check failed");
  });

  it("applies accepted fixes as one batch and rolls back only scenes left alone", async () => {
    manuscript();
    const fix = (description: string, sceneId: string, span: string, replacement: string) => finding(description, { sceneId, span, replacement });
    ai.sendRequest.mockResolvedValue({ ok: true, data: JSON.stringify([fix("one", "a1", "A1", "X1"), fix("two", "a1", "X1", "Y1"), fix("three", "b", "B", "Z")]) });
    await consistency().runConsistencyAnalysis("manuscript");
    for (const i of consistency().issues) consistency().acceptIssue(i.issueId);
    consistency().batchApplyAccepted();
    const content = (id: string) => useEditorStore.getState().scenes.find((s) => s.id === id)!.content;
    expect([content("a1"), content("b")]).toEqual(["<p>Y1</p>", "<p>Z</p>"]);
    expect(consistency().issues.map((i) => i.status)).toEqual(["applied", "applied", "applied"]);
    useEditorStore.getState().updateScene("b", { content: "<p>Z, edited</p>" });
    consistency().rollbackBatch();
    expect([content("a1"), content("b")]).toEqual(["<p>A1</p>", "<p>Z, edited</p>"]);
    expect(consistency()).toMatchObject({ batchRollbackAvailable: false, appliedChanges: [] });
  });

  it("returns at once without scenes and is emptied with the project", async () => {
    await consistency().runConsistencyAnalysis("manuscript");
    expect(ai.sendRequest).not.toHaveBeenCalled();
    manuscript();
    ai.sendRequest.mockResolvedValue({ ok: true, data: JSON.stringify([finding("Eyes")]) });
    await consistency().runConsistencyAnalysis("manuscript");
    clearAnalysisStores();
    expect(consistency()).toMatchObject({ issues: [], hasRun: false });
  });
});

describe("emotional cadence store", () => {
  it("runs on the next turn, in manuscript order, and is dropped with the project", async () => {
    const words = (w: string) => `<p>${w} ${"table ".repeat(30)}</p>`;
    useEditorStore.setState({
      chapters: [createChapterRecord({ id: "c1" })],
      scenes: [createSceneRecord({ id: "x", chapterId: "c1", order: 1, content: words("fear fear") }), createSceneRecord({ id: "y", chapterId: "c1", order: 0, content: words("hope") })],
    });
    useEmotionalCadenceStore.getState().runCadenceAnalysis();
    expect(useEmotionalCadenceStore.getState()).toMatchObject({ analysisRunning: true, analysisResult: null });
    await vi.waitFor(() => expect(useEmotionalCadenceStore.getState().analysisRunning).toBe(false));
    const result = useEmotionalCadenceStore.getState().analysisResult!;
    expect(result.cadencePattern?.label).toBe("Rise");
    expect(result.textures.map((t) => t.label)).toEqual(["Hopeful", "Fearful"]);
    clearAnalysisStores();
    expect(useEmotionalCadenceStore.getState().analysisResult).toBeNull();
  });
});

describe("background analysis", () => {
  const reply = { inferredLocation: "Harbour", inferredDate: null, narrativeBeats: [], continuityFlags: ["lamp lit"], tensionLevel: 4 };
  function openScene() {
    useEditorStore.setState({
      aiMode: "passive",
      chapters: [createChapterRecord({ id: "c1", title: "One" })],
      scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, title: "Dock", content: "<p>The lamp was lit at the harbour gate.</p>", inferredDate: "Dawn", narrativeBeats: ["arrives"] })],
      activeChapterId: "c1",
      activeSceneId: "s1",
    });
  }

  it("analyses the active scene 3 s after the last edit and writes back all four fields and the time", async () => {
    vi.useFakeTimers();
    openScene();
    ai.sendRequest.mockResolvedValue({ ok: true, data: JSON.stringify(reply) });
    const hook = renderHook(() => usePassiveMode());
    await vi.advanceTimersByTimeAsync(2000);
    useEditorStore.getState().updateSceneContent("s1", "<p>The lamp was lit at the harbour gate again.</p>", 9);
    await vi.advanceTimersByTimeAsync(2999);
    expect(ai.sendRequest).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(usePassiveModeStore.getState().sceneMetadata.s1?.tensionLevel).toBe(4));
    const scene = useEditorStore.getState().scenes[0]!;
    const { analyzedAt } = usePassiveModeStore.getState().sceneMetadata.s1!;
    // The null date and the empty beats replace what an earlier analysis stored.
    expect([scene.inferredLocation, scene.inferredDate, scene.narrativeBeats, scene.continuityFlags, scene.lastAnalyzedAt]).toEqual(["Harbour", null, [], ["lamp lit"], analyzedAt]);
    expect(scene.modifiedAt! >= analyzedAt!).toBe(true);
    expect(useEditorStore.getState().dirtySceneIds).toContain("s1");
    await vi.advanceTimersByTimeAsync(5000);
    expect(ai.sendRequest).toHaveBeenCalledTimes(1);
    hook.unmount();
  });

  it("sends nothing with the AI mode off, and cancels on a scene switch", async () => {
    vi.useFakeTimers();
    openScene();
    useEditorStore.setState({ aiMode: "off" });
    const hook = renderHook(() => usePassiveMode());
    await vi.advanceTimersByTimeAsync(5000);
    expect(ai.sendRequest).not.toHaveBeenCalled();
    ai.sendRequest.mockImplementation((_s, _u, options) => new Promise((resolve) => options?.signal?.addEventListener("abort", () => resolve({ ok: false, error: { code: "cancelled", message: "Request was cancelled.", retryable: false } }))));
    useEditorStore.setState({ aiMode: "passive" });
    await vi.advanceTimersByTimeAsync(3000);
    expect(ai.sendRequest).toHaveBeenCalledTimes(1);
    useEditorStore.setState({ activeSceneId: null });
    await vi.waitFor(() => expect(usePassiveModeStore.getState().isAnalyzing).toBe(false));
    expect(usePassiveModeStore.getState().analyzeError).toBeNull();
    hook.unmount();
  });
});

describe("hosted consistency check", () => {
  it("registers the hosted findings as they come, without the own-key screen", async () => {
    ai.platform = true;
    manuscript();
    ai.sendPlatformRequest.mockResolvedValue({ ok: true, data: { issues: [finding("Eyes"), finding("Agree", { claimB: { value: "BLUE" } }), { checkType: "object_prop", description: "Key vanishes" }] } });
    await consistency().runConsistencyAnalysis("chapter", "c1");
    expect(ai.sendPlatformRequest.mock.calls[0]!.slice(0, 2)).toEqual(["consistency_check", { scope: "chapter", targetId: "c1", manuscriptText: "A1\n\n---\n\nA2", sceneCount: 2 }]);
    expect(consistency().issues.map((i) => i.description)).toEqual(["Eyes", "Agree", "Key vanishes"]);
  });

  it.each([
    // hosted data, error
    [{}, null],
    [{ issues: "none" }, "Failed to parse consistency response as JSON"],
    [null, "Failed to parse consistency response as JSON"],
    [[finding("Eyes")], "Failed to parse consistency response as JSON"],
  ])("a hosted answer %j ends with the error %s", async (data, error) => {
    ai.platform = true;
    manuscript();
    ai.sendPlatformRequest.mockResolvedValue({ ok: true, data });
    await consistency().runConsistencyAnalysis("manuscript");
    expect(consistency()).toMatchObject({ analysisRunning: false, analysisError: error, issues: [], hasRun: error === null });
  });
});
