// The notebook workspace: folders and tags, the filtered item list and the item editor, with
// drag and drop between them and the notebook's keys.
import {
  DndContext, type DragEndEvent, DragOverlay, type DragStartEvent, PointerSensor, KeyboardSensor,
  useDraggable, useDroppable, useSensor, useSensors,
} from "@dnd-kit/core";
import { Folder, FolderOpen, Paperclip, Pencil, Plus, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { filterItems, itemPreview, topLevelFolders, allTags } from "../../services/notebook/records";
import { type NotebookFolder, type NotebookItem, useNotebookStore } from "../../stores/notebookStore";
import { Button } from "../ui/Button";
import { DragHandle } from "../ui/shared";
import { Input } from "../ui/Input";
import { EditField } from "../organize/organizeParts";
import { ItemContextMenu } from "./ItemContextMenu";
import { NotebookItemEditor } from "./NotebookItemEditor";
import "./notebook.css";
import { keyLabel, pressed } from "../../utils/keymap";

export const ITEM_DRAG = "notebook-item:";
export const FOLDER_DROP = "notebook-folder:";
const FOLDER_DRAG = "notebook-folder-drag:";
export const ALL_NOTES_DROP = `${FOLDER_DROP}all`;

/** What a finished drag changes; the pure rule of dropping items and folders. */
export function endDrag(activeId: string, overId: string | null): void {
  const nb = useNotebookStore.getState();
  if (!overId) return;
  if (activeId.startsWith(FOLDER_DRAG)) {
    if (overId.startsWith(FOLDER_DROP) && overId !== ALL_NOTES_DROP) nb.reorderFolders(activeId.slice(FOLDER_DRAG.length), overId.slice(FOLDER_DROP.length));
    return;
  }
  if (!activeId.startsWith(ITEM_DRAG)) return;
  const itemId = activeId.slice(ITEM_DRAG.length);
  const item = nb.items.find((i) => i.id === itemId);
  if (!item) return;
  if (overId.startsWith(FOLDER_DROP)) {
    const target = overId === ALL_NOTES_DROP ? null : overId.slice(FOLDER_DROP.length);
    if (target === item.folderId) return;
    nb.moveItem(itemId, target);
    nb.setActiveFolder(target);
  } else if (overId.startsWith(ITEM_DRAG)) {
    nb.reorderItems(itemId, overId.slice(ITEM_DRAG.length));
  }
}

function FolderRow({ folder, count, active, startEditing }: { folder: NotebookFolder; count: number; active: boolean; startEditing: boolean }) {
  const drop = useDroppable({ id: `${FOLDER_DROP}${folder.id}` });
  const drag = useDraggable({ id: `${FOLDER_DRAG}${folder.id}` });
  const [editing, setEditing] = useState(startEditing);
  const nb = useNotebookStore.getState;
  return (
    <div
      ref={(el) => {
        drop.setNodeRef(el);
        drag.setNodeRef(el);
      }}
      className={["notebook-folder-row", active && "active", drop.isOver && "drop-over"].filter(Boolean).join(" ")}
      onClick={() => nb().setActiveFolder(folder.id)}
      data-testid={`notebook-folder-${folder.id}`}
    >
      <DragHandle attributes={drag.attributes} listeners={drag.listeners as Record<string, (event: never) => void>} size={12} />
      {active ? <FolderOpen size={14} /> : <Folder size={14} />}
      {editing ? (
        <EditField
          initial={folder.name}
          onDone={(name) => {
            if (name !== null && name.trim()) nb().updateFolder(folder.id, { name: name.trim() });
            setEditing(false);
          }}
        />
      ) : (
        <span className="notebook-folder-name">{folder.name}</span>
      )}
      <span className="notebook-count">{count}</span>
      <span className="notebook-row-actions">
        <Button variant="icon" size="xs" title="Rename folder" onClick={(e) => { e.stopPropagation(); setEditing(true); }}>
          <Pencil size={11} />
        </Button>
        <Button variant="icon" size="xs" intent="danger" title="Delete folder" onClick={(e) => { e.stopPropagation(); nb().deleteFolder(folder.id); }}>
          <Trash2 size={11} />
        </Button>
      </span>
    </div>
  );
}

function FolderPane() {
  const items = useNotebookStore((s) => s.items);
  const folders = useNotebookStore((s) => s.folders);
  const activeFolderId = useNotebookStore((s) => s.activeFolderId);
  const filterTags = useNotebookStore((s) => s.filterTags);
  const all = useDroppable({ id: ALL_NOTES_DROP });
  const tags = allTags(items);
  const [created, setCreated] = useState<string | null>(null);
  const nb = useNotebookStore.getState;
  return (
    <aside className="notebook-folders">
      <div className="notebook-pane-header">
        <span>Folders</span>
        <Button variant="icon" size="xs" title="New folder" onClick={() => setCreated(nb().addFolder(null, "New Folder"))}>
          <Plus size={13} />
        </Button>
      </div>
      <div
        ref={all.setNodeRef}
        className={["notebook-folder-row", activeFolderId === null && "active", all.isOver && "drop-over"].filter(Boolean).join(" ")}
        onClick={() => nb().setActiveFolder(null)}
        data-testid="notebook-all-notes"
      >
        <Folder size={14} />
        <span className="notebook-folder-name">All Notes</span>
        <span className="notebook-count">{items.length}</span>
      </div>
      {topLevelFolders(folders).map((f) => (
        <FolderRow key={f.id} folder={f} count={items.filter((i) => i.folderId === f.id).length} active={activeFolderId === f.id} startEditing={f.id === created} />
      ))}
      {tags.length > 0 && (
        <div className="notebook-tag-filter">
          <div className="notebook-pane-header"><span>Tags</span></div>
          {tags.map((tag) => (
            <Button key={tag} variant="toggle" size="xs" active={filterTags.includes(tag)} onClick={() => nb().toggleFilterTag(tag)}>
              {tag}
            </Button>
          ))}
        </div>
      )}
    </aside>
  );
}

function ItemRow({ item, active, onMenu }: { item: NotebookItem; active: boolean; onMenu(x: number, y: number): void }) {
  const drag = useDraggable({ id: `${ITEM_DRAG}${item.id}` });
  const drop = useDroppable({ id: `${ITEM_DRAG}${item.id}` });
  return (
    <div
      ref={(el) => {
        drag.setNodeRef(el);
        drop.setNodeRef(el);
      }}
      className={["notebook-item-row", active && "active", drop.isOver && "drop-over"].filter(Boolean).join(" ")}
      onClick={() => useNotebookStore.getState().setActiveItem(item.id)}
      onContextMenu={(e) => {
        e.preventDefault();
        onMenu(e.clientX, e.clientY);
      }}
      data-testid="notebook-item-row"
    >
      <DragHandle attributes={drag.attributes} listeners={drag.listeners as Record<string, (event: never) => void>} size={12} />
      <div className="notebook-item-body">
        <div className="notebook-item-title">
          {item.itemType === "attachment" && <Paperclip size={11} />}
          {item.title || "Untitled"}
        </div>
        <div className="notebook-item-preview">{item.itemType === "attachment" ? item.attachment?.originalName : itemPreview(item)}</div>
        {item.tags.length > 0 && (
          <div className="notebook-item-tags">
            {item.tags.map((t) => <span key={t} className="notebook-pill">{t}</span>)}
          </div>
        )}
      </div>
    </div>
  );
}

function ItemList({ onDelete }: { onDelete(id: string): void }) {
  const items = useNotebookStore((s) => s.items);
  const activeFolderId = useNotebookStore((s) => s.activeFolderId);
  const searchQuery = useNotebookStore((s) => s.searchQuery);
  const filterTags = useNotebookStore((s) => s.filterTags);
  const activeItemId = useNotebookStore((s) => s.activeItemId);
  const [menu, setMenu] = useState<{ itemId: string; x: number; y: number } | null>(null);
  const shown = filterItems(items, { activeFolderId, searchQuery, filterTags });
  const nb = useNotebookStore.getState;
  return (
    <section className="notebook-list">
      <div className="notebook-list-header">
        <Input size="sm" placeholder="Search..." value={searchQuery} onChange={(e) => nb().setSearchQuery(e.target.value)} aria-label="Search notes" />
        <Button variant="secondary" size="xs" title={`New Note (${keyLabel("newNote")})`} onClick={() => nb().addItem(nb().activeFolderId)}>
          <Plus size={12} /> New Note
        </Button>
      </div>
      <div className="notebook-list-items">
        {shown.length === 0 ? (
          <p className="notebook-muted notebook-list-empty">{searchQuery ? "No matching items" : "No items yet"}</p>
        ) : (
          shown.map((item) => (
            <ItemRow key={item.id} item={item} active={item.id === activeItemId} onMenu={(x, y) => setMenu({ itemId: item.id, x, y })} />
          ))
        )}
      </div>
      {menu && <ItemContextMenu itemId={menu.itemId} x={menu.x} y={menu.y} onClose={() => setMenu(null)} onDelete={onDelete} />}
    </section>
  );
}

const inTextField = (el: Element | null): boolean =>
  !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || (el as HTMLElement).isContentEditable || !!el.closest?.(".ProseMirror"));

/** The new-note key makes a note; Ctrl/Cmd+Backspace outside text fields deletes the active note. */
export function notebookKey(event: KeyboardEvent): boolean {
  if (!(event.ctrlKey || event.metaKey)) return false;
  const nb = useNotebookStore.getState();
  if (pressed(event, "newNote")) {
    nb.addItem(nb.activeFolderId);
    return true;
  }
  if (event.key === "Backspace" && nb.activeItemId && !inTextField(document.activeElement)) {
    nb.deleteItem(nb.activeItemId);
    return true;
  }
  return false;
}

// The list's menu and the delete key delete an item at once; the item editor's button asks.
const deleteAtOnce = (id: string) => useNotebookStore.getState().deleteItem(id);

export default function NotebookView() {
  const [dragging, setDragging] = useState<string | null>(null);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }), useSensor(KeyboardSensor));
  const draggedItem = useNotebookStore((s) => (dragging ? s.items.find((i) => `${ITEM_DRAG}${i.id}` === dragging) : undefined));

  useEffect(() => {
    // Before the page's own keys.
    const onKey = (event: KeyboardEvent) => {
      if (!notebookKey(event)) return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <DndContext
      sensors={sensors}
      onDragStart={(e: DragStartEvent) => setDragging(String(e.active.id))}
      onDragCancel={() => setDragging(null)}
      onDragEnd={(e: DragEndEvent) => {
        setDragging(null);
        endDrag(String(e.active.id), e.over ? String(e.over.id) : null);
      }}
    >
      <div className="notebook-view" data-testid="notebook-view">
        <FolderPane />
        <ItemList onDelete={deleteAtOnce} />
        <NotebookItemEditor />
      </div>
      <DragOverlay>{draggedItem ? <div className="notebook-drag-overlay">{draggedItem.title || "Untitled"}</div> : null}</DragOverlay>
    </DndContext>
  );
}
