// The state of a chapter's Analyze button: its label, tooltip, whether it can be pressed, and what
// pressing it does.
import { ANALYZE_ALL_RUNNING_TOOLTIP, MAX_CONCURRENT_ANALYSES, NO_AI_ACCESS_TOOLTIP, hasAIAccess, useAIStore, useAnalyzeAllRunning } from "../../stores/aiStore";

export interface AnalyzeButtonState {
  label: string;
  title: string;
  disabled: boolean;
  active: boolean;
  onClick(): void;
}

export function useChapterAnalyzeButton(chapterId: string | null): AnalyzeButtonState {
  const analyzing = useAIStore((s) => (chapterId ? s.analyzingChapterIds.has(chapterId) : false));
  const runs = useAIStore((s) => s.analyzingChapterIds.size);
  const batch = useAnalyzeAllRunning();
  const access = hasAIAccess();
  const atLimit = runs >= MAX_CONCURRENT_ANALYSES && !analyzing;
  const title = !access ? NO_AI_ACCESS_TOOLTIP : analyzing ? "Cancel analysis" : batch ? ANALYZE_ALL_RUNNING_TOOLTIP : atLimit ? "Maximum concurrent analyses reached" : "Analyze chapter with AI";
  return {
    label: analyzing ? "Cancel" : "Analyze",
    title,
    active: analyzing,
    disabled: !chapterId || !access || (batch && !analyzing) || atLimit,
    onClick() {
      if (!chapterId) return;
      const ai = useAIStore.getState();
      if (ai.analyzingChapterIds.has(chapterId)) return ai.cancelChapterAnalysis(chapterId);
      const run = () => ai.orchestratedAnalyzeChapter(chapterId);
      if (ai.chapterNeedsWork(chapterId)) ai.requestCostConfirm(run, "Analyze Chapter");
      else void run();
    },
  };
}
