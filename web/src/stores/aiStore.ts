// Where the interface starts, follows and stops the AI analyses of the manuscript: the manuscript
// run, the scene, chapter and character batches, single-chapter runs and the confirmation gate.
import { create } from "zustand";
import { analyzeCharacter as analyzeOneCharacter, type CharacterAnalysisResult } from "../services/analysis/characterAnalysis";
import { type OrchestrationResult, orchestrateChapterAnalysis, runChapterAnalysisPass } from "../services/analysis/chapterRuns";
import { friendlyError } from "../services/analysis/friendlyError";
import { needsAnalysis, needsChapterAnalysis, needsCharacterAnalysis, scenePlainText } from "../services/analysis/freshness";
import { logAnalysisEvent } from "../services/analysis/analysisLog";
import { requestSceneAnalysis, writeM2Metadata } from "../services/analysis/sceneAnalysis";
import { logUsageSummary } from "../services/analysis/usageReport";
import { isPlatformMode } from "../services/ai/router/AIRequestRouter";
import { getAIApiKey } from "../services/aiSettings";
import { getChapterLabel, getNumberedIndex } from "../services/import/labels/chapterLabels";
import { resetUsage } from "../services/usageTracker";
import { editorAnalysisPorts } from "./analysisPorts";
import { ANALYZE_ALL_RUNNING_TOOLTIP, setBatchRunningProbe, useCostConfirmStore } from "./costConfirmStore";
import { useConsistencyStore } from "./consistencyStore";
import { useEditorStore } from "./editorStore";
import { useToastStore } from "./toastStore";
import { flushPendingEdits } from "./unsavedWork";

export { ANALYZE_ALL_RUNNING_TOOLTIP };
export const MAX_CONCURRENT_ANALYSES = 3;
export const NO_AI_ACCESS_TOOLTIP = "Set your API key in Settings → AI";

export type SingleChapterResult = OrchestrationResult | { cancelled: true } | { chapterError: string; scenesAnalyzed?: number; scenesSkipped?: number; sceneErrors?: [] };

interface AIState {
  analyzeAllCancelled: boolean;
  batchRunning: boolean;
  batchTotal: number;
  batchCompleted: number;
  batchErrors: { sceneId: string; error: string }[];
  batchCancelled: boolean;
  _batchAbortController: AbortController | null;
  analyzingChapterIds: Set<string>;
  _chapterAbortControllers: Map<string, AbortController>;
  chapterBatchRunning: boolean;
  chapterBatchTotal: number;
  chapterBatchCompleted: number;
  chapterBatchErrors: { chapterId: string; error: string }[];
  chapterBatchCancelled: boolean;
  _chapterBatchAbortController: AbortController | null;
  characterBatchRunning: boolean;
  characterBatchTotal: number;
  characterBatchCompleted: number;
  characterBatchErrors: { characterId: string; error: string }[];
  characterBatchCancelled: boolean;
  _characterBatchAbortController: AbortController | null;
  analyzeAll(): Promise<void>;
  cancelAnalyzeAll(): void;
  analyzeAllScenes(): Promise<void>;
  cancelBatch(): void;
  resetBatch(): void;
  analyzeAllChapters(): Promise<void>;
  cancelChapterBatch(): void;
  resetChapterBatch(): void;
  orchestratedAnalyzeChapter(chapterId: string, options?: { force?: boolean }): Promise<SingleChapterResult>;
  cancelChapterAnalysis(chapterId?: string): void;
  analyzeCharacter(characterId: string, options?: { force?: boolean; signal?: AbortSignal }): Promise<CharacterAnalysisResult>;
  analyzeAllCharacters(): Promise<void>;
  cancelCharacterBatch(): void;
  resetCharacterBatch(): void;
  requestCostConfirm(action: () => unknown, label?: string): void;
  confirmCostAndProceed(skipFuture: boolean): void;
  cancelCostConfirm(): void;
  chapterNeedsWork(chapterId: string): boolean;
  anyScenesNeedWork(): boolean;
  anyChaptersNeedWork(): boolean;
  anyCharactersNeedWork(): boolean;
  /** Ends every run of the closed project. */
  resetForProject(): void;
}

/** Hosted mode, or an own key. */
export const hasAIAccess = (): boolean => isPlatformMode() || !!getAIApiKey();
const anyBatch = (s: Pick<AIState, "batchRunning" | "chapterBatchRunning" | "characterBatchRunning">) => s.batchRunning || s.chapterBatchRunning || s.characterBatchRunning;
const toast = (message: string, type = "success", action?: { label: string; onClick: () => void }) => useToastStore.getState().addToast(message, type, action);
const log = (message: string, level: "info" | "error" = "info", detail?: Record<string, unknown>) => logAnalysisEvent(level, "analyzeAll", message, detail);
const messageOf = (error: unknown, fallback: string) => (error instanceof Error && error.message) || (typeof error === "string" && error) || fallback;

/**
 * The items of a batch one after another. A failure (a message, or a thrown error) is recorded
 * unless cancellation came meanwhile, which ends the batch without counting the item.
 */
async function eachItem<T>(items: readonly T[], cancelled: () => boolean, step: (item: T) => Promise<string | null>, fail: (item: T, error: string) => void, done: () => void) {
  for (const item of items) {
    if (cancelled()) break;
    let error: string | null;
    try {
      error = await step(item);
    } catch (thrown) {
      error = messageOf(thrown, "Unexpected error.");
    }
    if (error !== null) {
      if (cancelled()) break;
      fail(item, error);
    }
    done();
  }
}

function chapterLabelOf(chapterId: string): string {
  const editor = useEditorStore.getState();
  const chapter = editor.chapters.find((c) => c.id === chapterId);
  if (!chapter) return "Chapter";
  return getChapterLabel(chapter, getNumberedIndex(editor.chapters, chapterId), editor.getResolvedLabels());
}

const batchIdle = { batchRunning: false, batchTotal: 0, batchCompleted: 0, batchErrors: [], batchCancelled: false, _batchAbortController: null };
const chapterBatchIdle = { chapterBatchRunning: false, chapterBatchTotal: 0, chapterBatchCompleted: 0, chapterBatchErrors: [], chapterBatchCancelled: false, _chapterBatchAbortController: null };
const characterBatchIdle = {
  characterBatchRunning: false,
  characterBatchTotal: 0,
  characterBatchCompleted: 0,
  characterBatchErrors: [],
  characterBatchCancelled: false,
  _characterBatchAbortController: null,
};

export const useAIStore = create<AIState>()((set, get) => {
  const ports = editorAnalysisPorts();
  const characters = () => ports.characters();

  function removeChapterRun(chapterId: string) {
    const ids = new Set(get().analyzingChapterIds);
    ids.delete(chapterId);
    const controllers = new Map(get()._chapterAbortControllers);
    controllers.delete(chapterId);
    set({ analyzingChapterIds: ids, _chapterAbortControllers: controllers });
  }

  return {
    analyzeAllCancelled: false,
    ...batchIdle,
    ...chapterBatchIdle,
    ...characterBatchIdle,
    analyzingChapterIds: new Set(),
    _chapterAbortControllers: new Map(),

    async analyzeAll() {
      // Typing the editor still holds goes into the scenes first: it decides what is stale, and it is analysed.
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      if (!hasAIAccess() || anyBatch(get())) return;
      const run = async () => {
        const started = Date.now();
        resetUsage();
        set({ analyzeAllCancelled: false });
        get().resetBatch();
        get().resetChapterBatch();
        get().resetCharacterBatch();
        try {
          const phases: [string, () => Promise<void>][] = [
            ["Phase 1/4: Scene analysis", () => get().analyzeAllScenes()],
            ["Phase 2/4: Chapter analysis", () => get().analyzeAllChapters()],
            ["Phase 3/4: Character analysis", () => get().analyzeAllCharacters()],
          ];
          for (const [phase, step] of phases) {
            await log(`${phase} started`);
            await step();
            await log(`${phase} complete`);
            if (get().analyzeAllCancelled) break;
          }
          if (!get().analyzeAllCancelled) {
            await log("Phase 4/4: Consistency check started");
            try {
              await useConsistencyStore.getState().runConsistencyAnalysis("manuscript");
            } catch (error) {
              await log("Consistency check failed", "error", { error: messageOf(error, "Consistency check failed") });
            }
            await log("Phase 4/4: Consistency check complete");
          }
          // A cancellation that came during the consistency check still ends the run as cancelled.
          if (get().analyzeAllCancelled) {
            await log("Pipeline cancelled by user");
            toast("Analysis cancelled", "info");
          } else {
            await log("All phases complete");
            const s = get();
            const failures = [...s.batchErrors, ...s.chapterBatchErrors, ...s.characterBatchErrors];
            const attempted = s.batchTotal + s.chapterBatchTotal + s.characterBatchTotal;
            const findings = { label: "View findings", onClick: () => useEditorStore.getState().openInsightsView("key-findings") };
            // A run where nothing could be analysed is a failure, whatever the phases logged.
            if (failures.length > 0 && failures.length >= attempted) toast(`Analysis failed: nothing could be analysed (${failures[0]!.error})`, "error");
            // Some items failed: the notice says so and is not drawn as a success.
            else if (failures.length > 0) toast("Analysis complete — some issues encountered", "info", findings);
            else toast("Analysis complete", "success", findings);
          }
        } catch (error) {
          await log("Pipeline failed", "error", { error: messageOf(error, "Unknown error") });
          toast("Analysis failed — please try again later", "error");
        } finally {
          await logUsageSummary(Date.now() - started);
        }
      };
      const s = get();
      if (s.anyScenesNeedWork() || s.anyChaptersNeedWork() || s.anyCharactersNeedWork()) s.requestCostConfirm(run, "Analyze Manuscript");
      else await run();
    },

    cancelAnalyzeAll() {
      set({ analyzeAllCancelled: true });
      get().cancelBatch();
      get().cancelChapterBatch();
      get().cancelCharacterBatch();
    },

    async analyzeAllScenes() {
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      const scenes = useEditorStore.getState().scenes;
      if (get().batchRunning || scenes.length === 0) return;
      const chosen = scenes.filter(needsAnalysis);
      if (chosen.length === 0) return;
      const controller = new AbortController();
      set({ batchRunning: true, batchTotal: chosen.length, batchCompleted: 0, batchErrors: [], batchCancelled: false, _batchAbortController: controller });
      await eachItem(
        chosen,
        () => get().batchCancelled || controller.signal.aborted,
        async (scene) => {
          const text = scenePlainText(scene);
          const at = new Date().toISOString();
          const reply = await requestSceneAnalysis(scene, text, ports, { signal: controller.signal, usageLabel: "m2_scene", requestFailed: "Request failed." });
          if (!reply.ok) return reply.error || "Request failed.";
          writeM2Metadata(scene.id, reply.data, ports, { text, at });
          return null;
        },
        (scene, error) => set({ batchErrors: [...get().batchErrors, { sceneId: scene.id, error }] }),
        () => set({ batchCompleted: get().batchCompleted + 1 }),
      );
      set({ batchRunning: false, _batchAbortController: null });
    },

    cancelBatch() {
      get()._batchAbortController?.abort();
      set({ batchCancelled: true });
    },
    resetBatch: () => set({ ...batchIdle }),

    async analyzeAllChapters() {
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      const chapters = useEditorStore.getState().chapters;
      if (get().chapterBatchRunning || chapters.length === 0) return;
      const controller = new AbortController();
      set({ chapterBatchRunning: true, chapterBatchTotal: chapters.length, chapterBatchCompleted: 0, chapterBatchErrors: [], chapterBatchCancelled: false, _chapterBatchAbortController: controller });
      const cancelled = () => get().chapterBatchCancelled || controller.signal.aborted;
      try {
        await runChapterAnalysisPass(ports, {
          signal: controller.signal,
          onProgress: ({ index, total }) => set({ chapterBatchTotal: total, chapterBatchCompleted: index + 1 }),
          onError: ({ chapterId, error }) => {
            if (!cancelled()) set({ chapterBatchErrors: [...get().chapterBatchErrors, { chapterId, error }] });
          },
        });
      } finally {
        set({ chapterBatchRunning: false, _chapterBatchAbortController: null });
      }
      if (!cancelled()) await get().analyzeAllCharacters();
    },

    cancelChapterBatch() {
      get()._chapterBatchAbortController?.abort();
      set({ chapterBatchCancelled: true });
    },
    resetChapterBatch: () => set({ ...chapterBatchIdle }),

    async orchestratedAnalyzeChapter(chapterId, options = {}) {
      const label = chapterLabelOf(chapterId);
      const s = get();
      if (!s.chapterBatchRunning && s.analyzingChapterIds.size >= MAX_CONCURRENT_ANALYSES) {
        toast("Maximum concurrent analyses reached. Please wait for one to complete.", "info");
        return { chapterError: "Maximum concurrent analyses reached." };
      }
      const controller = new AbortController();
      set({
        analyzingChapterIds: new Set([...s.analyzingChapterIds, chapterId]),
        _chapterAbortControllers: new Map([...s._chapterAbortControllers, [chapterId, controller]]),
      });
      const cancelledToast = () => toast(`${label} analysis cancelled`, "info");
      try {
        const flushing = flushPendingEdits();
        if (flushing) await flushing;
        const result = await orchestrateChapterAnalysis(chapterId, ports, { force: options.force, signal: controller.signal });
        if (result.cancelled || controller.signal.aborted) {
          removeChapterRun(chapterId);
          cancelledToast();
          return { ...result, cancelled: true };
        }
        let updated = 0;
        if (!result.allSkipped) {
          const ids: string[] = [];
          for (const scene of useEditorStore.getState().scenes) {
            if (scene.chapterId !== chapterId) continue;
            for (const id of scene.characters ?? []) if (!ids.includes(id)) ids.push(id);
          }
          for (const id of ids) {
            const r = await get().analyzeCharacter(id);
            if (r.ok && !("skipped" in r && r.skipped)) updated += 1;
          }
          if (!controller.signal.aborted) {
            try {
              await useConsistencyStore.getState().runConsistencyAnalysis("chapter", chapterId);
            } catch (error) {
              console.error("Chapter consistency check failed:", error);
            }
          }
        }
        removeChapterRun(chapterId);
        if (!get().chapterBatchRunning) {
          const editor = useEditorStore.getState();
          if (result.allSkipped) toast(`${label} already up to date`, "info");
          else if (result.chapterError && result.scenesAnalyzed === 0 && !result.chapterAnalyzed) {
            const input = result.chapterErrorCode ? { code: result.chapterErrorCode, message: result.chapterError } : result.chapterError;
            toast(`${label} analysis failed: ${friendlyError(input, "chapter_analysis")}`, "error");
          } else {
            const characterClause = updated > 0 ? ` — ${updated} ${updated === 1 ? "character" : "characters"} updated` : "";
            // A failed chapter step after analysed scenes is still said.
            const chapterClause = result.chapterError ? `; chapter step failed: ${friendlyError(result.chapterErrorCode ? { code: result.chapterErrorCode, message: result.chapterError } : result.chapterError, "chapter_analysis")}` : "";
            const message = `${label} analysis complete${characterClause}${chapterClause}`;
            if (editor.activeRailItem === "write" && editor.activeChapterId === chapterId) {
              editor.openChapterInspector();
              toast(message, "success");
            } else {
              toast(message, "success", {
                label: "View Chapter Insights",
                onClick: () => {
                  const e = useEditorStore.getState();
                  if (e.activeRailItem !== "write") e.setActiveRailItem("write");
                  e.setActiveChapter(chapterId);
                  useEditorStore.getState().openChapterInspector();
                },
              });
            }
          }
        }
        return result;
      } catch (error) {
        removeChapterRun(chapterId);
        if (controller.signal.aborted) {
          cancelledToast();
          return { cancelled: true };
        }
        const message = messageOf(error, "Unexpected error during chapter analysis.");
        toast(`${label} analysis failed: ${friendlyError(message, "chapter_analysis")}`, "error");
        return { chapterError: message, scenesAnalyzed: 0, scenesSkipped: 0, sceneErrors: [] };
      }
    },

    cancelChapterAnalysis(chapterId) {
      const controllers = get()._chapterAbortControllers;
      if (chapterId === undefined) for (const c of controllers.values()) c.abort();
      else controllers.get(chapterId)?.abort();
    },

    async analyzeCharacter(characterId, options = {}) {
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      return analyzeOneCharacter(characterId, ports, options);
    },

    async analyzeAllCharacters() {
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      const list = characters();
      if (get().characterBatchRunning || list.length === 0) return;
      const scenes = useEditorStore.getState().scenes;
      const chosen = list.filter((c) => needsCharacterAnalysis(c, scenes));
      if (chosen.length === 0) return;
      const controller = new AbortController();
      set({ characterBatchRunning: true, characterBatchTotal: chosen.length, characterBatchCompleted: 0, characterBatchErrors: [], characterBatchCancelled: false, _characterBatchAbortController: controller });
      await eachItem(
        chosen,
        () => get().characterBatchCancelled || controller.signal.aborted,
        async (character) => {
          const r = await get().analyzeCharacter(character.id, { force: true, signal: controller.signal });
          return r.ok ? null : r.error;
        },
        (character, error) => set({ characterBatchErrors: [...get().characterBatchErrors, { characterId: character.id, error }] }),
        () => set({ characterBatchCompleted: get().characterBatchCompleted + 1 }),
      );
      set({ characterBatchRunning: false, _characterBatchAbortController: null });
    },

    cancelCharacterBatch() {
      get()._characterBatchAbortController?.abort();
      set({ characterBatchCancelled: true });
    },
    resetCharacterBatch: () => set({ ...characterBatchIdle }),

    requestCostConfirm(action, label = "AI Analysis") {
      if (useCostConfirmStore.getState().requestCostConfirm(action, label) === "refused") toast(ANALYZE_ALL_RUNNING_TOOLTIP, "info");
    },
    confirmCostAndProceed: (skipFuture) => useCostConfirmStore.getState().confirmCostAndProceed(skipFuture),
    cancelCostConfirm: () => useCostConfirmStore.getState().cancelCostConfirm(),

    chapterNeedsWork(chapterId) {
      const { chapters, scenes } = useEditorStore.getState();
      const chapter = chapters.find((c) => c.id === chapterId);
      if (!chapter) return false;
      return scenes.some((s) => s.chapterId === chapterId && needsAnalysis(s)) || needsChapterAnalysis(chapter, scenes);
    },
    anyScenesNeedWork: () => useEditorStore.getState().scenes.some(needsAnalysis),
    anyChaptersNeedWork() {
      const { chapters, scenes } = useEditorStore.getState();
      return chapters.some((c) => needsChapterAnalysis(c, scenes));
    },
    anyCharactersNeedWork() {
      const scenes = useEditorStore.getState().scenes;
      return characters().some((c) => needsCharacterAnalysis(c, scenes));
    },

    resetForProject() {
      get().cancelAnalyzeAll();
      get().cancelChapterAnalysis();
    },
  };
});

setBatchRunningProbe(() => anyBatch(useAIStore.getState()));

/** True while the scene, chapter or character batch runs (a single-chapter run does not count). */
export const useAnalyzeAllRunning = (): boolean => useAIStore((s) => anyBatch(s));

export type { CharacterAnalysisResult };
