// The analyse-all control of the insights views and the chapter inspector: run, cancel, or
// clear the cache and run again.
import { Loader2, RotateCcw, Sparkles, X } from "lucide-react";
import { NO_AI_ACCESS_TOOLTIP, hasAIAccess, useAIStore, useAnalyzeAllRunning } from "../../stores/aiStore";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useToastStore } from "../../stores/toastStore";
import { Button } from "../ui/Button";
import "./insights.css";

function reanalyze() {
  const ai = useAIStore.getState();
  if (ai.batchRunning || ai.chapterBatchRunning || ai.characterBatchRunning) return;
  useEditorStore.getState().clearAnalysisCache();
  useCharacterStore.getState().clearAnalysisCache();
  useToastStore.getState().addToast("Analysis cache cleared — re-analyzing", "info");
  void ai.analyzeAll();
}

export function AnalyzeAllButton({ hideReanalyze = false }: { hideReanalyze?: boolean }) {
  const running = useAnalyzeAllRunning();
  const access = hasAIAccess();
  return (
    <div className="analyze-all-control">
      <Button
        variant="primary"
        size="sm"
        disabled={running || !access}
        title={!access ? NO_AI_ACCESS_TOOLTIP : running ? "Analyzing…" : "Run full analysis on entire manuscript"}
        onClick={() => void useAIStore.getState().analyzeAll()}
      >
        {running ? <Loader2 size={14} className="spin" /> : <Sparkles size={14} />} {running ? "Analyzing…" : "Analyze Entire Manuscript"}
      </Button>
      {running && (
        <Button variant="secondary" size="sm" title="Stop the in-progress manuscript analysis" onClick={() => useAIStore.getState().cancelAnalyzeAll()}>
          <X size={14} /> Cancel
        </Button>
      )}
      {access && !running && !hideReanalyze && (
        <Button variant="secondary" size="sm" title="Clear analysis cache and re-analyze everything from scratch (e.g. after switching AI model)" onClick={reanalyze}>
          <RotateCcw size={14} /> Re-analyze
        </Button>
      )}
    </div>
  );
}
