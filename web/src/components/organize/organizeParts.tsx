// Pieces the cards and the outline share: in-place titles, part headers, sortable rows and the
// delete dialogs.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Plus } from "lucide-react";
import { type ReactNode, useRef, useState } from "react";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";
import type { PartRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { ConfirmDialog, Modal } from "../ui/Modal";
import { DragHandle } from "../ui/shared";
import { partHeader } from "./organizeModel";

/** A field editing `initial`: Enter or leaving it ends with the text, Escape with null. */
export function EditField({ initial, onDone }: { initial: string; onDone(value: string | null): void }) {
  const [draft, setDraft] = useState(initial);
  const done = useRef(false);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  return (
    <Input
      size="sm"
      autoFocus
      value={draft}
      onClick={(e) => e.stopPropagation()}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => finish(draft)}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(draft);
        if (e.key === "Escape") finish(null);
      }}
    />
  );
}

/** A title shown as text; a click edits it: Enter stores the trimmed text when it changed, Escape restores. */
export function InlineTitle({ value, shown, onCommit, className }: { value: string; shown: string; onCommit(v: string): void; className?: string }) {
  const [editing, setEditing] = useState(false);
  if (!editing)
    return (
      <span className={className} role="button" tabIndex={0} onClick={(e) => { e.stopPropagation(); setEditing(true); }}>
        {shown}
      </span>
    );
  return (
    <EditField
      initial={value}
      onDone={(next) => {
        setEditing(false);
        if (next !== null && next.trim() !== value) onCommit(next.trim());
      }}
    />
  );
}

/** The header of a part group; its title can be edited unless the group has no part record. */
export function PartHeader({ part, position, labels, editable, onAddChapter }: {
  part: PartRecord | null;
  position: number;
  labels: StructuralLabels;
  editable: boolean;
  onAddChapter?: () => void;
}) {
  const { label, title } = partHeader(part, position, labels);
  const [editing, setEditing] = useState(false);
  const edit = () => editable && part && setEditing(true);
  return (
    <div className="organize-part-header" data-testid="organize-part-header">
      <span className="organize-part-label" onClick={edit}>{label}</span>
      {editing && part ? (
        <EditField
          initial={part.title ?? ""}
          onDone={(next) => {
            setEditing(false);
            // An emptied field keeps the old title.
            if (next !== null && next.trim() !== "" && next.trim() !== part.title) useEditorStore.getState().updatePart(part.id, { title: next.trim() });
          }}
        />
      ) : (
        title !== null && (
          <span className="organize-part-title" onClick={edit}>
            : {title}
          </span>
        )
      )}
      {onAddChapter && part && (
        <Button variant="secondary" size="xs" onClick={onAddChapter}>
          <Plus size={12} /> {labels.chapter}
        </Button>
      )}
    </div>
  );
}

/** A sortable element with its drag handle passed to the content. */
export function Sortable({ id, className, children, onClick, testId }: {
  id: string;
  className: string;
  children: (handle: ReactNode) => ReactNode;
  onClick?: () => void;
  testId?: string;
}) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id });
  return (
    <div
      ref={setNodeRef}
      className={className}
      data-testid={testId}
      style={{ transform: CSS.Transform.toString(transform), transition, opacity: isDragging ? 0.5 : 1 }}
      onClick={onClick}
    >
      {children(<DragHandle attributes={attributes} listeners={listeners as Record<string, (event: never) => void>} size={14} />)}
    </div>
  );
}

/** The confirmation of a delete, optionally held until a switch is turned on. */
export function DeleteDialog({ open, title, message, guard, onConfirm, onCancel }: {
  open: boolean;
  title: string;
  message: string;
  guard?: string;
  onConfirm(): void;
  onCancel(): void;
}) {
  const [understood, setUnderstood] = useState(false);
  const close = (fn: () => void) => () => {
    setUnderstood(false);
    fn();
  };
  if (!guard) return <ConfirmDialog isOpen={open} title={title} message={message} confirmLabel="Delete" cancelLabel="Cancel" onConfirm={close(onConfirm)} onCancel={close(onCancel)} />;
  return (
    <Modal isOpen={open} onClose={close(onCancel)}>
      <div className="ui-dialog-body" role="alertdialog" aria-label={title}>
        <h2 className="ui-dialog-title">{title}</h2>
        <p className="ui-dialog-message">{message}</p>
        <label className="organize-guard">
          <input type="checkbox" role="switch" checked={understood} onChange={(e) => setUnderstood(e.target.checked)} />
          <span>{guard}</span>
        </label>
        <div className="ui-dialog-buttons">
          <Button variant="secondary" size="md" onClick={close(onCancel)}>Cancel</Button>
          <Button variant="primary" size="md" intent="danger" disabled={!understood} onClick={close(onConfirm)}>Delete</Button>
        </div>
      </div>
    </Modal>
  );
}
