// The whole-manuscript analysis button, shown disabled: manuscript analysis is not built yet.
import { Sparkles } from "lucide-react";
import { Button } from "../ui/Button";

export const ANALYZE_ALL_UNAVAILABLE = "Manuscript analysis is not available yet.";

export function AnalyzeAllButton() {
  return (
    <div className="analyze-all-slot">
      <Button variant="secondary" size="sm" disabled title={ANALYZE_ALL_UNAVAILABLE}>
        <Sparkles size={14} /> Analyze Entire Manuscript
      </Button>
      <p className="insights-section-note">{ANALYZE_ALL_UNAVAILABLE}</p>
    </div>
  );
}
