// The right pane of the notebook: the active item's title, tags, scene links, folder and content.
import { EditorContent, useEditor } from "@tiptap/react";
import { Trash2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { IMAGE_EXTENSIONS, extensionOf } from "../../services/notebook/attachments";
import { useEditorStore } from "../../stores/editorStore";
import { type NotebookItem, useNotebookStore } from "../../stores/notebookStore";
import { onDragDrop } from "../../platform/window";
import { insertImageFromDisk } from "../contextMenu/insertImage";
import { getEditorWidthPx } from "../editor/editorWidth";
import { NodeSizeToolbar } from "../editor/NodeSizeToolbar";
import { OrnamentInsertOverlay } from "../editor/OrnamentInsertOverlay";
import { Button } from "../ui/Button";
import { AttachmentViewer } from "./AttachmentViewer";
import { ConfirmDeleteItem } from "./ConfirmDeleteItem";
import { FolderPicker, SceneLinks, TagField } from "./ItemMeta";
import { NotebookToolbar } from "./NotebookToolbar";
import { createNotebookExtensions } from "./notebookExtensions";
import { attachResearchFile, insertDroppedImage } from "./notebookFiles";

function TitleField({ item }: { item: NotebookItem }) {
  const [draft, setDraft] = useState(item.title);
  useEffect(() => setDraft(item.title), [item.id, item.title]);
  const commit = () => {
    if (draft !== item.title) useNotebookStore.getState().updateItem(item.id, { title: draft });
  };
  return (
    <input
      className="notebook-title-field"
      placeholder="Title..."
      aria-label="Title"
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          commit();
        }
      }}
    />
  );
}

export function NotebookItemEditor() {
  const activeId = useNotebookStore((s) => s.activeItemId);
  const item = useNotebookStore((s) => s.items.find((i) => i.id === s.activeItemId) ?? null);
  const width = useEditorStore((s) => getEditorWidthPx(s.editorWidth));
  const [confirming, setConfirming] = useState(false);
  const [ornamentOpen, setOrnamentOpen] = useState(false);
  const loading = useRef(false);
  const current = useRef<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const extensions = useMemo(() => createNotebookExtensions(), []);

  const editor = useEditor(
    {
      extensions,
      content: "",
      editorProps: { attributes: { class: "notebook-document", spellcheck: "true" } },
      onUpdate: ({ editor: ed }) => {
        if (loading.current || !current.current) return;
        useNotebookStore.getState().updateItem(current.current, { content: ed.getHTML() });
      },
    },
    [],
  );

  // Another item: its content loads without counting as a change, cursor at the start. useEditor
  // makes the editor while rendering and destroys it when the effects come later than its timer
  // (a busy page mounting this lazily loaded view); the new editor it makes then loads the item.
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    current.current = activeId;
    const content = activeId ? (useNotebookStore.getState().items.find((i) => i.id === activeId)?.content ?? "") : "";
    loading.current = true;
    try {
      editor.commands.setContent(content, { emitUpdate: false });
      editor.commands.setTextSelection(0);
    } finally {
      loading.current = false;
    }
    box.current?.querySelector(".notebook-editor-scroll")?.scrollTo?.({ top: 0 });
  }, [editor, activeId]);

  // Images dropped on the window over the editor go in where they fall.
  useEffect(() => {
    if (!editor) return;
    let stop: (() => void) | null = null;
    let live = true;
    void onDragDrop((event) => {
      if (event.type !== "drop" || !current.current) return;
      const path = event.paths.find((p) => IMAGE_EXTENSIONS.includes(extensionOf(p)));
      const rect = editor.view.dom.getBoundingClientRect();
      const x = event.position.x / (window.devicePixelRatio || 1);
      const y = event.position.y / (window.devicePixelRatio || 1);
      if (!path || x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) return;
      const pos = editor.view.posAtCoords({ left: x, top: y })?.pos ?? editor.state.selection.from;
      void insertDroppedImage(editor, path, pos);
    }).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop?.();
    };
  }, [editor]);

  if (!item || !editor) return <div className="notebook-editor-empty">Select an item or create a new one</div>;
  const isAttachment = item.itemType === "attachment";
  const toolbar = (
    <NotebookToolbar
      editor={editor}
      onOrnament={() => setOrnamentOpen(true)}
      onImage={() => void insertImageFromDisk(editor)}
      onAttach={() => void attachResearchFile()}
    />
  );
  return (
    <div className="notebook-editor" ref={box} data-testid="notebook-item-editor">
      <div className="notebook-editor-header">
        <TitleField item={item} />
        <Button variant="icon" size="sm" intent="danger" title="Delete item" onClick={() => setConfirming(true)}>
          <Trash2 size={15} />
        </Button>
      </div>
      <TagField item={item} />
      <SceneLinks item={item} />
      <FolderPicker item={item} />
      {isAttachment && <AttachmentViewer item={item} />}
      {isAttachment && <div className="notebook-notes-label">Notes</div>}
      {toolbar}
      <div className={isAttachment ? "notebook-editor-scroll notebook-editor-notes" : "notebook-editor-scroll"}>
        <div className="notebook-editor-column" style={{ maxWidth: width }}>
          <EditorContent editor={editor} />
        </div>
      </div>
      <NodeSizeToolbar editor={editor} />
      {ornamentOpen && (
        <div className="notebook-ornament-backdrop" onMouseDown={(e) => e.target === e.currentTarget && setOrnamentOpen(false)}>
          <OrnamentInsertOverlay editor={editor} onClose={() => setOrnamentOpen(false)} />
        </div>
      )}
      <ConfirmDeleteItem id={confirming ? item.id : null} onDone={() => setConfirming(false)} />
    </div>
  );
}
