// Pieces the character and location views share: the two panes with their splitter, and the
// question whether a renamed name is to be replaced throughout the manuscript.
import { Plus, Trash2 } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { useToastStore } from "../../stores/toastStore";
import { Button } from "../ui/Button";
import { ConfirmDialog } from "../ui/Modal";
import "./storyBible.css";

export interface RecordListProps {
  /** "Character" or "Location": the header, the add and delete titles and the empty texts use it. */
  noun: string;
  items: { id: string; label: string; icon?: ReactNode; badge?: number }[];
  activeId: string | null;
  onSelect(id: string): void;
  onAdd(): void;
  onDelete(id: string): void;
  headerExtra?: ReactNode;
}

/** The list pane of a record view: header with count and add button, rows with a delete button. */
export function RecordList({ noun, items, activeId, onSelect, onAdd, onDelete, headerExtra }: RecordListProps) {
  const lower = noun.toLowerCase();
  return (
    <>
      <div className="sb-list-header">
        <span>
          {noun}s ({items.length})
        </span>
        <span className="sb-spacer" />
        {headerExtra}
        <Button variant="icon" size="xs" title={`Add ${noun}`} aria-label={`Add ${noun}`} onClick={onAdd}>
          <Plus size={14} />
        </Button>
      </div>
      {items.length === 0 ? (
        <div className="sb-detail-empty">
          <p>No {lower}s yet.</p>
          <Button variant="link" size="sm" onClick={onAdd}>
            Add your first {lower}
          </Button>
        </div>
      ) : (
        <ul className="sb-list">
          {items.map((item) => (
            <li key={item.id} className="sb-row" data-active={item.id === activeId} onClick={() => onSelect(item.id)}>
              {item.icon}
              <span>{item.label || "Unnamed"}</span>
              {item.badge ? <span className="sb-badge">{item.badge}</span> : null}
              <Button
                variant="icon"
                size="xs"
                className="sb-row-delete"
                title={`Delete ${lower}`}
                aria-label={`Delete ${lower}`}
                onClick={(e) => {
                  e.stopPropagation();
                  onDelete(item.id);
                }}
              >
                <Trash2 size={12} />
              </Button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

export function SplitPanes({ initial, list, detail }: { initial: number; list: ReactNode; detail: ReactNode }) {
  const [width, setWidth] = useState(initial);
  const drag = useRef<{ x: number; w: number } | null>(null);
  const onMove = (e: PointerEvent) => {
    if (!drag.current) return;
    setWidth(Math.min(480, Math.max(200, drag.current.w + e.clientX - drag.current.x)));
  };
  const onUp = () => {
    drag.current = null;
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
  };
  return (
    <div className="sb-panes">
      <div className="sb-list-pane" style={{ width }}>
        {list}
      </div>
      <div
        className="sb-splitter"
        title="Drag to resize"
        role="separator"
        aria-orientation="vertical"
        onPointerDown={(e) => {
          drag.current = { x: e.clientX, w: width };
          window.addEventListener("pointermove", onMove);
          window.addEventListener("pointerup", onUp);
        }}
      />
      <div className="sb-detail">{detail}</div>
    </div>
  );
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** The toast after "Replace All". */
export function replacedMessage(total: number, scenes: number): string {
  return total === 0 ? "No occurrences found in manuscript" : `Replaced ${plural(total, "occurrence")} across ${plural(scenes, "scene")}`;
}

export interface PendingRename {
  from: string;
  to: string;
}

/** "Rename in Manuscript": Replace All replaces whole words in every scene; both buttons call `done`. */
export function RenameDialog({ pending, done }: { pending: PendingRename | null; done: () => void }) {
  return (
    <ConfirmDialog
      isOpen={pending !== null}
      title="Rename in Manuscript"
      message={pending ? `Replace all occurrences of "${pending.from}" with "${pending.to}" throughout the manuscript?` : ""}
      confirmLabel="Replace All"
      cancelLabel="Skip"
      variant="default"
      onConfirm={() => {
        if (pending) {
          const r = useEditorStore.getState().replaceInManuscript(pending.from, pending.to);
          useToastStore.getState().addToast(replacedMessage(r.totalReplacements, r.affectedScenes), r.totalReplacements === 0 ? "info" : "success");
        }
        done();
      }}
      onCancel={done}
    />
  );
}

/**
 * The rename check of a record's name field: the name as it was when the record became active is
 * the committed one; leaving the field with another non-empty name asks to rename it throughout.
 * A record still under the name it was created with (`createdName`) is being named, not
 * renamed: nothing is asked.
 */
export function useRenameCheck(recordId: string, name: string, createdName?: string) {
  const [committed, setCommitted] = useState(name);
  const [pending, setPending] = useState<PendingRename | null>(null);
  useEffect(() => {
    setCommitted(name);
    setPending(null);
    // Taken again only when another record becomes active.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [recordId]);
  return {
    pending,
    ask: setPending,
    onBlur() {
      const next = name.trim();
      if (committed.trim() === "" || next === "" || next === committed) return;
      if (committed === createdName) setCommitted(next);
      else setPending({ from: committed, to: next });
    },
    dialog: (
      <RenameDialog
        pending={pending}
        done={() => {
          if (pending && pending.from === committed) setCommitted(pending.to);
          setPending(null);
        }}
      />
    ),
  };
}
