// The item editor's header rows: tags, scene links and the folder of the active item.
import { Check, ChevronDown, Folder, Link2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import { getChapterHeading, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { byOrder, topLevelFolders } from "../../services/notebook/records";
import { useEditorStore } from "../../stores/editorStore";
import { type NotebookItem, useNotebookStore } from "../../stores/notebookStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";

/** Closes a pop-up list on Escape or a click outside `box`. */
function useDismiss(open: boolean, close: () => void) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("mousedown", onDown);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousedown", onDown);
      window.removeEventListener("keydown", onKey);
    };
  }, [open, close]);
  return box;
}

export function TagField({ item }: { item: NotebookItem }) {
  const [draft, setDraft] = useState("");
  const update = (tags: string[]) => useNotebookStore.getState().updateItem(item.id, { tags });
  return (
    <div className="notebook-tags">
      {item.tags.map((tag) => (
        <span key={tag} className="notebook-tag-chip">
          {tag}
          <button type="button" aria-label={`Remove tag ${tag}`} onClick={() => update(item.tags.filter((t) => t !== tag))}>
            <X size={11} />
          </button>
        </span>
      ))}
      <Input
        variant="ghost"
        size="sm"
        placeholder="Add tag..."
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") setDraft("");
          if (e.key !== "Enter" && e.key !== "Tab") return;
          const tag = draft.trim();
          if (!tag) return;
          e.preventDefault();
          if (!item.tags.includes(tag)) update([...item.tags, tag]);
          setDraft("");
        }}
      />
    </div>
  );
}

export function SceneLinks({ item }: { item: NotebookItem }) {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const labels = useLabels();
  const [open, setOpen] = useState(false);
  const box = useDismiss(open, () => setOpen(false));
  const heading = (chapterId: string | null) => {
    const chapter = chapters.find((c) => c.id === chapterId);
    return chapter ? getChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels) : "";
  };
  const link = (ids: string[]) => useNotebookStore.getState().updateItem(item.id, { linkedSceneIds: ids });
  const goTo = (sceneId: string) => {
    const scene = scenes.find((s) => s.id === sceneId);
    if (!scene?.chapterId) return;
    const editor = useEditorStore.getState();
    editor.setActiveChapter(scene.chapterId);
    editor.setActiveScene(scene.id);
    editor.navigateToView("write");
  };
  return (
    <div className="notebook-scene-links" ref={box}>
      {item.linkedSceneIds.map((id) => {
        const scene = scenes.find((s) => s.id === id);
        return (
          <span key={id} className="notebook-link-chip">
            <button type="button" title="Go to scene" onClick={() => goTo(id)} disabled={!scene}>
              <Link2 size={11} />
              {scene ? `${heading(scene.chapterId)} > ${labels.scene} ${scene.order + 1}` : "Unknown scene"}
            </button>
            <button type="button" aria-label="Unlink scene" onClick={() => link(item.linkedSceneIds.filter((x) => x !== id))}>
              <X size={11} />
            </button>
          </span>
        );
      })}
      <Button variant="link" size="xs" onClick={() => setOpen((o) => !o)}>+ Link Scene</Button>
      {open && (
        <div className="notebook-popup" role="listbox" aria-label="Link scene">
          {chapters.map((chapter) => (
            <div key={chapter.id}>
              <div className="notebook-popup-heading">{heading(chapter.id)}</div>
              {scenes.filter((s) => s.chapterId === chapter.id).sort(byOrder).map((scene) => {
                const linked = item.linkedSceneIds.includes(scene.id);
                return (
                  <button
                    key={scene.id}
                    type="button"
                    role="option"
                    aria-selected={linked}
                    disabled={linked}
                    className="notebook-popup-option"
                    onClick={() => {
                      link([...item.linkedSceneIds, scene.id]);
                      setOpen(false);
                    }}
                  >
                    {`${labels.scene} ${scene.order + 1}`}
                    {scene.title ? `: ${scene.title}` : ""}
                    {linked && <span className="notebook-muted"> linked</span>}
                  </button>
                );
              })}
            </div>
          ))}
          <Button variant="secondary" size="xs" onClick={() => setOpen(false)}>Done</Button>
        </div>
      )}
    </div>
  );
}

export function FolderPicker({ item }: { item: NotebookItem }) {
  const folders = useNotebookStore((s) => s.folders);
  const [open, setOpen] = useState(false);
  const box = useDismiss(open, () => setOpen(false));
  const current = folders.find((f) => f.id === item.folderId);
  const choose = (folderId: string | null) => {
    const nb = useNotebookStore.getState();
    if (folderId !== item.folderId) {
      nb.moveItem(item.id, folderId);
      nb.setActiveFolder(folderId);
    }
    setOpen(false);
  };
  const places: { id: string | null; name: string }[] = [{ id: null, name: "All Notes" }, ...topLevelFolders(folders)];
  return (
    <div className="notebook-folder-picker" ref={box}>
      <Button variant="secondary" size="xs" onClick={() => setOpen((o) => !o)} aria-haspopup="listbox">
        <Folder size={12} /> {current?.name ?? "All Notes"} <ChevronDown size={12} />
      </Button>
      {open && (
        <div className="notebook-popup" role="listbox" aria-label="Move to folder">
          {places.map((p) => (
            <button key={p.id ?? "all"} type="button" role="option" aria-selected={p.id === item.folderId} className="notebook-popup-option" onClick={() => choose(p.id)}>
              {p.id === item.folderId ? <Check size={12} /> : <span className="notebook-check-space" />} {p.name}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
