// The one application-wide dialog that adds a task to an existing or a new note; open while the
// notebook store holds a task text.
import { useEffect, useRef, useState } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { useNotebookStore } from "../../stores/notebookStore";
import { useToastStore } from "../../stores/toastStore";
import { byOrder, topLevelFolders } from "../../services/notebook/records";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Modal } from "../ui/Modal";
import { Select } from "../ui/Select";
import "./notebook.css";

type Tab = "existing" | "new";

/** Makes a note and its folder active and opens the notebook view. */
export function showNotebookItem(itemId: string, folderId: string | null): void {
  const nb = useNotebookStore.getState();
  nb.setActiveFolder(folderId);
  nb.setActiveItem(itemId);
  useEditorStore.getState().navigateToView("notebook");
}

export function AddToNotebookDialog() {
  const text = useNotebookStore((s) => s.addToNotebookText);
  if (text === null) return null;
  return <AddToNotebookForm key={text} text={text} />;
}

function AddToNotebookForm({ text }: { text: string }) {
  const items = useNotebookStore((s) => s.items);
  const folders = useNotebookStore((s) => s.folders);
  const [folderId, setFolderId] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("existing");
  const [title, setTitle] = useState("");
  const titleField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (tab === "new") titleField.current?.focus();
  }, [tab]);

  const close = () => useNotebookStore.getState().clearAddToNotebook();
  const notes = items.filter((i) => folderId === null || i.folderId === folderId).sort(byOrder);
  const canSubmit = tab === "existing" ? selected !== null && notes.some((n) => n.id === selected) : title.trim() !== "";

  function submit() {
    if (!canSubmit) return;
    const nb = useNotebookStore.getState();
    let itemId: string;
    let place: string | null;
    if (tab === "existing") {
      itemId = selected!;
      place = nb.items.find((i) => i.id === itemId)?.folderId ?? null;
      nb.appendTaskToItem(itemId, text);
    } else {
      itemId = nb.addItemWithTask(folderId, title.trim(), text);
      place = folderId;
    }
    nb.clearAddToNotebook();
    useToastStore.getState().addToast("Task added to Notebook", "success", { label: "View", onClick: () => showNotebookItem(itemId, place) });
  }

  return (
    <Modal isOpen onClose={close} className="add-to-notebook" labelledBy="add-to-notebook-title">
      <div className="ui-dialog-body" data-testid="add-to-notebook-dialog">
        <h2 id="add-to-notebook-title" className="ui-dialog-title">Add to Notebook</h2>
        <label className="atn-task">
          <input type="checkbox" disabled checked={false} readOnly />
          <span>{text}</span>
        </label>
        <label className="atn-field">
          <span>Folder</span>
          <Select
            aria-label="Folder"
            value={folderId ?? ""}
            onChange={(e) => {
              setFolderId(e.target.value || null);
              setSelected(null);
            }}
          >
            <option value="">All Notes</option>
            {topLevelFolders(folders).map((f) => (
              <option key={f.id} value={f.id}>{f.name}</option>
            ))}
          </Select>
        </label>
        <div className="atn-tabs" role="tablist">
          {(["existing", "new"] as const).map((t) => (
            <Button key={t} variant="toggle" intent="tab" size="sm" role="tab" aria-selected={tab === t} active={tab === t} onClick={() => setTab(t)}>
              {t === "existing" ? "Existing Note" : "New Note"}
            </Button>
          ))}
        </div>
        {tab === "existing" ? (
          notes.length === 0 ? (
            <p className="atn-empty">No notes in this folder.</p>
          ) : (
            <ul className="atn-notes" role="listbox" aria-label="Notes">
              {notes.map((n) => (
                <li key={n.id} role="option" aria-selected={selected === n.id}>
                  <button type="button" className={selected === n.id ? "atn-note atn-note-selected" : "atn-note"} onClick={() => setSelected(n.id)}>
                    {n.title || "Untitled"}
                  </button>
                </li>
              ))}
            </ul>
          )
        ) : (
          <Input
            ref={titleField}
            placeholder="Note title..."
            value={title}
            onChange={(e) => setTitle(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                submit();
              }
            }}
          />
        )}
        <div className="ui-dialog-buttons">
          <Button variant="secondary" onClick={close}>Cancel</Button>
          <Button variant="primary" intent="lookatme" disabled={!canSubmit} onClick={submit}>Add Task</Button>
        </div>
      </div>
    </Modal>
  );
}
