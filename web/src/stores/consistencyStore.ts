// The consistency check of the manuscript or one chapter: one AI request, the answer screened and
// registered, the author's decisions, batch application of accepted fixes and its rollback.
import { buildConsistencyCheckUserPrompt, getConsistencyCheckSystemPrompt } from "../services/ai/prompts/consistencyCheck";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../services/ai/router/AIRequestRouter";
import { CONSISTENCY_PARSE_ERROR, validateConsistencyCheckResponse } from "../services/ai/validators/consistencyCheck";
import { getAIApiKey } from "../services/aiSettings";
import { errorText } from "../services/analysis/analysisRequest";
import { manuscriptOrder } from "../services/cadence/cadenceRun";
import { type ConsistencyDashboardState, buildDashboardState } from "../services/consistency/dashboard";
import { type ConsistencyIssue, filterIssues, getAllIssues, registerIssue, resetIssueStore, updateIssueStatus } from "../services/consistency/issueRegistry";
import { htmlToPlainTextPreserveParas } from "../services/text/plainText";
import { create } from "zustand";
import { useEditorStore } from "./editorStore";
import { flushPendingEdits } from "./unsavedWork";

export { ANALYSIS_SCOPE, CONSISTENCY_CHECK_TYPE, CONTINUITY_CHECK_TYPE, ISSUE_SEVERITY, ISSUE_STATUS } from "../services/consistency/vocabulary";

/** The labels the own-key prompt uses, carried onto the registry's check types. */
const CHECK_TYPE_OF_PROMPT_LABEL: Record<string, string> = {
  setting: "world_setting",
  object: "object_prop",
  terminology: "terminology_lexicon",
  factual: "causal",
};

export interface AppliedChange {
  sceneId: string;
  issueId: string;
  previousContent: string;
  replacement: string;
  appliedContent: string;
}

interface ConsistencyState {
  analysisRunning: boolean;
  analysisScope: string | null;
  analysisTargetId: string | null;
  analysisProgress: { completed: number; total: number };
  analysisError: string | null;
  hasRun: boolean;
  issues: readonly ConsistencyIssue[];
  issueFilters: Record<string, unknown>;
  filteredIssues: readonly ConsistencyIssue[];
  dashboardState: ConsistencyDashboardState | null;
  selectedIssueId: string | null;
  batchApplying: boolean;
  batchRollbackAvailable: boolean;
  appliedChanges: AppliedChange[];
  runConsistencyAnalysis(scope: string, targetId?: string | null): Promise<void>;
  setIssueFilters(filters: Record<string, unknown>): void;
  clearFilters(): void;
  selectIssue(issueId: string | null): void;
  acceptIssue(issueId: string): void;
  rejectIssue(issueId: string): void;
  deferIssue(issueId: string): void;
  batchApplyAccepted(): void;
  rollbackBatch(): void;
  cancelAnalysis(): void;
  resetConsistency(): void;
}

const initial = () => ({
  analysisRunning: false,
  analysisScope: null,
  analysisTargetId: null,
  analysisProgress: { completed: 0, total: 0 },
  analysisError: null,
  hasRun: false,
  issues: [] as readonly ConsistencyIssue[],
  issueFilters: {},
  filteredIssues: [] as readonly ConsistencyIssue[],
  dashboardState: null,
  selectedIssueId: null,
  batchApplying: false,
  batchRollbackAvailable: false,
  appliedChanges: [] as AppliedChange[],
});

const filtered = (filters: Record<string, unknown>) => (Object.keys(filters).length > 0 ? filterIssues(filters) : getAllIssues());
let controller: AbortController | null = null;

/** What a cancelled check says in place of its findings. */

/** Whether applying the issue would change the text: it names a scene, a passage and its replacement. */
export function carriesFix<T extends { replacement?: string | null; sceneId?: string | null; span?: string | null }>(
  issue: T,
): issue is T & { replacement: string; sceneId: string; span: string } {
  return !!(issue.replacement && issue.sceneId && issue.span);
}

export const useConsistencyStore = create<ConsistencyState>()((set, get) => {
  const refresh = () => set({ issues: getAllIssues(), filteredIssues: filtered(get().issueFilters) });
  const setStatus = (issueId: string, status: string) => {
    if (updateIssueStatus(issueId, status).updated) refresh();
  };
  return {
    ...initial(),

    async runConsistencyAnalysis(scope, targetId = null) {
      const flushing = flushPendingEdits();
      if (flushing) await flushing;
      if (get().analysisRunning) return;
      if (!isPlatformMode() && !getAIApiKey()) return;
      const { scenes, chapters } = useEditorStore.getState();
      const chosen =
        scope === "chapter" && targetId
          ? scenes.filter((s) => s.chapterId === targetId).sort((a, b) => a.order - b.order)
          : manuscriptOrder(chapters, scenes);
      if (chosen.length === 0) return;
      const run = new AbortController();
      controller = run;
      resetIssueStore();
      set({
        analysisRunning: true,
        analysisScope: scope,
        analysisTargetId: targetId,
        analysisProgress: { completed: 0, total: chosen.length },
        analysisError: null,
        issues: [],
        filteredIssues: [],
        appliedChanges: [],
        dashboardState: null,
        selectedIssueId: null,
        batchRollbackAvailable: false,
      });
      // A cancelled run is abandoned: nothing it returns later touches the store.
      const current = () => controller === run && !run.signal.aborted;
      const fail = (message: string) => {
        if (current()) set({ analysisRunning: false, analysisError: message });
      };
      try {
        const manuscriptText = chosen.map((s) => htmlToPlainTextPreserveParas(s.content ?? "")).join("\n\n---\n\n");
        let findings: unknown[];
        if (isPlatformMode()) {
          const result = await sendPlatformRequest("consistency_check", { scope, targetId, manuscriptText, sceneCount: chosen.length }, { signal: run.signal });
          if (!current()) return;
          if (!result.ok) return fail(errorText(result.error, "Consistency check failed"));
          // The hosted answer is not screened; one without a readable findings list fails.
          const data = result.data as { issues?: unknown } | null | undefined;
          const issues = typeof data === "object" && data !== null ? data.issues : undefined;
          if ((typeof data !== "object" || data === null || Array.isArray(data)) || (issues != null && !Array.isArray(issues))) return fail(CONSISTENCY_PARSE_ERROR);
          findings = (issues as unknown[] | undefined) ?? [];
        } else {
          const label = scope === "chapter" ? "chapter" : "manuscript";
          const result = await sendRequest(getConsistencyCheckSystemPrompt(), buildConsistencyCheckUserPrompt(manuscriptText, label), {
            signal: run.signal,
            maxTokens: 8192,
            responseFormat: { type: "json_object" },
          });
          if (!current()) return;
          if (!result.ok) return fail(errorText(result.error, "Consistency check failed"));
          const screened = validateConsistencyCheckResponse(result.data);
          if (!screened.ok) return fail(CONSISTENCY_PARSE_ERROR);
          findings = screened.data.issues;
        }
        for (const finding of findings) {
          const f = finding as Record<string, unknown> | null;
          const mapped = typeof f?.checkType === "string" ? CHECK_TYPE_OF_PROMPT_LABEL[f.checkType] : undefined;
          registerIssue(mapped ? { ...f, checkType: mapped } : finding);
        }
        const issues = getAllIssues();
        set({
          analysisRunning: false,
          hasRun: true,
          analysisProgress: { completed: chosen.length, total: chosen.length },
          issues,
          filteredIssues: filtered(get().issueFilters),
          dashboardState: buildDashboardState(),
        });
      } catch (error) {
        fail(error instanceof Error ? error.message : String(error));
      } finally {
        if (controller === run) controller = null;
      }
    },

    setIssueFilters: (filters) => set({ issueFilters: filters, filteredIssues: filtered(filters) }),
    clearFilters: () => set({ issueFilters: {}, filteredIssues: getAllIssues() }),
    selectIssue: (issueId) => set({ selectedIssueId: issueId }),
    acceptIssue: (id) => setStatus(id, "accepted"),
    rejectIssue: (id) => setStatus(id, "rejected"),
    deferIssue: (id) => setStatus(id, "deferred"),

    batchApplyAccepted() {
      if (get().batchApplying) return;
      const accepted = get().issues.filter((i) => i.status === "accepted");
      if (accepted.length === 0) return;
      set({ batchApplying: true });
      const changes: AppliedChange[] = [];
      try {
        for (const issue of accepted) {
          if (!carriesFix(issue)) continue;
          const editor = useEditorStore.getState();
          const scene = editor.scenes.find((s) => s.id === issue.sceneId);
          if (!scene) continue;
          const before = scene.content ?? "";
          const after = before.replace(issue.span, () => issue.replacement!);
          editor.updateScene(scene.id, { content: after });
          changes.push({ sceneId: scene.id, issueId: issue.issueId, previousContent: before, replacement: issue.replacement, appliedContent: after });
          updateIssueStatus(issue.issueId, "applied");
        }
        refresh();
        set({ batchApplying: false, appliedChanges: changes, batchRollbackAvailable: changes.length > 0 });
      } catch (error) {
        console.error("Batch apply failed:", error);
        set({ batchApplying: false });
      }
    },

    rollbackBatch() {
      const changes = get().appliedChanges;
      if (changes.length === 0) return;
      const editor = useEditorStore.getState();
      for (const change of [...changes].reverse()) {
        const scene = useEditorStore.getState().scenes.find((s) => s.id === change.sceneId);
        // A scene the author edited after the batch keeps the author's text.
        if (scene && scene.content === change.appliedContent) editor.updateScene(change.sceneId, { content: change.previousContent });
        updateIssueStatus(change.issueId, "accepted");
      }
      refresh();
      set({ batchRollbackAvailable: false, appliedChanges: [] });
    },

    cancelAnalysis() {
      // The abandoned run leaves no error text.
      controller?.abort();
      controller = null;
      set({ analysisRunning: false });
    },

    resetConsistency() {
      controller?.abort();
      controller = null;
      resetIssueStore();
      set(initial());
    },
  };
});
