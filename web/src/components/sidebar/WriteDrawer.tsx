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
import { type ReactNode, type Ref, createContext, memo, useContext, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useLabels } from "../../hooks/useLabels";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";
import type { ChapterRecord, PartRecord, SceneRecord, SectionCategory, SectionRecord } from "../../services/project/manuscript";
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

interface RowProps {
  id: string;
  className: string;
  onOpen: () => void;
  label: string;
  words: number;
  deleteTitle?: string;
  onDelete?: () => void;
  testId: string;
}

/** A row's elements; `sortable` wires the grip and the row to the drag machinery. */
function RowView({ id, className, onOpen, label, words, deleteTitle, onDelete, testId, sortable, rowRef }: RowProps & {
  sortable?: ReturnType<typeof useSortable>;
  rowRef?: Ref<HTMLDivElement>;
}) {
  return (
    <div
      ref={sortable ? sortable.setNodeRef : rowRef}
      className={className}
      data-testid={testId}
      data-id={id}
      style={{ transform: CSS.Transform.toString(sortable?.transform ?? null), transition: sortable?.transition, opacity: sortable?.isDragging ? 0.5 : 1 }}
    >
      <button type="button" ref={sortable?.setActivatorNodeRef} className="tree-grip" aria-label="Drag to reorder" {...sortable?.attributes} {...sortable?.listeners}>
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

function SortableRow(props: RowProps) {
  return <RowView {...props} sortable={useSortable({ id: props.id })} />;
}

// Handlers are compared by presence only: the tree's own take nothing from the render but the id
// and label they are drawn with, so a word count that changes draws that one row again.
const sameRow = <P extends object>(a: P, b: P) =>
  (Object.keys(a) as (keyof P)[]).every((k) => (typeof a[k] === "function" ? typeof b[k] === "function" : a[k] === b[k])) &&
  Object.keys(a).length === Object.keys(b).length;
/** A scene row of the open chapter, drawn again only when what it shows changes; it reads its own count. */
const SceneRow = memo(function SceneRow(props: Omit<RowProps, "words">) {
  return <SortableRow {...props} words={useSceneWords(props.id)} />;
}, sameRow);

/**
 * Calls `near` once the element comes within 200 px of the drawer's view; the observer is
 * made at the first row, with the drawer (from `root`) as its view. Null where there is no observer.
 */
type NearView = ((element: Element, near: () => void) => () => void) & { disconnect(): void };

function createNearView(root: () => Element | null): NearView | null {
  if (typeof IntersectionObserver !== "function") return null;
  const waiting = new Map<Element, () => void>();
  let observer: IntersectionObserver | null = null;
  const watch = (element: Element, near: () => void) => {
    observer ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const call = entry.isIntersecting ? waiting.get(entry.target) : undefined;
          if (!call) continue;
          waiting.delete(entry.target);
          observer!.unobserve(entry.target);
          call();
        }
      },
      { root: root(), rootMargin: "200px 0px" },
    );
    waiting.set(element, near);
    observer.observe(element);
    return () => {
      waiting.delete(element);
      observer?.unobserve(element);
    };
  };
  return Object.assign(watch, { disconnect: () => observer?.disconnect() });
}

const NearViewContext = createContext<NearView | null>(null);

/**
 * A chapter row: drawn plain, and with its drag machinery once it comes near the drawer's view,
 * so a book of many chapters opens without making every row a drop target at once.
 */
function LazySortableRow(props: RowProps) {
  const watch = useContext(NearViewContext);
  const [near, setNear] = useState(watch === null);
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (near || !watch || !row.current) return;
    return watch(row.current, () => setNear(true));
  }, [near, watch]);
  return near ? <SortableRow {...props} /> : <RowView {...props} rowRef={row} />;
}

interface TreeActions {
  onDeleteChapter: (chapter: ChapterRecord) => void;
  onDeletePart: (part: PartRecord, label: string) => void;
  onDeleteScene: (id: string, label: string) => void;
}

// The word counts of one scene list (by scene, by chapter, in all), worked out once per list for
// every row that asks.
const wordsOf = new WeakMap<readonly SceneRecord[], { byScene: Map<string, number>; byChapter: Map<string | null, number>; total: number }>();
function sceneWords(scenes: readonly SceneRecord[]) {
  let words = wordsOf.get(scenes);
  if (!words) {
    words = { byScene: new Map(), byChapter: new Map(), total: 0 };
    for (const x of scenes) {
      const n = x.wordCount || 0;
      words.byScene.set(x.id, n);
      words.byChapter.set(x.chapterId, (words.byChapter.get(x.chapterId) ?? 0) + n);
      words.total += n;
    }
    wordsOf.set(scenes, words);
  }
  return words;
}
const useSceneWords = (id: string) => useEditorStore((s) => sceneWords(s.scenes).byScene.get(id) ?? 0);
const useChapterWords = (id: string) => useEditorStore((s) => sceneWords(s.scenes).byChapter.get(id) ?? 0);
const usePartWords = (partId: string) =>
  useEditorStore((s) => {
    const words = sceneWords(s.scenes).byChapter;
    return s.chapters.reduce((n, c) => (c.partId === partId ? n + (words.get(c.id) ?? 0) : n), 0);
  });

/**
 * A chapter's row and, for the open chapter, its scenes. It reads its own word count, so a
 * scene's new text draws this row again and no other.
 */
const ChapterRow = memo(function ChapterRow({ chapter, label, active, deleteTitle, actions, children }: {
  chapter: ChapterRecord;
  label: string;
  active: boolean;
  deleteTitle: string;
  actions: { current: TreeActions };
  children?: ReactNode;
}) {
  return (
    <div>
      <LazySortableRow
        id={chapter.id}
        testId="tree-chapter"
        className={active ? "tree-row tree-chapter tree-active" : "tree-row tree-chapter"}
        label={label}
        words={useChapterWords(chapter.id)}
        onOpen={() => {
          useEditorStore.getState().setActiveChapter(chapter.id);
          setActiveView("write");
        }}
        deleteTitle={deleteTitle}
        onDelete={() => actions.current.onDeleteChapter(chapter)}
      />
      {children}
    </div>
  );
});

/** The open chapter's scenes, sortable among themselves, and its add-scene row. */
function OpenChapterScenes({ chapterId, labels, actions }: { chapterId: string; labels: StructuralLabels; actions: { current: TreeActions } }) {
  const scenes = useDeferredValue(useSceneOutline());
  const activeSceneId = useEditorStore((s) => s.activeSceneId);
  const sensors = useTreeSensors();
  const openScenes = scenesOf(scenes, chapterId);
  // The same list while the scenes stay the same: new items would draw every row again.
  const idsKey = openScenes.map((s) => s.id).join("\n");
  const ids = useMemo(() => (idsKey ? idsKey.split("\n") : []), [idsKey]);
  return (
    <div className="tree-scenes">
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={(e: DragEndEvent) => dropScene(String(e.active.id), e.over ? String(e.over.id) : null)}>
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          {openScenes.map((scene, i) => {
            const label = sceneRowLabel(scene, i + 1, labels);
            return (
              <SceneRow
                key={scene.id}
                id={scene.id}
                testId="tree-scene"
                className={["tree-row tree-scene", scene.id === activeSceneId ? "tree-active" : ""].filter(Boolean).join(" ")}
                label={label}
                onOpen={() => useEditorStore.setState({ activeSceneId: scene.id, activeView: "write" })}
                {...(openScenes.length > 1
                  ? { deleteTitle: `Delete ${labels.scene.toLowerCase()}`, onDelete: () => actions.current.onDeleteScene(scene.id, label) }
                  : {})}
              />
            );
          })}
        </SortableContext>
      </DndContext>
      <AddRow
        testId="tree-add-scene"
        text={`Add ${labels.scene}`}
        onClick={() => useEditorStore.getState().addScene(chapterId, openScenes[openScenes.length - 1]?.id ?? null)}
      />
    </div>
  );
}

function PartHeader({
  part,
  label,
  collapsed,
  emphasised,
  labels,
  onDelete,
}: {
  part: PartRecord;
  label: string;
  collapsed: boolean;
  emphasised: boolean;
  labels: StructuralLabels;
  onDelete: () => void;
}) {
  const { setNodeRef, isOver, active } = useDroppable({ id: PART_DROP_PREFIX + part.id });
  const words = usePartWords(part.id);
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

const AddRow = ({ text, onClick, testId }: { text: string; onClick: (e: React.MouseEvent<HTMLButtonElement>) => void; testId: string }) => (
  <button type="button" className="tree-add" data-testid={testId} onClick={onClick}>
    <Plus size={12} />
    <span>{text}</span>
  </button>
);

/** The body group's header; it reads the manuscript's word count itself, so new text draws it alone. */
function BodyHeader({ expanded, emphasised }: { expanded: boolean; emphasised: boolean }) {
  const words = useEditorStore((s) => sceneWords(s.scenes).total);
  return <GroupHeader group="body" title="Body Matter" words={words} expanded={expanded} emphasised={emphasised} />;
}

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

/** The body matter's rows; drawn again when the structure or the open chapter changes, never for a scene's text. */
const Body = memo(function Body({ labels, actions }: { labels: StructuralLabels; actions: { current: TreeActions } }) {
  // Chapters that arrive while a project loads are drawn in a render that gives the page its
  // turns; until then the rows already drawn stay as they are.
  const chapters = useDeferredValue(useEditorStore((s) => s.chapters));
  const parts = useDeferredValue(useEditorStore((s) => s.parts));
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const collapsedPartIds = useEditorStore((s) => s.collapsedPartIds);
  const chapterSensors = useTreeSensors();
  const rows = useMemo(() => {
    const showParts = parts.length > 1;
    const activePartId = chapters.find((c) => c.id === activeChapterId)?.partId ?? null;
    const chapterRow = (chapter: ChapterRecord): ReactNode => (
      <ChapterRow
        key={chapter.id}
        chapter={chapter}
        label={chapterRowLabel(chapter, chapters, labels)}
        active={chapter.id === activeChapterId}
        deleteTitle={`Delete ${labels.chapter.toLowerCase()}`}
        actions={actions}
      >
        {chapter.id === activeChapterId ? <OpenChapterScenes chapterId={chapter.id} labels={labels} actions={actions} /> : null}
      </ChapterRow>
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
              collapsed={collapsed}
              emphasised={part.id === activePartId}
              labels={labels}
              onDelete={() => actions.current.onDeletePart(part, fallback)}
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
  }, [chapters, parts, activeChapterId, collapsedPartIds, labels, actions]);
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
});

export function WriteDrawer() {
  const { part, chapter, scene } = useLabels();
  // One object while the words stay, so the body's rows are not drawn again for nothing.
  const labels = useMemo(() => ({ part, chapter, scene }), [part, chapter, scene]);
  const expanded = useEditorStore((s) => s.expandedNavGroup);
  const chapters = useEditorStore((s) => s.chapters);
  const frontMatter = useEditorStore((s) => s.frontMatter);
  const backMatter = useEditorStore((s) => s.backMatter);
  const activeSectionId = useEditorStore((s) => s.activeSectionId);
  const activeSectionCategory = useEditorStore((s) => s.activeSectionCategory);
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const [scrollRoot, setScrollRoot] = useState<HTMLElement | null>(null);
  const drawer = useRef<HTMLDivElement | null>(null);
  const [nearView] = useState(() => createNearView(() => drawer.current));
  useEffect(() => () => nearView?.disconnect(), [nearView]);
  const drawerRef = useRef((element: HTMLDivElement | null) => {
    drawer.current = element;
    setScrollRoot(element);
  }).current;

  const [chapterDialog, setChapterDialog] = useState<ChapterDialog | null>(null);
  const [partDialog, setPartDialog] = useState<PartDialog | null>(null);
  const [sceneDialog, setSceneDialog] = useState<SimpleDialog | null>(null);
  const [sectionDialog, setSectionDialog] = useState<SimpleDialog | null>(null);

  const openGroup: Group | null = activeSectionId && activeSectionCategory ? activeSectionCategory : activeChapterId ? "body" : null;
  const persistence = () => usePersistenceStore.getState();

  const askChapter = (chapter: ChapterRecord) => {
    const { scenes } = useEditorStore.getState();
    const own = scenes.filter((x) => x.chapterId === chapter.id);
    const title = chapter.title.trim() || chapterRowLabel(chapter, chapters, labels);
    setChapterDialog({ chapterId: chapter.id, title, sceneCount: own.length, words: sumWords(own) });
  };
  const askPart = (part: PartRecord, label: string) => {
    const ids = new Set(chapters.filter((c) => c.partId === part.id).map((c) => c.id));
    const { scenes } = useEditorStore.getState();
    const own = scenes.filter((x) => x.chapterId !== null && ids.has(x.chapterId));
    const title = part.title.trim() || label;
    setPartDialog({ partId: part.id, title, chapterCount: ids.size, sceneCount: own.length, words: sumWords(own) });
  };

  // The latest handlers, so the body's rows need not be drawn again when these are made anew.
  const actions = useRef<TreeActions>({ onDeleteChapter: askChapter, onDeletePart: askPart, onDeleteScene: (id, label) => setSceneDialog({ id, label }) });
  actions.current = { onDeleteChapter: askChapter, onDeletePart: askPart, onDeleteScene: (id, label) => setSceneDialog({ id, label }) };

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
    <div className="write-drawer" ref={drawerRef} data-testid="write-drawer">
      {matter("front", "Front Matter", frontMatter)}
      <BodyHeader expanded={expanded === "body"} emphasised={openGroup === "body"} />
      {expanded === "body" && (
        <NearViewContext.Provider value={nearView}>
          <Body labels={labels} actions={actions} />
        </NearViewContext.Provider>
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
