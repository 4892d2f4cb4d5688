// A card above the text of an empty scene: where the point-of-view character was last seen,
// the scene the story picks up from with its threads, and the last scenes' continuity notes.
import { AlertTriangle, ChevronDown, ChevronRight, MapPin, X } from "lucide-react";
import { useMemo, useState } from "react";
import { getLiveEditor } from "../../stores/liveEditor";
import { type Scene, useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { buildContinuationContext } from "./continuationContext";
import { usePassiveModeStore } from "../../stores/passiveModeStore";
import "./SceneContinuationCard.css";

export interface SceneContinuationCardProps {
  sceneId: string;
}

type Section = "pov" | "pickingUp" | "flags";

// Dismissals last while the editor stays shown: a new editor instance forgets them.
const dismissedScenes = new Set<string>();
let dismissalsEditor: unknown = null;
function forgetDismissalsOfOldEditor(): void {
  const live = getLiveEditor();
  if (live && dismissalsEditor && live !== dismissalsEditor) dismissedScenes.clear();
  if (live) dismissalsEditor = live;
}
/** Forgets every dismissal. */
export const resetContinuationDismissals = (): void => dismissedScenes.clear();

const NO_SCENES: Scene[] = [];

export function SceneContinuationCard({ sceneId }: SceneContinuationCardProps) {
  // The card shows only over an empty scene; over one with text, typing must not render it.
  const empty = useEditorStore((s) => {
    const scene = s.scenes.find((x) => x.id === sceneId);
    return !scene || (scene.wordCount || 0) === 0;
  });
  const scenes = useEditorStore((s) => (empty ? s.scenes : NO_SCENES));
  const chapters = useEditorStore((s) => s.chapters);
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const sceneMetadata = usePassiveModeStore((s) => s.sceneMetadata);
  const [expanded, setExpanded] = useState<Section | null>(null);
  const [, setDismissCount] = useState(0);

  forgetDismissalsOfOldEditor();
  const dismissed = dismissedScenes.has(sceneId);
  const context = useMemo(
    () => (empty && !dismissed ? buildContinuationContext(sceneId, { scenes, chapters, characters, locations, sceneMetadata }) : null),
    [empty, dismissed, sceneId, scenes, chapters, characters, locations, sceneMetadata],
  );
  if (!context) return null;

  const toggle = (section: Section) => setExpanded((cur) => (cur === section ? null : section));
  const heading = (section: Section, title: string) => (
    <button type="button" className="continuation-section-title" aria-expanded={expanded === section} onClick={() => toggle(section)}>
      {expanded === section ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
      <span>{title}</span>
    </button>
  );
  const line = (label: string, value: string, icon?: React.ReactNode) => (
    <div className="continuation-line">
      {icon}
      <span className="continuation-line-label">{label}:</span> <span>{value}</span>
    </div>
  );
  const { povContext: pov, timelineContext: prev, activeBeats, continuityFlags } = context;

  return (
    <div className="continuation-card" data-testid="scene-continuation-card">
      <div className="continuation-header">
        <strong>Scene Context</strong> <span className="continuation-muted">(where you left off)</span>
        <button
          type="button"
          className="continuation-dismiss"
          title="Dismiss"
          aria-label="Dismiss"
          onClick={() => {
            dismissedScenes.add(sceneId);
            setDismissCount((n) => n + 1);
          }}
        >
          <X size={14} />
        </button>
      </div>
      {pov && (
        <div className="continuation-section" data-section="pov">
          {heading("pov", `Last seen: ${pov.characterName}`)}
          {expanded === "pov" && (
            <div className="continuation-details">
              {line("Scene", `"${pov.sceneTitle}" in ${pov.chapterTitle}`)}
              {pov.location && line("Location", pov.location)}
              {pov.timelineDate && line("When", pov.timelineDate)}
              {pov.emotionalTone && line("Tone", pov.emotionalTone)}
              <div className="continuation-line continuation-muted">{pov.scenesAgo === 1 ? "Last scene" : `${pov.scenesAgo} scenes ago`}</div>
            </div>
          )}
        </div>
      )}
      {(prev || activeBeats.length > 0) && (
        <div className="continuation-section" data-section="pickingUp">
          {heading(
            "pickingUp",
            prev
              ? `Picking up from Scene ${prev.previousSceneNumber} (${prev.previousSceneTitle}) of Chapter ${prev.previousChapterNumber} (${prev.previousChapterTitle})`
              : "Picking up from",
          )}
          {expanded === "pickingUp" && (
            <div className="continuation-details">
              {prev?.previousLocation && line("Location", prev.previousLocation, <MapPin size={11} />)}
              {prev?.previousDate && line("Date", prev.previousDate)}
              {activeBeats.length > 0 ? (
                <ul className="continuation-threads">
                  {activeBeats.map((beat) => (
                    <li key={beat}>{beat}</li>
                  ))}
                </ul>
              ) : (
                <div className="continuation-line continuation-muted">No narrative beats detected — run Analyze to populate</div>
              )}
            </div>
          )}
        </div>
      )}
      {continuityFlags.length > 0 && (
        <div className="continuation-section" data-section="flags">
          {heading("flags", `${continuityFlags.length} continuity note${continuityFlags.length === 1 ? "" : "s"}`)}
          {expanded === "flags" && (
            <div className="continuation-details">
              {continuityFlags.map((flag, i) => (
                <div key={i} className="continuation-line">
                  <AlertTriangle size={11} className="continuation-warning" /> <span>{flag.text}</span>{" "}
                  <span className="continuation-muted">({flag.sceneTitle})</span>
                </div>
              ))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
