// The manuscript tree of the write view's drawer: front matter, body (parts, chapters, the
// open chapter's scenes) and back matter, with adding, deleting and drag-and-drop reordering.
// It keeps no manuscript data: everything is read from the editor store and changed through
// its actions or the project store's deletes.
import {
  DndContext,
  type DragEndEvent,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useDroppable,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ChevronDown, ChevronRight, GripVertical, Plus, Trash2 } from "lucide-react";
import { type ReactNode, memo, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useLabels } from "../../hooks/useLabels";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";
import type { ChapterRecord, PartRecord, SectionCategory, SectionRecord } from "../../services/project/manuscript";
import { BACK_MATTER_TYPES, FRONT_MATTER_TYPES, getSectionLabel } from "../../services/project/sceneFiles";
import { useEditorStore } from "../../stores/editorStore";
import { useSceneOutline } from "../../hooks/useSceneOutline";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { scenesOf } from "../../services/project/manuscript";
import { ConfirmDialog } from "../ui/Modal";
import { DeleteStructureDialog } from "./DeleteStructureDialog";
import {
  PART_DROP_PREFIX,
  chapterDeleteAck,
  chapterRowLabel,
  deleteMessage,
  dropChapter,
  dropScene,
  dropSection,
  formatCount,
  partDeleteAck,
  partHeaderLabel,
  quotedDeleteMessage,
  sceneRowLabel,
  setActiveView,
  setExpandedNavGroup,
  sumWords,
  togglePartCollapsed,
} from "./treeModel";
import "./WriteDrawer.css";

type Group = "front" | "body" | "back";

interface ChapterDialog { chapterId: string; title: string; sceneCount: number; words: number }
interface PartDialog { partId: string; title: string; chapterCount: number; sceneCount: number; words: number }
interface SimpleDialog { id: string; label: string }

// Options made once: new ones would give the drag context new handlers, and every row would draw again.
const POINTER_OPTIONS = { activationConstraint: { distance: 8 } };
const KEYBOARD_OPTIONS = { coordinateGetter: sortableKeyboardCoordinates };

function useTreeSensors() {
  return useSensors(useSensor(PointerSensor, POINTER_OPTIONS), useSensor(KeyboardSensor, KEYBOARD_OPTIONS));
}

const Count = ({ words }: { words: number }) => (words > 0 ? <span className="tree-count">{formatCount(words)}</span> : null);

function SortableRow({
  id,
  className,
  onOpen,
  label,
  words,
  deleteTitle,
  onDelete,
  testId,
}: {
  id: string;
  className: string;
  onOpen: () => void;
  label: string;
  words: number;
  deleteTitle?: string;
  onDelete?: () => void;
  testId: string;
}) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({ id });
  return (
    <div
      ref={setNodeRef}
      className={className}
      data-testid={testId}
      data-id={id}
      style={{ transform: CSS.Transform.toString(transform), transition, opacity: isDragging ? 0.5 : 1 }}
    >
      <button type="button" ref={setActivatorNodeRef} className="tree-grip" aria-label="Drag to reorder" {...attributes} {...listeners}>
        <GripVertical size={12} />
      </button>
      <button type="button" className="tree-open" onClick={onOpen}>
        <span className="tree-label">{label}</span>
        <Count words={words} />
      </button>
      {onDelete && (
        <button type="button" className="tree-delete" title={deleteTitle} aria-label={deleteTitle} onClick={onDelete}>
          <Trash2 size={12} />
        </button>
      )}
    </div>
  );
}

function PartHeader({
  part,
  label,
  words,
  collapsed,
  emphasised,
  labels,
  onDelete,
}: {
  part: PartRecord;
  label: string;
  words: number;
  collapsed: boolean;
  emphasised: boolean;
  labels: StructuralLabels;
  onDelete: () => void;
}) {
  const { setNodeRef, isOver, active } = useDroppable({ id: PART_DROP_PREFIX + part.id });
  const hovering = isOver && active !== null && !String(active.id).startsWith(PART_DROP_PREFIX);
  const deleteTitle = `Delete ${labels.part.toLowerCase()}`;
  return (
    <div
      ref={setNodeRef}
      className={["tree-part", emphasised ? "tree-active" : "", hovering ? "tree-drop-over" : ""].filter(Boolean).join(" ")}
      data-testid="tree-part"
      data-id={part.id}
    >
      <button type="button" className="tree-open" onClick={() => togglePartCollapsed(part.id)}>
        {collapsed ? <ChevronRight size={12} /> : <ChevronDown size={12} />}
        <span className="tree-label">{label}</span>
        <Count words={words} />
      </button>
      <button type="button" className="tree-delete" title={deleteTitle} aria-label={deleteTitle} onClick={onDelete}>
        <Trash2 size={12} />
      </button>
    </div>
  );
}

type RowProps = Parameters<typeof SortableRow>[0];
// Handlers are compared by presence only: the tree's own take nothing from the render but the id
// and label they are drawn with, so a word count that changes draws that one row again.
const sameRow = (a: RowProps, b: RowProps) =>
  (Object.keys(a) as (keyof RowProps)[]).every((k) => (typeof a[k] === "function" ? typeof b[k] === "function" : a[k] === b[k])) &&
  Object.keys(a).length === Object.keys(b).length;
/** A row of the body's tree, drawn again only when what it shows changes. */
const TreeRow = memo(SortableRow, sameRow);

const AddRow = ({ text, onClick, testId }: { text: string; onClick: (e: React.MouseEvent<HTMLButtonElement>) => void; testId: string }) => (
  <button type="button" className="tree-add" data-testid={testId} onClick={onClick}>
    <Plus size={12} />
    <span>{text}</span>
  </button>
);

function GroupHeader({ group, title, words, expanded, emphasised }: { group: Group; title: string; words: number; expanded: boolean; emphasised: boolean }) {
  return (
    <button
      type="button"
      className={["tree-group", emphasised ? "tree-active" : ""].filter(Boolean).join(" ")}
      data-testid={`tree-group-${group}`}
      aria-expanded={expanded}
      onClick={() => setExpandedNavGroup(expanded ? null : group)}
    >
      {expanded ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
      <span className="tree-label">{title}</span>
      <Count words={words} />
    </button>
  );
}

/** The type menu of an add-matter button: the group's unused types, by display name. */
function SectionTypeMenu({
  at,
  types,
  onChoose,
  onClose,
  scrollRoot,
}: {
  at: { x: number; y: number };
  types: string[];
  onChoose: (type: string) => void;
  onClose: () => void;
  scrollRoot: HTMLElement | null;
}) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (menu.current && !menu.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", onDown);
    scrollRoot?.addEventListener("scroll", onClose);
    return () => {
      document.removeEventListener("mousedown", onDown);
      scrollRoot?.removeEventListener("scroll", onClose);
    };
  }, [onClose, scrollRoot]);
  return createPortal(
    <div ref={menu} role="menu" className="ui-menu tree-type-menu" style={{ left: at.x, top: at.y }} data-testid="tree-type-menu">
      {types.map((type) => (
        <button key={type} type="button" role="menuitem" className="tree-type-item" onClick={() => onChoose(type)}>
          {getSectionLabel(type) || type}
        </button>
      ))}
    </div>,
    document.body,
  );
}

function MatterGroup({
  category,
  sections,
  activeSectionId,
  scrollRoot,
  onDelete,
}: {
  category: SectionCategory;
  sections: SectionRecord[];
  activeSectionId: string | null;
  scrollRoot: HTMLElement | null;
  onDelete: (section: SectionRecord) => void;
}) {
  const sensors = useTreeSensors();
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const allTypes: readonly string[] = category === "front" ? FRONT_MATTER_TYPES : BACK_MATTER_TYPES;
  const free = allTypes.filter((t) => !sections.some((s) => s.type === t));
  const closeMenu = useRef(() => setMenuAt(null)).current;
  const open = (section: SectionRecord) => {
    useEditorStore.getState().setActiveSection(section.id, category);
    setActiveView("write");
  };
  return (
    <div className="tree-group-body" data-testid={`tree-${category}-list`}>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        onDragEnd={(e: DragEndEvent) => dropSection(category, String(e.active.id), e.over ? String(e.over.id) : null)}
      >
        <SortableContext items={sections.map((s) => s.id)} strategy={verticalListSortingStrategy}>
          {sections.map((section) => (
            <SortableRow
              key={section.id}
              id={section.id}
              testId="tree-section"
              className={["tree-row tree-section", section.id === activeSectionId ? "tree-active" : ""].filter(Boolean).join(" ")}
              label={getSectionLabel(section.type)}
              words={section.wordCount || 0}
              onOpen={() => open(section)}
              deleteTitle="Delete section"
              onDelete={() => onDelete(section)}
            />
          ))}
        </SortableContext>
      </DndContext>
      {free.length > 0 && (
        <AddRow
          testId={`tree-add-${category}`}
          text={`Add ${category === "front" ? "Front" : "Back"} Matter`}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            setMenuAt(menuAt ? null : { x: r.left + 16, y: r.bottom + 4 });
          }}
        />
      )}
      {menuAt && (
        <SectionTypeMenu
          at={menuAt}
          types={free}
          scrollRoot={scrollRoot}
          onClose={closeMenu}
          onChoose={(type) => {
            useEditorStore.getState().addSection(category, type);
            setMenuAt(null);
          }}
        />
      )}
    </div>
  );
}

function Body({
  labels,
  onDeleteChapter,
  onDeletePart,
  onDeleteScene,
}: {
  labels: StructuralLabels;
  onDeleteChapter: (chapter: ChapterRecord) => void;
  onDeletePart: (part: PartRecord, label: string) => void;
  onDeleteScene: (id: string, label: string) => void;
}) {
  // Chapters that arrive while a project loads are drawn in a render that gives the page its
  // turns; until then the rows already drawn stay as they are.
  const chapters = useDeferredValue(useEditorStore((s) => s.chapters));
  const parts = useDeferredValue(useEditorStore((s) => s.parts));
  const scenes = useDeferredValue(useSceneOutline());
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const collapsedPartIds = useEditorStore((s) => s.collapsedPartIds);
  const chapterSensors = useTreeSensors();
  const sceneSensors = useTreeSensors();
  // The latest handlers, so the rows need not be drawn again when the drawer hands new ones.
  const handlers = useRef({ onDeleteChapter, onDeletePart, onDeleteScene });
  handlers.current = { onDeleteChapter, onDeletePart, onDeleteScene };
  // The same list while the open chapter's scenes stay the same: new items would draw every row of it again.
  const openSceneKey = activeChapterId ? scenesOf(scenes, activeChapterId).map((s) => s.id).join("\n") : "";
  const openSceneIds = useMemo(() => (openSceneKey ? openSceneKey.split("\n") : []), [openSceneKey]);
  const rows = useMemo(() => {
    const onDeleteChapter = (chapter: ChapterRecord) => handlers.current.onDeleteChapter(chapter);
    const onDeletePart = (part: PartRecord, label: string) => handlers.current.onDeletePart(part, label);
    const onDeleteScene = (id: string, label: string) => handlers.current.onDeleteScene(id, label);
    const showParts = parts.length > 1;
    const wordsByChapter = new Map<string | null, number>();
    for (const x of scenes) wordsByChapter.set(x.chapterId, (wordsByChapter.get(x.chapterId) ?? 0) + (x.wordCount || 0));
    const chapterWords = (id: string) => wordsByChapter.get(id) ?? 0;
    const wordsByPart = new Map<string | null, number>();
    for (const c of chapters) wordsByPart.set(c.partId, (wordsByPart.get(c.partId) ?? 0) + chapterWords(c.id));
    const activePartId = chapters.find((c) => c.id === activeChapterId)?.partId ?? null;

    const openScenes = activeChapterId ? scenesOf(scenes, activeChapterId) : [];
    const sceneList = (chapter: ChapterRecord) =>
      chapter.id !== activeChapterId ? null : (
        <div className="tree-scenes">
          <DndContext
            sensors={sceneSensors}
            collisionDetection={closestCenter}
            onDragEnd={(e: DragEndEvent) => dropScene(String(e.active.id), e.over ? String(e.over.id) : null)}
          >
            <SortableContext items={openSceneIds} strategy={verticalListSortingStrategy}>
              {openScenes.map((scene, i) => {
                const label = sceneRowLabel(scene, i + 1, labels);
                return (
                  <TreeRow
                    key={scene.id}
                    id={scene.id}
                    testId="tree-scene"
                    className={["tree-row tree-scene", scene.id === activeSceneId ? "tree-active" : ""].filter(Boolean).join(" ")}
                    label={label}
                    words={scene.wordCount || 0}
                    onOpen={() => useEditorStore.setState({ activeSceneId: scene.id, activeView: "write" })}
                    {...(openScenes.length > 1
                      ? { deleteTitle: `Delete ${labels.scene.toLowerCase()}`, onDelete: () => onDeleteScene(scene.id, label) }
                      : {})}
                  />
                );
              })}
            </SortableContext>
          </DndContext>
          <AddRow
            testId="tree-add-scene"
            text={`Add ${labels.scene}`}
            onClick={() => useEditorStore.getState().addScene(chapter.id, openScenes[openScenes.length - 1]?.id ?? null)}
          />
        </div>
      );

    const chapterRow = (chapter: ChapterRecord): ReactNode => (
      <div key={chapter.id}>
        <TreeRow
          id={chapter.id}
          testId="tree-chapter"
          className={["tree-row tree-chapter", chapter.id === activeChapterId ? "tree-active" : ""].filter(Boolean).join(" ")}
          label={chapterRowLabel(chapter, chapters, labels)}
          words={chapterWords(chapter.id)}
          onOpen={() => {
            useEditorStore.getState().setActiveChapter(chapter.id);
            setActiveView("write");
          }}
          deleteTitle={`Delete ${labels.chapter.toLowerCase()}`}
          onDelete={() => {
            const current = useEditorStore.getState().chapters.find((c) => c.id === chapter.id);
            if (current) onDeleteChapter(current);
          }}
        />
        {sceneList(chapter)}
      </div>
    );
    const addChapter = (partId: string | null, key: string) => (
      <AddRow key={key} testId="tree-add-chapter" text={`Add ${labels.chapter}`} onClick={() => useEditorStore.getState().addChapter(partId)} />
    );

    let list: ReactNode[];
    if (showParts) {
      list = [];
      let n = 0;
      useEditorStore
        .getState()
        .getChaptersByPart()
        .forEach((group, gi) => {
          if (!group.part) {
            list.push(...group.chapters.map(chapterRow));
            return;
          }
          const part = group.part;
          n += 1;
          const collapsed = collapsedPartIds.has(part.id);
          const label = partHeaderLabel(part, n, labels);
          const fallback = `${labels.part} ${n}`;
          list.push(
            <PartHeader
              key={`part-${part.id}-${gi}`}
              part={part}
              label={label}
              words={wordsByPart.get(part.id) ?? 0}
              collapsed={collapsed}
              emphasised={part.id === activePartId}
              labels={labels}
              onDelete={() => onDeletePart(part, fallback)}
            />,
          );
          if (!collapsed) {
            list.push(...group.chapters.map(chapterRow));
            list.push(addChapter(part.id, `add-${part.id}-${gi}`));
          }
        });
      list.push(<AddRow key="add-part" testId="tree-add-part" text={`Add ${labels.part}`} onClick={() => useEditorStore.getState().addPart()} />);
    } else {
      list = chapters.map(chapterRow);
      list.push(addChapter(null, "add-chapter"));
      list.push(<AddRow key="add-part" testId="tree-add-part" text={`Add ${labels.part}`} onClick={() => useEditorStore.getState().addPart()} />);
    }
    return list;
  }, [chapters, parts, scenes, activeChapterId, activeSceneId, collapsedPartIds, labels, sceneSensors, openSceneIds]);
  const chapterIds = useMemo(() => chapters.map((c) => c.id), [chapters]);

  return (
    <div className="tree-group-body" data-testid="tree-body-list">
      <DndContext
        sensors={chapterSensors}
        collisionDetection={closestCenter}
        onDragEnd={(e: DragEndEvent) => dropChapter(String(e.active.id), e.over ? String(e.over.id) : null)}
      >
        <SortableContext items={chapterIds} strategy={verticalListSortingStrategy}>
          {rows}
        </SortableContext>
      </DndContext>
    </div>
  );
}

export function WriteDrawer() {
  const labels = useLabels();
  const expanded = useEditorStore((s) => s.expandedNavGroup);
  const scenes = useSceneOutline();
  const chapters = useEditorStore((s) => s.chapters);
  const frontMatter = useEditorStore((s) => s.frontMatter);
  const backMatter = useEditorStore((s) => s.backMatter);
  const activeSectionId = useEditorStore((s) => s.activeSectionId);
  const activeSectionCategory = useEditorStore((s) => s.activeSectionCategory);
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const [scrollRoot, setScrollRoot] = useState<HTMLElement | null>(null);

  const [chapterDialog, setChapterDialog] = useState<ChapterDialog | null>(null);
  const [partDialog, setPartDialog] = useState<PartDialog | null>(null);
  const [sceneDialog, setSceneDialog] = useState<SimpleDialog | null>(null);
  const [sectionDialog, setSectionDialog] = useState<SimpleDialog | null>(null);

  const openGroup: Group | null = activeSectionId && activeSectionCategory ? activeSectionCategory : activeChapterId ? "body" : null;
  const persistence = () => usePersistenceStore.getState();

  const askChapter = (chapter: ChapterRecord) => {
    const own = scenes.filter((x) => x.chapterId === chapter.id);
    const title = chapter.title.trim() || chapterRowLabel(chapter, chapters, labels);
    setChapterDialog({ chapterId: chapter.id, title, sceneCount: own.length, words: sumWords(own) });
  };
  const askPart = (part: PartRecord, label: string) => {
    const ids = new Set(chapters.filter((c) => c.partId === part.id).map((c) => c.id));
    const own = scenes.filter((x) => x.chapterId !== null && ids.has(x.chapterId));
    const title = part.title.trim() || label;
    setPartDialog({ partId: part.id, title, chapterCount: ids.size, sceneCount: own.length, words: sumWords(own) });
  };

  const matter = (category: SectionCategory, title: string, sections: SectionRecord[]) => (
    <>
      <GroupHeader
        group={category}
        title={title}
        words={sumWords(sections)}
        expanded={expanded === category}
        emphasised={openGroup === category}
      />
      {expanded === category && (
        <MatterGroup
          category={category}
          sections={sections}
          activeSectionId={activeSectionId}
          scrollRoot={scrollRoot}
          onDelete={(section) => setSectionDialog({ id: section.id, label: getSectionLabel(section.type) })}
        />
      )}
    </>
  );

  return (
    <div className="write-drawer" ref={setScrollRoot} data-testid="write-drawer">
      {matter("front", "Front Matter", frontMatter)}
      <GroupHeader group="body" title="Body Matter" words={sumWords(scenes)} expanded={expanded === "body"} emphasised={openGroup === "body"} />
      {expanded === "body" && (
        <Body
          labels={labels}
          onDeleteChapter={askChapter}
          onDeletePart={askPart}
          onDeleteScene={(id, label) => setSceneDialog({ id, label })}
        />
      )}
      {matter("back", "Back Matter", backMatter)}

      <DeleteStructureDialog
        isOpen={chapterDialog !== null}
        title={`Delete ${labels.chapter}`}
        message={chapterDialog ? deleteMessage(chapterDialog.title) : ""}
        acknowledgement={chapterDialog ? chapterDeleteAck(chapterDialog.sceneCount, chapterDialog.words, labels) : null}
        onCancel={() => setChapterDialog(null)}
        onConfirm={async () => {
          if (chapterDialog) await persistence().deleteChapter(chapterDialog.chapterId);
          setChapterDialog(null);
        }}
      />
      <DeleteStructureDialog
        isOpen={partDialog !== null}
        title={`Delete ${labels.part}`}
        message={partDialog ? deleteMessage(partDialog.title) : ""}
        acknowledgement={partDialog ? partDeleteAck(partDialog.chapterCount, partDialog.sceneCount, partDialog.words, labels) : null}
        onCancel={() => setPartDialog(null)}
        onConfirm={async () => {
          if (partDialog) await persistence().deletePart(partDialog.partId);
          setPartDialog(null);
        }}
      />
      <ConfirmDialog
        isOpen={sceneDialog !== null}
        title={`Delete ${labels.scene}`}
        message={sceneDialog ? quotedDeleteMessage(sceneDialog.label) : ""}
        confirmLabel="Delete"
        cancelLabel="Cancel"
        variant="danger"
        onCancel={() => setSceneDialog(null)}
        onConfirm={async () => {
          if (sceneDialog) await persistence().deleteScene(sceneDialog.id);
          setSceneDialog(null);
        }}
      />
      <ConfirmDialog
        isOpen={sectionDialog !== null}
        title="Delete Section"
        message={sectionDialog ? quotedDeleteMessage(sectionDialog.label) : ""}
        confirmLabel="Delete"
        cancelLabel="Cancel"
        variant="danger"
        onCancel={() => setSectionDialog(null)}
        onConfirm={async () => {
          if (sectionDialog) await persistence().deleteSection(sectionDialog.id);
          setSectionDialog(null);
        }}
      />
    </div>
  );
}
