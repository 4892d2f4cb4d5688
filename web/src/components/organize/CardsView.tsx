// The cards view: a board of chapter cards and a board of scene cards, reordered by drag and
// drop and edited in place.
import { DndContext, type DragEndEvent, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors } from "@dnd-kit/core";
import { SortableContext, rectSortingStrategy, sortableKeyboardCoordinates } from "@dnd-kit/sortable";
import { Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import type { ChapterRecord, SceneRecord } from "../../services/project/manuscript";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { Button } from "../ui/Button";
import { Textarea } from "../ui/Input";
import {
  counted, deleteMessage, dropChapter, dropScene, fullLabel, isChapterEmpty, isSceneEmpty, openChapter, quoted, shortLabel, words,
} from "./organizeModel";
import { DeleteDialog, InlineTitle, PartHeader, Sortable } from "./organizeParts";
import "./organize.css";

export function useBoardSensors() {
  return useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
}

const byOrder = (a: SceneRecord, b: SceneRecord) => a.order - b.order;

interface PendingDelete {
  kind: "chapter" | "scene";
  id: string;
  title: string;
  message: string;
  guard?: string;
}

function ChapterCard({ chapter, onDelete }: { chapter: ChapterRecord; onDelete(c: ChapterRecord): void }) {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const labels = useLabels();
  const [synopsis, setSynopsis] = useState<string | null>(null);
  const mine = scenes.filter((s) => s.chapterId === chapter.id);
  const total = mine.reduce((n, s) => n + (s.wordCount || 0), 0);
  const update = (fields: Partial<ChapterRecord>) => useEditorStore.getState().updateChapter(chapter.id, fields);
  return (
    <Sortable id={chapter.id} className="organize-chapter-card" testId="chapter-card" onClick={() => openChapter(chapter.id)}>
      {(handle) => (
        <>
          <div className="organize-card-top">
            {handle}
            <span className="organize-card-label">{shortLabel(chapters, chapter, labels)}</span>
            <Button variant="icon" size="xs" intent="danger" className="organize-delete" title={`Delete ${labels.chapter.toLowerCase()}`} onClick={(e) => { e.stopPropagation(); onDelete(chapter); }}>
              <Trash2 size={12} />
            </Button>
          </div>
          <InlineTitle className="organize-card-title" value={chapter.title} shown={chapter.title || "Untitled"} onCommit={(title) => update({ title })} />
          <Textarea
            className="organize-synopsis"
            placeholder="Add synopsis..."
            value={synopsis ?? chapter.synopsis ?? ""}
            onClick={(e) => e.stopPropagation()}
            onChange={(e) => setSynopsis(e.target.value)}
            onBlur={() => {
              if (synopsis !== null && synopsis !== (chapter.synopsis ?? "")) update({ synopsis });
              setSynopsis(null);
            }}
          />
          <div className="organize-card-footer">
            {mine.length > 1 ? `${mine.length} ${labels.scene.toLowerCase()}s · ` : ""}
            {words(total)} words
          </div>
        </>
      )}
    </Sortable>
  );
}

function SceneCard({ scene, index, onDelete }: { scene: SceneRecord; index: number; onDelete(s: SceneRecord): void }) {
  const labels = useLabels();
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const update = (fields: Partial<SceneRecord>) => useEditorStore.getState().updateScene(scene.id, fields);
  const pov = characters.find((c) => c.id === scene.pov);
  const location = locations.find((l) => l.id === scene.locationId);
  const present = scene.characters.map((id) => characters.find((c) => c.id === id)?.name).filter((n): n is string => !!n);
  return (
    <Sortable id={scene.id} className="organize-scene-card" testId="scene-card">
      {(handle) => (
        <>
          <div className="organize-card-top">
            {handle}
            <InlineTitle className="organize-card-title" value={scene.title} shown={scene.title || `${labels.scene} ${index + 1}`} onCommit={(title) => update({ title })} />
            <Button variant="icon" size="xs" intent="danger" className="organize-delete" title={`Delete ${labels.scene.toLowerCase()}`} onClick={() => onDelete(scene)}>
              <Trash2 size={12} />
            </Button>
          </div>
          <Textarea className="organize-synopsis" rows={3} placeholder="Enter synopsis here..." value={scene.synopsis ?? ""} onChange={(e) => update({ synopsis: e.target.value })} />
          <div className="organize-badges">
            {scene.wordCount > 0 && <span className="organize-badge">{words(scene.wordCount)}w</span>}
            {pov && <span className="organize-badge" title="POV">{pov.name}</span>}
            {location && <span className="organize-badge" title="Location">{location.name}</span>}
            {present.length > 0 && <span className="organize-badge" title={present.join(", ")}>{present.length} char{present.length > 1 ? "s" : ""}</span>}
            {scene.purpose.length > 0 && <span className="organize-badge" title={scene.purpose.join(", ")}>{scene.purpose.length} tag{scene.purpose.length > 1 ? "s" : ""}</span>}
          </div>
        </>
      )}
    </Sortable>
  );
}

function ChapterBoard({ onDelete }: { onDelete(c: ChapterRecord): void }) {
  const chapters = useEditorStore((s) => s.chapters);
  useEditorStore((s) => s.parts);
  const labels = useLabels();
  const sensors = useBoardSensors();
  const editor = useEditorStore.getState();
  const showParts = editor.shouldShowParts();
  const groups = showParts ? editor.getChaptersByPart() : [{ part: null, chapters }];
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={(e: DragEndEvent) => e.over && dropChapter(String(e.active.id), String(e.over.id))}>
      <SortableContext items={chapters.map((c) => c.id)} strategy={rectSortingStrategy}>
        {groups.map((g, i) => (
          <section key={g.part?.id ?? `group-${i}`} className="organize-group">
            {showParts && <PartHeader part={g.part} position={i + 1} labels={labels} editable onAddChapter={g.part ? () => useEditorStore.getState().addChapter(g.part!.id) : undefined} />}
            <div className="organize-board">
              {g.chapters.map((c) => <ChapterCard key={c.id} chapter={c} onDelete={onDelete} />)}
            </div>
          </section>
        ))}
      </SortableContext>
    </DndContext>
  );
}

function SceneBoard({ onDelete }: { onDelete(s: SceneRecord): void }) {
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  useEditorStore((s) => s.parts);
  const labels = useLabels();
  const sensors = useBoardSensors();
  if (scenes.filter((s) => s.chapterId !== null).length === 0)
    return (
      <div className="organize-empty">
        <h3>No scenes yet</h3>
        <p>{`Add ${labels.chapter.toLowerCase()}s and ${labels.scene.toLowerCase()}s to use the scene board.`}</p>
        <Button variant="primary" onClick={() => useEditorStore.getState().navigateToView("write")}>Start Writing</Button>
      </div>
    );
  const editor = useEditorStore.getState();
  const showParts = editor.shouldShowParts();
  const groups = showParts ? editor.getChaptersByPart() : [{ part: null, chapters }];
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={(e: DragEndEvent) => e.over && dropScene(String(e.active.id), String(e.over.id))}>
      {groups.map((g, i) => (
        <section key={g.part?.id ?? `group-${i}`} className="organize-group">
          {showParts && <PartHeader part={g.part} position={i + 1} labels={labels} editable={false} onAddChapter={g.part ? () => useEditorStore.getState().addChapter(g.part!.id) : undefined} />}
          {g.chapters.map((c) => {
            const mine = scenes.filter((s) => s.chapterId === c.id).sort(byOrder);
            return (
              <div key={c.id} className="organize-scene-chapter" data-testid="scene-chapter">
                <div className="organize-scene-chapter-header">
                  <span>{fullLabel(chapters, c, labels)}{c.title ? `: ${c.title}` : ""}</span>
                  <Button variant="secondary" size="xs" onClick={() => useEditorStore.getState().addScene(c.id)}>
                    <Plus size={12} /> {labels.scene}
                  </Button>
                </div>
                <SortableContext items={mine.map((s) => s.id)} strategy={rectSortingStrategy}>
                  <div className="organize-board">
                    {mine.map((s, n) => <SceneCard key={s.id} scene={s} index={n} onDelete={onDelete} />)}
                  </div>
                </SortableContext>
              </div>
            );
          })}
        </section>
      ))}
    </DndContext>
  );
}

export default function CardsView() {
  const tab = useEditorStore((s) => s.cardsActiveTab);
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  useEditorStore((s) => s.parts);
  const labels = useLabels();
  const [pending, setPending] = useState<PendingDelete | null>(null);
  const editor = useEditorStore.getState();
  const showParts = editor.shouldShowParts();
  const total = scenes.reduce((n, s) => n + (s.wordCount || 0), 0);

  const askChapter = (c: ChapterRecord) => {
    if (isChapterEmpty(c, scenes)) {
      void usePersistenceStore.getState().deleteChapter(c.id);
      return;
    }
    const mine = scenes.filter((s) => s.chapterId === c.id);
    const wc = mine.reduce((n, s) => n + (s.wordCount || 0), 0);
    setPending({
      kind: "chapter",
      id: c.id,
      title: `Delete ${labels.chapter}`,
      message: deleteMessage(quoted(c.title || `Untitled ${labels.chapter}`)),
      ...(mine.length > 1
        ? { guard: `I understand this will permanently delete ${mine.length} ${labels.scene.toLowerCase()}s${wc > 0 ? ` and ${words(wc)} words` : ""}` }
        : {}),
    });
  };
  const askScene = (s: SceneRecord) => {
    if (isSceneEmpty(s)) {
      void usePersistenceStore.getState().deleteScene(s.id);
      return;
    }
    setPending({ kind: "scene", id: s.id, title: `Delete ${labels.scene}`, message: deleteMessage(quoted(s.title || `Untitled ${labels.scene}`)) });
  };
  const setTab = (t: "chapters" | "scenes") => useEditorStore.setState({ cardsActiveTab: t });

  return (
    <div className="organize-view" data-testid="cards-view">
      <div className="organize-toolbar">
        <div className="organize-tabs" role="tablist">
          {(["chapters", "scenes"] as const).map((t) => (
            <Button key={t} variant="toggle" intent="tab" size="sm" role="tab" aria-selected={tab === t} active={tab === t} onClick={() => setTab(t)}>
              {t === "chapters" ? "Chapters" : "Scenes"}
            </Button>
          ))}
        </div>
        {!showParts && (
          <Button variant="secondary" size="sm" onClick={() => useEditorStore.getState().addChapter()}>
            <Plus size={12} /> {labels.chapter}
          </Button>
        )}
        <Button variant="secondary" size="sm" onClick={() => useEditorStore.getState().addPart()}>
          <Plus size={12} /> {labels.part}
        </Button>
        <span className="organize-summary">
          {counted(chapters.length, labels.chapter)} · {counted(scenes.length, labels.scene)} · {words(total)} words
        </span>
      </div>
      <div className="organize-body">{tab === "scenes" ? <SceneBoard onDelete={askScene} /> : <ChapterBoard onDelete={askChapter} />}</div>
      <DeleteDialog
        open={pending !== null}
        title={pending?.title ?? ""}
        message={pending?.message ?? ""}
        guard={pending?.guard}
        onCancel={() => setPending(null)}
        onConfirm={() => {
          const p = pending;
          setPending(null);
          if (!p) return;
          if (p.kind === "chapter") void usePersistenceStore.getState().deleteChapter(p.id);
          else void usePersistenceStore.getState().deleteScene(p.id);
        }}
      />
    </div>
  );
}
