import { Camera, Check, Pencil, RotateCcw, Trash2, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useEditorStore } from "../../stores/editorStore";
import { SNAPSHOT_TRIGGER, type SnapshotRecord, useSnapshotStore } from "../../stores/snapshotStore";
import type { DiffSegment } from "../../services/text/wordDiff";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import "./SnapshotPanel.css";

const EMPTY: SnapshotRecord[] = [];
const DELETE_ARM_MS = 3000;

/** "just now", "5m ago", "3h ago", "2d ago". */
export function formatSnapshotAge(createdAt: string, now: number): string {
  const elapsed = now - Date.parse(createdAt);
  if (!Number.isFinite(elapsed) || elapsed < 60_000) return "just now";
  const minutes = Math.floor(elapsed / 60_000);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

const countWords = (text: string) => text.split(/\s+/).filter(Boolean).length;

/** Inserted and deleted words of a diff. */
export function diffWordCounts(segments: DiffSegment[]): { inserted: number; deleted: number } {
  let inserted = 0;
  let deleted = 0;
  for (const s of segments) {
    if (s.type === "insert") inserted += countWords(s.value);
    else if (s.type === "delete") deleted += countWords(s.value);
  }
  return { inserted, deleted };
}

/** Long unchanged stretches between changes are shortened to their ends. */
export function shortenEqual(segment: DiffSegment, index: number, total: number): string {
  if (segment.type !== "equal" || index === 0 || index === total - 1 || segment.value.length <= 100) return segment.value;
  return `${segment.value.slice(0, 40)} [...] ${segment.value.slice(-40)}`;
}

function triggerLabel(trigger: string): string | null {
  if (trigger === SNAPSHOT_TRIGGER.AUTO_BEFORE_REWRITE) return "Before rewrite";
  if (trigger === SNAPSHOT_TRIGGER.AUTO_BEFORE_RESTORE) return "Before restore";
  return null;
}

function SnapshotDiff({ snapshotId, sceneContent }: { snapshotId: string; sceneContent: string }) {
  // Recomputed when the scene's text changes.
  const segments = useMemo(() => useSnapshotStore.getState().computeDiff(snapshotId), [snapshotId, sceneContent]);
  if (!segments) return null;
  const { inserted, deleted } = diffWordCounts(segments);
  const unchanged = segments.every((s) => s.type === "equal");
  return (
    <div className="snapshot-diff">
      {(inserted > 0 || deleted > 0) && (
        <div className="snapshot-diff-stats">
          {inserted > 0 && <span className="snapshot-diff-added">+{inserted} words</span>}
          {deleted > 0 && <span className="snapshot-diff-removed">-{deleted} words</span>}
        </div>
      )}
      {unchanged ? (
        <div className="snapshot-diff-none">No changes since this snapshot</div>
      ) : (
        <div className="snapshot-diff-text">
          {segments.map((segment, i) => {
            const text = shortenEqual(segment, i, segments.length);
            if (segment.type === "insert") return <ins key={i}>{text}</ins>;
            if (segment.type === "delete") return <del key={i}>{text}</del>;
            return <span key={i}>{text}</span>;
          })}
        </div>
      )}
    </div>
  );
}

function SnapshotItem({ snapshot, expanded, now, sceneContent }: { snapshot: SnapshotRecord; expanded: boolean; now: number; sceneContent: string }) {
  const [renaming, setRenaming] = useState(false);
  const [draft, setDraft] = useState(snapshot.label);
  const [armed, setArmed] = useState(false);
  const armTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => () => {
    if (armTimer.current) clearTimeout(armTimer.current);
  }, []);
  useEffect(() => {
    if (!expanded) {
      setRenaming(false);
      setArmed(false);
    }
  }, [expanded]);

  const store = useSnapshotStore.getState;
  const toggle = () => store().setActiveSnapshot(expanded ? null : snapshot.id);

  const commitRename = () => {
    const label = draft.trim();
    if (label !== "" && label !== snapshot.label) store().renameSnapshot(snapshot.sceneId, snapshot.id, label);
    setRenaming(false);
  };

  const onDelete = () => {
    if (armed) {
      if (armTimer.current) clearTimeout(armTimer.current);
      store().deleteSnapshot(snapshot.sceneId, snapshot.id);
      return;
    }
    setArmed(true);
    armTimer.current = setTimeout(() => setArmed(false), DELETE_ARM_MS);
  };

  const auto = triggerLabel(snapshot.trigger);
  return (
    <li className={`snapshot-item${expanded ? " snapshot-item-expanded" : ""}`} data-testid="snapshot-item">
      <button type="button" className="snapshot-item-summary" aria-expanded={expanded} onClick={toggle}>
        <span className="snapshot-item-label">{snapshot.label}</span>
        <span className="snapshot-item-meta">
          <span>{formatSnapshotAge(snapshot.createdAt, now)}</span>
          <span>{snapshot.wordCount.toLocaleString()} words</span>
          {auto && <span className="snapshot-item-trigger">{auto}</span>}
        </span>
      </button>
      {expanded && (
        <div className="snapshot-item-body">
          {renaming ? (
            <div className="snapshot-rename">
              <Input
                size="sm"
                autoFocus
                aria-label="Snapshot label"
                value={draft}
                onChange={(e) => setDraft(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") commitRename();
                  else if (e.key === "Escape") {
                    e.stopPropagation();
                    setRenaming(false);
                  }
                }}
              />
              <Button variant="icon" size="xs" title="Save label" aria-label="Save label" onClick={commitRename}>
                <Check size={14} />
              </Button>
            </div>
          ) : (
            <div className="snapshot-actions">
              <Button size="sm" title="Restore this snapshot" onClick={() => void store().restoreSnapshot(snapshot.id)}>
                <RotateCcw size={14} /> Restore
              </Button>
              <Button
                variant="icon"
                size="xs"
                title="Rename"
                aria-label="Rename"
                onClick={() => {
                  setDraft(snapshot.label);
                  setRenaming(true);
                }}
              >
                <Pencil size={14} />
              </Button>
              <Button
                variant="icon"
                size="xs"
                intent="danger"
                title={armed ? "Confirm delete" : "Delete"}
                aria-label={armed ? "Confirm delete" : "Delete"}
                onClick={onDelete}
              >
                <Trash2 size={14} />
                {armed && <span className="snapshot-confirm">Confirm delete</span>}
              </Button>
            </div>
          )}
          <SnapshotDiff snapshotId={snapshot.id} sceneContent={sceneContent} />
        </div>
      )}
    </li>
  );
}

export function SnapshotPanel() {
  const sceneId = useEditorStore((s) => s.activeSceneId);
  const sceneContent = useEditorStore((s) => (sceneId ? (s.scenes.find((x) => x.id === sceneId)?.content ?? "") : ""));
  const projectHandle = usePersistenceStore((s) => s.projectHandle);
  const snapshots = useSnapshotStore((s) => (sceneId ? (s.snapshotsByScene[sceneId] ?? EMPTY) : EMPTY));
  const activeSnapshotId = useSnapshotStore((s) => s.activeSnapshotId);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    if (sceneId && projectHandle) void useSnapshotStore.getState().loadSnapshots(sceneId, projectHandle);
  }, [sceneId, projectHandle]);

  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(id);
  }, []);
  // Ages are measured against the time the list last changed, at the latest.
  useEffect(() => setNow(Date.now()), [snapshots]);

  const take = () => {
    if (!sceneId) return;
    const created = useSnapshotStore.getState().createSnapshot(sceneId);
    if (created) useSnapshotStore.getState().setActiveSnapshot(created.id);
  };
  const close = () => {
    if (useEditorStore.getState().snapshotPanelOpen) useEditorStore.getState().toggleSnapshotPanel();
  };

  return (
    <section className="snapshot-panel" aria-label="Snapshots">
      <header className="snapshot-panel-header">
        <Camera size={16} />
        <span className="snapshot-panel-title">
          Snapshots{snapshots.length > 0 ? ` (${snapshots.length})` : ""}
        </span>
        <Button size="sm" variant="secondary" onClick={take} disabled={!sceneId}>
          Take snapshot
        </Button>
        <Button variant="icon" size="xs" title="Close" aria-label="Close" onClick={close}>
          <X size={14} />
        </Button>
      </header>
      <div className="snapshot-panel-body">
        {!sceneId ? (
          <div className="snapshot-empty">No scene selected</div>
        ) : snapshots.length === 0 ? (
          <div className="snapshot-empty">
            <div>No snapshots yet</div>
            <Button size="sm" onClick={take}>
              Take first snapshot
            </Button>
          </div>
        ) : (
          <ul className="snapshot-list">
            {snapshots.map((snapshot) => (
              <SnapshotItem
                key={snapshot.id}
                snapshot={snapshot}
                expanded={snapshot.id === activeSnapshotId}
                now={now}
                sceneContent={sceneContent}
              />
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}
