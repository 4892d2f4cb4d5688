import { Check, Circle, Loader2, Target } from "lucide-react";
import { useEffect, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../stores/editorStore";
import { useAIStore } from "../../stores/aiStore";
import { useSyncStore } from "../../stores/syncStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useWritingGoalsStore } from "../../stores/writingGoalsStore";
import { UpdateIndicator } from "../update/UpdaterMount";
import { Button } from "../ui/Button";
import { useLabels } from "../../hooks/useLabels";
import { placeState } from "./ChapterContextBar";
import { analysisHeading, statusPlace } from "./placeText";
import "../goals/goals.css";

export const TOOLTIP_MAX = 180;

export function truncateForTooltip(message: string | null | undefined): string {
  if (!message) return "";
  const first = message.split("\n")[0]!;
  return first.length > TOOLTIP_MAX ? `${first.slice(0, TOOLTIP_MAX - 1)}…` : first;
}

export function getManuscriptType(words: number): string {
  if (words < 1000) return "Flash Fiction";
  if (words < 7500) return "Short Story";
  if (words < 17500) return "Novelette";
  if (words < 40000) return "Novella";
  return "Novel";
}

function AnalysisIndicator() {
  const ai = useAIStore();
  const labels = useLabels();
  const [cancelled, setCancelled] = useState(false);
  let text: string | null = null;
  let cancel = () => {};
  if (ai.batchRunning) [text, cancel] = [`Analyzing scenes ${ai.batchCompleted}/${ai.batchTotal}`, ai.cancelBatch];
  else if (ai.chapterBatchRunning) [text, cancel] = [`Analyzing chapters ${ai.chapterBatchCompleted}/${ai.chapterBatchTotal}`, ai.cancelChapterBatch];
  else if (ai.characterBatchRunning) [text, cancel] = [`Analyzing characters ${ai.characterBatchCompleted}/${ai.characterBatchTotal}`, ai.cancelCharacterBatch];
  else if (ai.analyzingChapterIds.size > 1) [text, cancel] = [`Analyzing ${ai.analyzingChapterIds.size} chapters…`, () => ai.cancelChapterAnalysis()];
  else if (ai.analyzingChapterIds.size === 1) {
    const id = [...ai.analyzingChapterIds][0]!;
    [text, cancel] = [`Analyzing ${analysisHeading(useEditorStore.getState().chapters, id, labels)}…`, () => ai.cancelChapterAnalysis(id)];
  }
  useEffect(() => {
    if (!text) setCancelled(false);
  }, [text]);
  if (!text) return null;
  return (
    <span className="status-item">
      <Loader2 size={12} className="spin" /> {text}
      <Button variant="link" size="xs" title="Cancel analysis" disabled={cancelled} onClick={() => { setCancelled(true); cancel(); }}>
        {cancelled ? "Canceling…" : "Cancel"}
      </Button>
    </span>
  );
}

function SaveIndicator() {
  const { projectHandle, loadError, saveError, isSaving } = usePersistenceStore();
  const dirty = useEditorStore((s) => s.isDirty);
  if (!projectHandle) return null;
  if (loadError) return <span className="status-item status-danger" title={`Load error: ${truncateForTooltip(loadError)}`}>Load error</span>;
  if (saveError) return <span className="status-item status-danger" title={`Save error: ${truncateForTooltip(saveError)}`}>Save error</span>;
  if (isSaving) return <span className="status-item" title="Saving..."><Loader2 size={12} className="spin" /> Saving</span>;
  if (dirty) return <span className="status-item" title="Unsaved changes"><Circle size={10} /> Unsaved</span>;
  return <span className="status-item" title="All changes saved"><Check size={12} className="success" /> Saved</span>;
}

/** The day's words, against the daily goal when there is one, as the goals panel counts them; opens the panel. */
export function SessionIndicator({ total }: { total: number }) {
  const goals = useWritingGoalsStore();
  const toggleGoals = useEditorStore((s) => s.toggleGoalsPanel);
  const session = goals.getTodayWords(total);
  const goal = goals.dailyGoal;
  if (!goals.sessionDate || (goal <= 0 && session === 0)) return null;
  const met = goal > 0 && session >= goal;
  const title = goal > 0 ? `Session: ${session} / ${goal} words` : `Session: ${session} words`;
  return (
    <button type="button" className={`status-item status-goal${met ? " success" : ""}`} title={title} onClick={toggleGoals}>
      <Target size={12} /> {session.toLocaleString()}
      {goal > 0 && <span className="status-goal-target"> / {goal.toLocaleString()}</span>}
    </button>
  );
}

function SyncIndicator() {
  const projectHandle = usePersistenceStore((s) => s.projectHandle);
  const { cloudSyncEnabled, syncStatus, lastError, lastSyncedAt } = useSyncStore();
  if (!projectHandle || !cloudSyncEnabled) return null;
  switch (syncStatus) {
    case "syncing":
    case "downloading":
      return <span className="status-item" title="Syncing to cloud..."><Loader2 size={12} className="spin" /> Syncing</span>;
    case "checking":
      return <span className="status-item" title="Checking cloud status...">Checking</span>;
    case "error":
      return <span className="status-item status-danger" title={lastError || "Sync failed"}>Sync failed</span>;
    case "conflict":
      return <span className="status-item status-warning" title="Cloud sync conflict">Conflict</span>;
    default:
      return lastSyncedAt ? <span className="status-item success" title={`Synced ${new Date(lastSyncedAt).toLocaleString()}`}>Synced</span> : null;
  }
}

export function StatusBar({ focusMode }: { focusMode: boolean }) {
  // Typing changes the scenes; the bar renders again only when the total it shows changes.
  const labels = useLabels();
  // Typing changes the scenes; the bar renders again only when a text it shows changes.
  const { total, place } = useEditorStore(
    useShallow((s) => ({ total: s.getTotalWordCount(), place: statusPlace(placeState(s), labels, focusMode) })),
  );
  const projectHandle = usePersistenceStore((s) => s.projectHandle);
  return (
    <footer className="statusbar">
      <div className="status-left">
        <span id="status-place">{place}</span>
        {projectHandle && <span className="status-folder">{projectHandle.split("/").filter(Boolean).at(-1)}</span>}
      </div>
      <div className="status-centre">
        <AnalysisIndicator />
      </div>
      <div className="status-right">
        {projectHandle && <SessionIndicator total={total} />}
        {total > 0 && <span className="status-item status-total">{total.toLocaleString()} words · {getManuscriptType(total)}</span>}
        <UpdateIndicator />
        <SyncIndicator />
        <SaveIndicator />
      </div>
    </footer>
  );
}
