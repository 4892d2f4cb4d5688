import { ArrowLeft, ArrowRight, BookOpen, Copy, FileOutput, FileText, FolderOpen, MapPin, type LucideIcon, Plus, ScrollText, Search, Upload, User, X } from "lucide-react";
import { type ReactNode, useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { useNavigationStore } from "../../stores/navigationStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { requestCloseProject } from "../../stores/closeConfirmStore";
import { Badge } from "../ui/Badge";
import { Button } from "../ui/Button";
import { type QuickOpenItem, type QuickOpenType, buildQuickOpenItems, filterQuickOpen } from "./quickOpen";
import { keyLabel } from "../../utils/keymap";

function AppBarButton({ title, onClick, disabled, children }: { title: string; onClick: () => void; disabled?: boolean; children: ReactNode }) {
  return (
    <Button variant="icon" size="sm" className="appbar-button" title={title} aria-label={title} disabled={disabled} onClick={disabled ? undefined : onClick}>
      {children}
    </Button>
  );
}

/** The icon of each kind of go-to row. */
export const GOTO_ICONS: Record<QuickOpenType, LucideIcon> = {
  chapter: BookOpen,
  scene: FileText,
  section: ScrollText,
  character: User,
  location: MapPin,
};

function go(item: QuickOpenItem) {
  const editor = useEditorStore.getState();
  if (item.type === "character") {
    editor.navigateToView("characters");
    useCharacterStore.getState().setActiveCharacter(item.id);
  } else if (item.type === "location") {
    editor.navigateToView("locations");
    useLocationStore.getState().setActiveLocation(item.id);
  } else {
    editor.navigateToView("write");
    if (item.type === "chapter") editor.setActiveChapter(item.id);
    else if (item.type === "scene") {
      if (item.chapterId !== editor.activeChapterId)
        useEditorStore.setState({ activeChapterId: item.chapterId ?? null, activeSceneId: item.id, activeSectionId: null });
      else editor.setActiveScene(item.id);
    } else useEditorStore.setState({ activeSectionId: item.id, activeSectionCategory: item.category ?? null, activeChapterId: null, activeSceneId: null });
  }
}

type EditorState = ReturnType<typeof useEditorStore.getState>;
const manuscriptLists = (s: EditorState) => ({
  parts: s.parts, chapters: s.chapters, scenes: s.scenes, frontMatter: s.frontMatter, backMatter: s.backMatter,
});
const CLOSED = { parts: [], chapters: [], scenes: [], frontMatter: [], backMatter: [] } as ReturnType<typeof manuscriptLists>;

export function QuickOpenSearchBox() {
  const [open, setOpen] = useState(false);
  // The manuscript is read only while the box is open, so typing does not render the closed box.
  const editor = useEditorStore(useShallow((s) => (open ? manuscriptLists(s) : CLOSED)));
  const characters = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const items = useMemo(
    () => buildQuickOpenItems({ ...editor, characters, locations }),
    [editor.parts, editor.chapters, editor.scenes, editor.frontMatter, editor.backMatter, characters, locations], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const shown = filterQuickOpen(items, query);
  // Back to the first row when the rows change; a manuscript record replaced by an equal one
  // (the editor writes its caret into the scene as the box takes the focus) leaves the selection
  // where the arrows put it.
  const rowsKey = shown.map((item) => `${item.type}:${item.id}:${item.label}:${item.detail}`).join("\n");
  useEffect(() => setSelected(0), [rowsKey]);
  // The selected row stays in sight as the arrows move it through a long list.
  useEffect(() => {
    if (open) list.current?.querySelector(".goto-row-selected")?.scrollIntoView?.({ block: "nearest" });
  }, [open, selected, shown.length]);

  const openBox = () => {
    setQuery("");
    setSelected(0);
    setOpen(true);
  };
  // The field takes the focus once the box is drawn: the menu's message opens it outside any
  // event of the page, so React may draw the box after the next frame.
  useEffect(() => {
    if (open) field.current?.focus();
  }, [open]);
  const close = () => {
    setOpen(false);
    setQuery("");
    field.current?.blur();
  };
  useEffect(() => {
    const onQuick = () => openBox();
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key === "p") {
        e.preventDefault();
        if (open) close();
        else openBox();
      } else if (open && e.key === "Escape") {
        // Escape pressed before the field has taken the focus still closes the box.
        e.preventDefault();
        close();
      }
    };
    window.addEventListener("quick-open", onQuick);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("quick-open", onQuick);
      window.removeEventListener("keydown", onKey);
    };
  });
  useEffect(() => {
    if (!open) return;
    const onPress = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) close();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  if (!open)
    return (
      <Button variant="secondary" size="sm" className="goto-closed" title={`Go to… (${keyLabel("goTo")})`} onClick={openBox}>
        <Search size={14} /> Go to… <Badge variant="kbd">{keyLabel("goTo")}</Badge>
      </Button>
    );
  const choose = (item: QuickOpenItem) => {
    go(item);
    close();
  };
  return (
    <div ref={box} className="goto-open">
      <div className="goto-field">
        <input
          ref={field}
          value={query}
          placeholder="Jump to scene, chapter, character…"
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown") { e.preventDefault(); setSelected(Math.min(selected + 1, shown.length - 1)); }
            else if (e.key === "ArrowUp") { e.preventDefault(); setSelected(Math.max(selected - 1, 0)); }
            else if (e.key === "Enter") { e.preventDefault(); const item = shown[selected]; if (item) choose(item); }
            else if (e.key === "Escape") { e.preventDefault(); close(); }
          }}
        />
        <Badge variant="kbd">ESC</Badge>
      </div>
      <div ref={list} className="goto-list" role="listbox">
        {shown.length === 0 ? (
          <div className="goto-empty">No results found</div>
        ) : (
          shown.map((item, index) => {
            const Icon = GOTO_ICONS[item.type];
            return (
            <div key={`${item.type}:${item.id}`} role="option" aria-selected={index === selected} className={index === selected ? "goto-row goto-row-selected" : "goto-row"} onMouseEnter={() => setSelected(index)} onClick={() => choose(item)}>
              <Icon size={14} className={`goto-icon goto-icon-${item.type}`} aria-hidden="true" />
              <span className="goto-label">{item.label}</span>
              <Badge variant="pill" className={`goto-type-${item.type}`}>{item.type}</Badge>
              <span className="goto-detail">{item.detail}</span>
              {index === selected && <Badge variant="kbd">↵</Badge>}
            </div>
            );
          })
        )}
        <div className="goto-footer">
          <Badge variant="kbd">↑↓</Badge> navigate <Badge variant="kbd">↵</Badge> open <Badge variant="kbd">esc</Badge> close
        </div>
      </div>
    </div>
  );
}

function SeriesAwareTitle() {
  const projectTitle = useEditorStore((s) => s.projectTitle);
  const total = useEditorStore((s) => (s.chapters.length > 0 ? s.getTotalWordCount() : 0));
  const series = useSeriesStore(useShallow((s) => ({ seriesHandle: s.seriesHandle, seriesTitle: s.seriesTitle, books: s.books, activeBookId: s.activeBookId })));
  const [switcher, setSwitcher] = useState(false);
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!switcher) return;
    const onPress = (e: MouseEvent) => {
      if (!block.current?.contains(e.target as Node)) setSwitcher(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [switcher]);
  const words = total > 0 ? <span className="appbar-words">{total.toLocaleString()} words</span> : null;
  if (!series.seriesHandle)
    return (
      <div className="appbar-title">
        <span className="truncate" style={{ maxWidth: 200 }}>{projectTitle || "Untitled Project"}</span>
        {words}
      </div>
    );
  const active = series.books.find((b) => b.id === series.activeBookId);
  const choose = (id: string) => {
    setSwitcher(false);
    // A save that fails stops the switch; the status bar shows its error.
    if (id !== series.activeBookId) usePersistenceStore.getState().switchBook(id).catch(() => {});
  };
  return (
    <div ref={block} className="appbar-title appbar-series-title">
      <span className="appbar-series truncate" style={{ maxWidth: 120 }}>{series.seriesTitle}</span>/
      <button type="button" className="appbar-book" title="Switch book" onClick={() => setSwitcher(!switcher)}>
        <span className="truncate" style={{ maxWidth: 160 }}>{active?.title || "Untitled Book"}</span>
      </button>
      {words}
      {switcher && series.books.length > 1 && (
        <div className="series-switcher" role="listbox">
          {[...series.books].sort((a, b) => a.order - b.order).map((book) => (
            <button key={book.id} type="button" role="option" aria-selected={book.id === series.activeBookId} className={book.id === series.activeBookId ? "series-book series-book-active" : "series-book"} onClick={() => choose(book.id)}>
              {book.title || "Untitled Book"}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function AppBar({ focusMode, onNewProject, onImport, onExport }: { focusMode: boolean; onNewProject: () => void; onImport: () => void; onExport: () => void }) {
  const projectId = useEditorStore((s) => s.projectId);
  const backs = useNavigationStore((s) => s.backStack.length);
  const forwards = useNavigationStore((s) => s.forwardStack.length);
  if (focusMode) return null;
  const persistence = usePersistenceStore.getState;
  return (
    <header className="appbar">
      <AppBarButton title={`New Project (${keyLabel("newProject")})`} onClick={onNewProject}><Plus size={16} /></AppBarButton>
      {projectId && <AppBarButton title="Duplicate Project" onClick={() => void persistence().duplicateProject()}><Copy size={16} /></AppBarButton>}
      <AppBarButton title={`Open Project (${keyLabel("openProject")})`} onClick={() => void persistence().openProject()}><FolderOpen size={16} /></AppBarButton>
      <AppBarButton title={`Import Manuscript (${keyLabel("importManuscript")})`} onClick={onImport}><Upload size={16} /></AppBarButton>
      {projectId && (
        <>
          <AppBarButton title={`Export Book (${keyLabel("exportBook")})`} onClick={onExport}><FileOutput size={16} /></AppBarButton>
          <div className="appbar-divider" />
          <SeriesAwareTitle />
          <div className="appbar-spacer" />
          <AppBarButton title={`Go Back (${keyLabel("goBack")})`} disabled={backs === 0} onClick={() => useNavigationStore.getState().goBack()}><ArrowLeft size={20} /></AppBarButton>
          <AppBarButton title={`Go Forward (${keyLabel("goForward")})`} disabled={forwards === 0} onClick={() => useNavigationStore.getState().goForward()}><ArrowRight size={20} /></AppBarButton>
          <QuickOpenSearchBox />
          <div className="appbar-divider" />
          <AppBarButton title="Close Project" onClick={() => void requestCloseProject()}><X size={16} /></AppBarButton>
        </>
      )}
    </header>
  );
}
