// The structure dashboard: the manuscript in numbers and the whole story-bible workflow inline
// (extract, progress, error, review).
import { formatCount } from "../../utils/wordCount";
import { Loader2, RefreshCw, Sparkles } from "lucide-react";
import { ANALYZE_ALL_RUNNING_TOOLTIP, useAIStore, useAnalyzeAllRunning } from "../../stores/aiStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { useRelationshipStore } from "../../stores/relationshipStore";
import { useStoryBibleStore } from "../../stores/storyBibleStore";
import { countLabel, progressFigures, structureFigures } from "../../services/storyBible/structureFigures";
import { Button } from "../ui/Button";
import { ReviewColumn } from "./ReviewColumns";
import "./storyBible.css";

const grouped = formatCount;
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

function startWithConfirm() {
  useAIStore.getState().requestCostConfirm(() => useStoryBibleStore.getState().startExtraction());
}

function StoryBibleSection() {
  const isExtracting = useStoryBibleStore((s) => s.isExtracting);
  const progress = useStoryBibleStore((s) => s.extractionProgress);
  const error = useStoryBibleStore((s) => s.extractionError);
  const warning = useStoryBibleStore((s) => s.extractionWarning);
  const hasResults = useStoryBibleStore((s) => s.characters.length > 0 || s.locations.length > 0);
  const analysisRunning = useAnalyzeAllRunning();
  if (isExtracting) {
    const figures = progress ? progressFigures(progress) : null;
    return (
      <div className="sb-extracting">
        <Loader2 size={18} className="spin" />
        <p>Analyzing manuscript...</p>
        {figures ? (
          <>
            <div className="sb-progress" role="progressbar" aria-valuenow={figures.pct} aria-valuemin={0} aria-valuemax={100}>
              <div className="sb-progress-bar" style={{ width: `${figures.pct}%` }} />
            </div>
            <p className="sb-batch">{figures.line}</p>
          </>
        ) : null}
      </div>
    );
  }
  if (error)
    return (
      <div className="sb-error">
        <p>{error}</p>
        <Button variant="secondary" size="sm" onClick={startWithConfirm} disabled={analysisRunning}>
          Retry
        </Button>
      </div>
    );
  if (!hasResults)
    return (
      <div className="sb-call">
        <p>Extract characters, locations, and relationships from your manuscript using AI. Review and approve each item before adding it to your project.</p>
        <Button variant="primary" size="sm" onClick={startWithConfirm} disabled={analysisRunning} title={analysisRunning ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined}>
          <Sparkles size={14} /> Extract Story Bible
        </Button>
        {analysisRunning ? <p className="sb-note">Manuscript analysis is running — extraction will be available once it finishes.</p> : null}
        {warning ? <p className="sb-warning">{warning}</p> : null}
      </div>
    );
  return (
    <>
      {warning ? <p className="sb-warning">{warning}</p> : null}
      <div className="sb-columns">
        <ReviewColumn type="characters" />
        <ReviewColumn type="locations" />
        <ReviewColumn type="relationships" />
      </div>
    </>
  );
}

function ReExtractButton() {
  const stale = useStoryBibleStore((s) => s.needsExtraction());
  // Re-read when scenes change, so the staleness follows edits.
  useEditorStore((s) => s.scenes);
  const isExtracting = useStoryBibleStore((s) => s.isExtracting);
  const analysisRunning = useAnalyzeAllRunning();
  return (
    <Button
      variant="secondary"
      size="xs"
      className="sb-reextract"
      disabled={isExtracting || analysisRunning}
      title={analysisRunning ? ANALYZE_ALL_RUNNING_TOOLTIP : stale ? "Manuscript changed since last extraction" : "Re-extract from manuscript"}
      onClick={startWithConfirm}
    >
      <RefreshCw size={12} /> {stale ? "Re-extract (stale)" : "Re-extract"}
    </Button>
  );
}

export function StructureDashboard() {
  const scenes = useEditorStore((s) => s.scenes);
  const parts = useEditorStore((s) => s.parts);
  const chapters = useEditorStore((s) => s.chapters);
  const frontMatter = useEditorStore((s) => s.frontMatter);
  const backMatter = useEditorStore((s) => s.backMatter);
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const relationships = useRelationshipStore((s) => s.relationships);
  const hasResults = useStoryBibleStore((s) => s.characters.length > 0 || s.locations.length > 0);
  const navigate = useEditorStore((s) => s.navigateToView);
  if (scenes.length === 0)
    return (
      <div className="sb-view sb-empty" data-view="structure-dashboard">
        <h3>No manuscript data yet</h3>
        <p>Import or create a project to see your manuscript structure.</p>
        <Button variant="primary" size="sm" onClick={() => navigate("write")}>
          Start Writing
        </Button>
      </div>
    );
  const f = structureFigures({ scenes, parts, chapters, characters, locations, relationships, frontMatter, backMatter });
  const cards: { label: string; value: string; view?: string }[] = [
    { label: countLabel(f.words, "Word"), value: grouped(f.words) },
    { label: countLabel(f.parts, "Part"), value: String(f.parts) },
    { label: countLabel(f.chapters, "Chapter"), value: String(f.chapters) },
    { label: countLabel(f.scenes, "Scene"), value: String(f.scenes) },
    { label: countLabel(f.characters, "Character"), value: String(f.characters), view: "characters" },
    { label: countLabel(f.locations, "Location"), value: String(f.locations), view: "locations" },
  ];
  return (
    <div className="sb-view" data-view="structure-dashboard">
      <header className="sb-header">
        <h2>Structure</h2>
        <p className="sb-subtitle">Manuscript structure at a glance</p>
      </header>
      <div className="sb-stats">
        {cards.map((c) => (
          <button
            key={c.label}
            type="button"
            className="sb-stat"
            disabled={!c.view}
            onClick={c.view ? () => navigate(c.view!) : undefined}
            aria-label={`${c.value} ${c.label}`}
          >
            <span className="sb-stat-value">{c.value}</span>
            <span className="sb-stat-label">{c.label}</span>
          </button>
        ))}
      </div>
      <ul className="sb-quick">
        <li>
          {f.povs} POV{f.povs === 1 ? "" : "s"}
        </li>
        <li>{plural(f.relationships, "character relationship")}</li>
        <li>{plural(f.frontMatter, "front matter item")}</li>
        <li>{plural(f.backMatter, "back matter item")}</li>
        <li>{f.metadataPct}% scenes with metadata</li>
        <li>{grouped(f.avgWordsPerScene)} words/scene avg</li>
      </ul>
      <section className="sb-section">
        <header className="sb-section-header">
          <h3>Story Bible</h3>
          {hasResults ? <ReExtractButton /> : null}
        </header>
        <StoryBibleSection />
      </section>
    </div>
  );
}
