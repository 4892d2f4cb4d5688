// The Insights drawer: Key Findings and the views of the Analysis Portfolio.
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import "./insights.css";

const GROUPS: { name: string; entries: [string, string][] }[] = [
  { name: "Structure", entries: [["Map", "structure-overview"], ["Storyline", "storyline"], ["Tension", "tension-plot"], ["Pacing", "pacing-heatmap"]] },
  { name: "Tracking", entries: [["Characters", "character-tracking"], ["Relationships", "relationship-map"], ["Continuity", "continuity"], ["Consistency", "consistency-check"]] },
  { name: "Meaning", entries: [["Themes & Motifs", "themes-motifs"], ["Voice Dashboard", "voice-dashboard"], ["Emotional Cadence", "emotional-cadence"]] },
];

export function InsightsDrawer() {
  const activeView = useEditorStore((s) => s.activeView);
  const entry = (label: string, view: string, className?: string) => (
    <Button key={view} variant="toggle" intent="nav" size="sm" active={activeView === view} className={className} data-view={view} onClick={() => useEditorStore.getState().setActiveView(view)}>
      {label}
    </Button>
  );
  return (
    <nav className="insights-drawer" aria-label="Insights">
      {entry("Key Findings", "key-findings", "insights-drawer-top")}
      <hr className="insights-drawer-rule" />
      <div className="insights-drawer-heading">Analysis Portfolio</div>
      {GROUPS.map((group) => (
        <div key={group.name} role="group" aria-label={group.name}>
          <div className="insights-drawer-group">{group.name}</div>
          {group.entries.map(([label, view]) => entry(label, view))}
        </div>
      ))}
    </nav>
  );
}
