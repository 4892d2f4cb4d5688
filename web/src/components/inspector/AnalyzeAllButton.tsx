// The whole-manuscript analysis button; while a batch of the run goes, it cancels the run.
import { Sparkles, X } from "lucide-react";
import { NO_AI_ACCESS_TOOLTIP, hasAIAccess, useAIStore, useAnalyzeAllRunning } from "../../stores/aiStore";
import { Button } from "../ui/Button";

export function AnalyzeAllButton() {
  const running = useAnalyzeAllRunning();
  const access = hasAIAccess();
  if (running) {
    return (
      <div className="analyze-all-slot">
        <Button variant="secondary" size="sm" onClick={() => useAIStore.getState().cancelAnalyzeAll()}>
          <X size={14} /> Cancel
        </Button>
      </div>
    );
  }
  return (
    <div className="analyze-all-slot">
      <Button variant="secondary" size="sm" disabled={!access} title={access ? "Analyze every stale scene, chapter and character" : NO_AI_ACCESS_TOOLTIP} onClick={() => void useAIStore.getState().analyzeAll()}>
        <Sparkles size={14} /> Analyze Entire Manuscript
      </Button>
    </div>
  );
}
