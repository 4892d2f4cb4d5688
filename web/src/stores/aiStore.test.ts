import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AIRequestResult } from "../services/ai/router/AIRequestRouter";

const ai = vi.hoisted(() => ({
  platform: false,
  key: "sk-test" as string | undefined,
  sendRequest: vi.fn<(system: string, user: string, options?: unknown) => Promise<AIRequestResult>>(),
  sendPlatformRequest: vi.fn<(kind: string, payload: unknown, options?: unknown) => Promise<AIRequestResult>>(),
  log: [] as { level: string; source: string; message: string }[],
}));
vi.mock("../services/ai/router/AIRequestRouter", () => ({
  isPlatformMode: () => ai.platform,
  accountMissing: () => null,
  sendRequest: ai.sendRequest,
  sendPlatformRequest: ai.sendPlatformRequest,
}));
vi.mock("../services/aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => ai.key }));
vi.mock("../services/analysis/analysisLog", () => ({
  logAnalysisEvent: async (level: string, source: string, message: string) => void ai.log.push({ level, source, message }),
}));

import { M2_SCENE_ANALYSIS_SCHEMA } from "../services/ai/schemas/analysisSchemas";
import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";
import { getUsageSummary, resetUsage } from "../services/usageTracker";
import { useAIStore } from "./aiStore";
import { useConsistencyStore } from "./consistencyStore";
import { useCostConfirmStore } from "./costConfirmStore";
import { useEditorStore } from "./editorStore";
import { useToastStore } from "./toastStore";
import { registerFlush } from "./unsavedWork";

const PROSE = (n: number) => `<p>Mara walked the flooded hall of the lighthouse for the ${n}th time, lantern raised.</p>`;
const M2 = { synopsis: "s", characters_present: [], pov_character: null, scene_purpose: [], tension_level: 7, narrative_beats: ["b"], continuity_facts: [], inferred_location: null, inferred_date: null, inferred_timeline_position: null };
const M3 = { synopsis: "c", arc_summary: null, tension_curve: [3, 7], pacing: "fast", continuity_facts: [], character_tracking: {}, narrative_voice: "first person", tone: ["tense"], pacing_classification: null, style_consistency: true, anomalies: [], chapter_style_summary: null };
const VOICE = { narrative_voice: "first person", tone_classification: ["tense"], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: "Tight." };

/** Answers by the first line of the system prompt, as the fake provider of the e2e tests does. */
function answerByKind(system: string): AIRequestResult {
  const first = system.split("\n")[0]!;
  if (first.startsWith("You are a continuity editor")) return { ok: true, data: "[]" };
  if (first.startsWith("You are a precise continuity-verification")) return { ok: true, data: '{"conflicts": []}' };
  if (first.startsWith("You are a narrative coach")) return { ok: true, data: '{"domains": {}}' };
  if (system.includes("stylistic consistency of a chapter")) return { ok: true, data: JSON.stringify(VOICE) };
  if (system.includes("from a chapter's prose")) return { ok: true, data: JSON.stringify(M3) };
  return { ok: true, data: JSON.stringify(M2) };
}

function project(fresh = false) {
  const stamp = "2026-01-01T00:00:00.000Z";
  const analysed = fresh ? { lastAnalyzedAt: stamp, modifiedAt: stamp } : {};
  const chapters = ["c1", "c2"].map((id) => createChapterRecord({ id, title: id, ...analysed }));
  const scenes = [0, 1, 2, 3].map((i) => createSceneRecord({ id: `s${i}`, chapterId: i < 2 ? "c1" : "c2", order: i % 2, content: PROSE(i), ...analysed }));
  useEditorStore.setState({ chapters, scenes, skipAnalysisCostConfirm: false });
}

const toasts = () => useToastStore.getState().toasts;
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  ai.platform = false;
  ai.key = "sk-test";
  ai.log = [];
  ai.sendRequest.mockReset().mockImplementation(async (system) => answerByKind(system));
  ai.sendPlatformRequest.mockReset();
  useEditorStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useConsistencyStore.getState().resetConsistency();
  useCostConfirmStore.getState().cancelCostConfirm();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("manuscript run", () => {
  it("with nothing stale runs at once, still checks consistency and offers the findings", async () => {
    project(true);
    await useAIStore.getState().analyzeAll();
    expect(useCostConfirmStore.getState().costConfirmOpen).toBe(false);
    expect(ai.sendRequest.mock.calls.map(([system]) => system.split("\n")[0])).toContain("You are a continuity editor checking a manuscript for consistency and continuity issues.");
    const last = toasts().at(-1)!;
    expect([last.message, last.type, last.action?.label]).toEqual(["Analysis complete", "success", "View findings"]);
    last.action!.onClick();
    expect(useEditorStore.getState().activeView).toBe("key-findings");
    expect(ai.log.map((l) => l.message)).toEqual([
      "Phase 1/4: Scene analysis started",
      "Phase 1/4: Scene analysis complete",
      "Phase 2/4: Chapter analysis started",
      "Phase 2/4: Chapter analysis complete",
      "Phase 3/4: Character analysis started",
      "Phase 3/4: Character analysis complete",
      "Phase 4/4: Consistency check started",
      "Phase 4/4: Consistency check complete",
      "All phases complete",
    ]);
  });

  it("asks first when work is due, then analyses scenes, chapters and the project voice", async () => {
    project();
    await useAIStore.getState().analyzeAll();
    expect(useCostConfirmStore.getState()).toMatchObject({ costConfirmOpen: true, costLabel: "Analyze Manuscript" });
    useCostConfirmStore.getState().confirmCostAndProceed(false);
    await vi.waitFor(() => expect(toasts().at(-1)?.message).toBe("Analysis complete"), { timeout: 3000 });
    const editor = useEditorStore.getState();
    expect(editor.scenes.map((s) => s.tensionLevel)).toEqual([7, 7, 7, 7]);
    expect(editor.chapters.map((c) => c.tensionPlot)).toEqual([[3, 7], [3, 7]]);
    expect(editor.projectVoiceMetadata?.project_narrative_voice_summary).toBe("Consistent first person across all 2 analyzed chapters.");
    expect(useAIStore.getState().anyScenesNeedWork()).toBe(false);
  });

  it("reports a run in which every request failed as a failure, and a partial one as such", async () => {
    project();
    ai.sendRequest.mockImplementation(async () => ({ ok: false, error: { code: "network", message: "Could not reach the AI service", retryable: false } }));
    await useAIStore.getState().analyzeAll();
    useCostConfirmStore.getState().confirmCostAndProceed(false);
    await vi.waitFor(() => expect(toasts().at(-1)?.type).toBe("error"), { timeout: 3000 });
    expect(toasts().at(-1)?.message).toMatch(/^Analysis failed: nothing could be analysed/);
    expect(toasts().some((t) => t.type === "success")).toBe(false);

    project();
    useToastStore.setState({ toasts: [] });
    let calls = 0;
    ai.sendRequest.mockImplementation(async (system) => (++calls === 1 ? { ok: false, error: { code: "network", message: "down", retryable: false } } : answerByKind(system)));
    await useAIStore.getState().analyzeAll();
    useCostConfirmStore.getState().confirmCostAndProceed(false);
    await vi.waitFor(() => expect(toasts().at(-1)?.message).toBe("Analysis complete — some issues encountered"), { timeout: 3000 });
    expect(toasts().at(-1)).toMatchObject({ type: "info", action: { label: "View findings" } });
  });

  it("does nothing without AI access", async () => {
    project();
    ai.key = undefined;
    await useAIStore.getState().analyzeAll();
    expect([toasts().length, useCostConfirmStore.getState().costConfirmOpen, ai.sendRequest.mock.calls.length]).toEqual([0, false, 0]);
  });

  it("ends as cancelled when cancelled during the consistency check", async () => {
    project(true);
    ai.sendRequest.mockImplementation(async (system) => {
      useAIStore.getState().cancelAnalyzeAll();
      return answerByKind(system);
    });
    await useAIStore.getState().analyzeAll();
    expect(toasts().at(-1)?.message).toBe("Analysis cancelled");
  });
});

describe("batches and the confirmation gate", () => {
  it("refuses other AI actions while a batch runs, with the tooltip as a toast", async () => {
    project();
    let release!: () => void;
    ai.sendRequest.mockImplementation(() => new Promise((r) => (release = () => r({ ok: false, error: { code: "cancelled", message: "Request was cancelled.", retryable: false } }))));
    const batch = useAIStore.getState().analyzeAllScenes();
    const action = vi.fn();
    useAIStore.getState().requestCostConfirm(action, "Rewrite");
    expect(action).not.toHaveBeenCalled();
    expect(toasts().at(-1)?.message).toBe("Manuscript analysis is in progress — wait for it to finish before running another AI action.");
    useAIStore.getState().cancelBatch();
    release();
    await batch;
    expect(useAIStore.getState()).toMatchObject({ batchRunning: false, batchErrors: [], batchCompleted: 0 });
  });

  it("records a failed scene and goes on", async () => {
    project();
    ai.sendRequest.mockImplementationOnce(async () => ({ ok: false, error: { code: "rate_limit", message: "Rate limit exceeded. Please wait and try again.", retryable: true } }));
    await useAIStore.getState().analyzeAllScenes();
    expect(useAIStore.getState()).toMatchObject({ batchTotal: 4, batchCompleted: 4, batchErrors: [{ sceneId: "s0", error: "Rate limit exceeded. Please wait and try again." }] });
  });
});

describe("single-chapter runs", () => {
  it("refuses a fourth run at once", async () => {
    project();
    const pending: (() => void)[] = [];
    ai.sendRequest.mockImplementation((system) => new Promise((r) => pending.push(() => r(answerByKind(system)))));
    const more = ["c3", "c4"].map((id) => createChapterRecord({ id, title: id }));
    useEditorStore.setState((s) => ({ chapters: [...s.chapters, ...more], scenes: [...s.scenes, createSceneRecord({ id: "s9", chapterId: "c3", content: PROSE(9) })] }));
    const runs = ["c1", "c2", "c3"].map((id) => useAIStore.getState().orchestratedAnalyzeChapter(id));
    expect(useAIStore.getState().analyzingChapterIds.size).toBe(3);
    expect(await useAIStore.getState().orchestratedAnalyzeChapter("c4")).toEqual({ chapterError: "Maximum concurrent analyses reached." });
    expect(toasts().at(-1)?.message).toBe("Maximum concurrent analyses reached. Please wait for one to complete.");
    useAIStore.getState().cancelChapterAnalysis();
    while (pending.length) pending.shift()!();
    await Promise.all(runs);
    await flush();
    expect(useAIStore.getState().analyzingChapterIds.size).toBe(0);
    expect(toasts().filter((t) => t.message.endsWith("analysis cancelled")).map((t) => t.message)).toEqual(["Chapter 1 analysis cancelled", "Chapter 2 analysis cancelled", "Chapter 3 analysis cancelled"]);
  });

  it("says a fresh chapter is up to date, and names a failed chapter step", async () => {
    project(true);
    await useAIStore.getState().orchestratedAnalyzeChapter("c1");
    expect(toasts().at(-1)?.message).toBe("Chapter 1 already up to date");
    project();
    ai.sendRequest.mockImplementation(async (system) => (system.includes("from a chapter's prose") ? { ok: false, error: { code: "timeout", message: "Request timed out.", retryable: true } } : answerByKind(system)));
    await useAIStore.getState().orchestratedAnalyzeChapter("c1");
    expect(toasts().at(-1)?.message).toBe("Chapter 1 analysis complete; chapter step failed: This chapter took too long to analyze. Try again — longer chapters may need a moment.");
  });
});

describe("the scene request from its two callers", () => {
  const isScene = (system: string) => system.includes("from a scene's prose");
  /** Each caller: a silent failure's text, whether the schema goes along, whether usage is recorded, and the run giving its scene errors. */
  const cases: [string, string, boolean, boolean, () => Promise<{ sceneId: string; error: string }[]>][] = [
    ["the scene batch", "Request failed.", false, true, async () => (await useAIStore.getState().analyzeAllScenes(), useAIStore.getState().batchErrors)],
    ["a single-chapter run", "AI request failed.", true, false, async () => ((await useAIStore.getState().orchestratedAnalyzeChapter("c1")) as { sceneErrors: { sceneId: string; error: string }[] }).sceneErrors],
  ];
  it.each(cases)("%s: a silent failure reads %j; schema sent: %s; usage recorded: %s", async (_, message, withSchema, usage, run) => {
    project();
    resetUsage();
    let first = true;
    ai.sendRequest.mockImplementation(async (system) => {
      if (!isScene(system)) return answerByKind(system);
      if (first) {
        first = false;
        return { ok: false, error: { code: "x", message: "", retryable: false } };
      }
      return { ...answerByKind(system), usage: { inputTokens: 3, outputTokens: 2 } };
    });
    expect(await run()).toEqual([{ sceneId: "s0", error: message }]);
    const sceneOptions = ai.sendRequest.mock.calls.filter(([system]) => isScene(system)).map(([, , options]) => (options as { schema?: unknown }).schema);
    expect(sceneOptions.every((schema) => schema === (withSchema ? M2_SCENE_ANALYSIS_SCHEMA : undefined))).toBe(true);
    expect(getUsageSummary().byLabel.m2_scene?.calls).toBe(usage ? sceneOptions.length - 1 : undefined);
  });
});

describe("typing the editor still holds", () => {
  it("goes into the scenes before a batch, a single-chapter run or a consistency check reads them", async () => {
    project();
    let typed = 0;
    const unregister = registerFlush(() => {
      typed += 1;
      useEditorStore.getState().updateSceneContent("s0", `<p>The bell rang out over the flooded hall, ${typed} times.</p>`, 9);
    });
    try {
      await useAIStore.getState().analyzeAllScenes();
      const sceneUser = ai.sendRequest.mock.calls.find(([system]) => system.includes("from a scene's prose"))![1];
      expect(sceneUser).toContain("The bell rang out over the flooded hall, 1 times.");

      ai.sendRequest.mockClear();
      await useAIStore.getState().orchestratedAnalyzeChapter("c1", { force: true });
      const chapterUsers = ai.sendRequest.mock.calls.map(([, user]) => user);
      expect(chapterUsers.some((u) => u.includes("The bell rang out over the flooded hall, 2 times."))).toBe(true);

      ai.sendRequest.mockClear();
      await useConsistencyStore.getState().runConsistencyAnalysis("manuscript");
      const check = ai.sendRequest.mock.calls.find(([system]) => system.startsWith("You are a continuity editor"))![1];
      expect(check).toContain("The bell rang out over the flooded hall");
      expect(check).not.toContain("for the 0th time");
    } finally {
      unregister();
    }
  });
});
