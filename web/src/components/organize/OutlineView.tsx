// The outline: one row per chapter with its title, synopsis and words, reordered by drag and drop.
import { DndContext, type DragEndEvent, closestCenter } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import type { ChapterRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { useBoardSensors } from "./CardsView";
import { deleteMessage, dropChapter, openChapter, shortLabel, words } from "./organizeModel";
import { DeleteDialog, PartHeader, Sortable } from "./organizeParts";
import "./organize.css";

/** An input that stores its text when it loses focus or on Enter, if it changed (not trimmed). */
function RowField({ value, placeholder, label, onCommit }: { value: string; placeholder?: string; label: string; onCommit(v: string): void }) {
  const [draft, setDraft] = useState(value);
  useEffect(() => setDraft(value), [value]);
  const commit = () => draft !== value && onCommit(draft);
  return (
    <Input
      variant="ghost"
      size="sm"
      aria-label={label}
      placeholder={placeholder}
      value={draft}
      onClick={(e) => e.stopPropagation()}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => e.key === "Enter" && commit()}
    />
  );
}

function OutlineRow({ chapter, onDelete }: { chapter: ChapterRecord; onDelete(c: ChapterRecord): void }) {
  const chapters = useEditorStore((s) => s.chapters);
  const total = useEditorStore((s) => s.scenes.reduce((n, x) => n + (x.chapterId === chapter.id ? x.wordCount || 0 : 0), 0));
  const labels = useLabels();
  const update = (fields: Partial<ChapterRecord>) => useEditorStore.getState().updateChapter(chapter.id, fields);
  return (
    <Sortable id={chapter.id} className="organize-outline-row" testId="outline-row" onClick={() => openChapter(chapter.id)}>
      {(handle) => (
        <>
          {handle}
          <span className="organize-card-label">{shortLabel(chapters, chapter, labels)}</span>
          <RowField label="Title" value={chapter.title} onCommit={(title) => update({ title })} />
          <RowField label="Synopsis" placeholder="Add synopsis..." value={chapter.synopsis ?? ""} onCommit={(synopsis) => update({ synopsis })} />
          <span className="organize-outline-words">{words(total)} words</span>
          <Button variant="icon" size="xs" intent="danger" className="organize-delete" title={`Delete ${labels.chapter.toLowerCase()}`} onClick={(e) => { e.stopPropagation(); onDelete(chapter); }}>
            <Trash2 size={12} />
          </Button>
        </>
      )}
    </Sortable>
  );
}

export default function OutlineView() {
  const chapters = useEditorStore((s) => s.chapters);
  useEditorStore((s) => s.parts);
  const labels = useLabels();
  const sensors = useBoardSensors();
  const [pending, setPending] = useState<ChapterRecord | null>(null);
  const editor = useEditorStore.getState();
  const showParts = editor.shouldShowParts();
  const groups = showParts ? editor.getChaptersByPart() : [{ part: null, chapters }];
  return (
    <div className="organize-view" data-testid="outline-view">
      <div className="organize-outline-head">
        <span />
        <span />
        <span>Title</span>
        <span>Synopsis</span>
        <span>Words</span>
        <span />
      </div>
      <div className="organize-body">
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={(e: DragEndEvent) => e.over && dropChapter(String(e.active.id), String(e.over.id))}>
          <SortableContext items={chapters.map((c) => c.id)} strategy={verticalListSortingStrategy}>
            {groups.map((g, i) => (
              <section key={g.part?.id ?? `group-${i}`}>
                {showParts && <PartHeader part={g.part} position={i + 1} labels={labels} editable />}
                {g.chapters.map((c) => <OutlineRow key={c.id} chapter={c} onDelete={setPending} />)}
              </section>
            ))}
          </SortableContext>
        </DndContext>
      </div>
      <DeleteDialog
        open={pending !== null}
        title={`Delete ${labels.chapter}`}
        message={deleteMessage(`"${pending?.title ?? ""}"`)}
        onCancel={() => setPending(null)}
        onConfirm={() => {
          const id = pending?.id;
          setPending(null);
          if (id) void usePersistenceStore.getState().deleteChapter(id);
        }}
      />
    </div>
  );
}
