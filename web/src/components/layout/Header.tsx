import { ChevronDown, ChevronUp, Columns2, Eye, EyeOff, Focus, Highlighter, Info, Loader2, Redo2, Search, Sparkles, Target, Type, Undo2, Volume2, Wand2, Camera, SpellCheck } from "lucide-react";
import { MoreHorizontal } from "lucide-react";
import { type ReactNode, type RefObject, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../stores/editorStore";
import { useFindReplaceStore } from "../../stores/findReplaceStore";
import { useSplitPaneStore } from "../../stores/splitPaneStore";
import { useChapterAnalyzeButton } from "../analysis/chapterAnalyzeButton";
import { shortcutLabel } from "../../utils/shortcuts";
import { keyLabel } from "../../utils/keymap";
import { useMountedEditor } from "../../contexts/EditorContext";
import { useEditorHistory } from "../../hooks/useEditorHistory";
import { AIAnalyzeIcon } from "../ai/aiIcons";

interface Cell {
  id?: string;
  label: string;
  icon: ReactNode;
  title: string;
  active?: boolean;
  disabled?: boolean;
  onClick: () => void;
  shown: boolean;
}

function RibbonButton({ cell }: { cell: Cell }) {
  return (
    <button
      type="button"
      className={["ribbon-button", cell.active ? "ribbon-button-active" : "", cell.disabled ? "ribbon-button-disabled" : ""].join(" ")}
      title={cell.title}
      disabled={cell.disabled}
      onClick={cell.disabled ? undefined : cell.onClick}
    >
      {cell.icon}
      <span className="ribbon-label">{cell.label}</span>
    </button>
  );
}

export const MAX_PHASE = 7;

// Groups that live in the overflow menu from a phase on.
const OVERFLOW_FROM: Record<string, number> = { VIEW: 4, TOOLS: 5, INSPECT: 6, AI: 7 };

/**
 * The first phase whose bar fits its container; each phase is set on the bar and measured
 * in turn, so no phase needs a render of its own.
 */
export function useRibbonPhase(bar: RefObject<HTMLElement | null>, container: RefObject<HTMLElement | null>, collapsed: boolean): number {
  const [phase, setPhase] = useState(1);
  useLayoutEffect(() => {
    const box = container.current;
    if (!box || collapsed) return;
    let frame = 0;
    const measure = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const el = bar.current;
        if (!el) return;
        const available = box.clientWidth;
        let chosen = MAX_PHASE;
        for (let p = 1; p <= MAX_PHASE; p++) {
          el.dataset.phase = String(p);
          if (el.scrollWidth <= available) {
            chosen = p;
            break;
          }
        }
        el.dataset.phase = String(chosen);
        setPhase(chosen);
      });
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(box);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
    };
  }, [bar, container, collapsed]);
  return phase;
}

function OverflowMenu({ phase, groups }: { phase: number; groups: [string, Cell[]][] }) {
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ top: number; right: number } | null>(null);
  useEffect(() => {
    if (phase < 4) setPlace(null);
  }, [phase]);
  useEffect(() => {
    if (!place) return;
    const onPress = (e: MouseEvent) => {
      const t = e.target as Node;
      if (!menu.current?.contains(t) && !trigger.current?.contains(t)) setPlace(null);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [place]);
  if (phase < 4) return null;
  const moved = ["VIEW", "TOOLS", "INSPECT", "AI"].filter((name) => phase >= OVERFLOW_FROM[name]!);
  return (
    <>
      <button
        ref={trigger}
        type="button"
        className="ribbon-more"
        title="More options"
        onClick={() => {
          if (place) return setPlace(null);
          const r = trigger.current!.getBoundingClientRect();
          setPlace({ top: r.bottom + 4, right: window.innerWidth - r.right });
        }}
      >
        <MoreHorizontal size={16} />
      </button>
      {place && (
        <div ref={menu} className="ui-menu ribbon-overflow" style={{ position: "fixed", ...place, zIndex: 100 }} onClick={() => setPlace(null)}>
          {moved.flatMap((name) =>
            (groups.find(([g]) => g === name)?.[1] ?? [])
              .filter((c) => c.shown)
              .map((cell) => (
                <button key={`${name}:${cell.label}`} type="button" className="ribbon-overflow-row" title={cell.title} disabled={cell.disabled} onClick={cell.onClick}>
                  {cell.icon}
                  <span>{cell.label}</span>
                </button>
              )),
          )}
        </div>
      )}
    </>
  );
}

/** The ribbon above the editor in the Write view. */
export function Header({ focusMode }: { focusMode: boolean }) {
  const e = useEditorStore(
    useShallow((s) => ({
      activeChapterId: s.activeChapterId, activeSectionId: s.activeSectionId, chapterInspectorOpen: s.chapterInspectorOpen, cycleFocusHighlight: s.cycleFocusHighlight, focusHighlight: s.focusHighlight, focusMode: s.focusMode, goalsPanelOpen: s.goalsPanelOpen, hiddenToolbarButtons: s.hiddenToolbarButtons, metaInspectorOpen: s.metaInspectorOpen, narrationOpen: s.narrationOpen, previewOpen: s.previewOpen, proofreadOpen: s.proofreadOpen, rewritePanelOpen: s.rewritePanelOpen, ribbonCollapsed: s.ribbonCollapsed, snapshotPanelOpen: s.snapshotPanelOpen, toggleChapterInspector: s.toggleChapterInspector, toggleFocusMode: s.toggleFocusMode, toggleGoalsPanel: s.toggleGoalsPanel, toggleMetaInspector: s.toggleMetaInspector, toggleNarration: s.toggleNarration, togglePreview: s.togglePreview, toggleProofread: s.toggleProofread, toggleRewritePanel: s.toggleRewritePanel, toggleRibbon: s.toggleRibbon, toggleSnapshotPanel: s.toggleSnapshotPanel, toggleTypewriterScrolling: s.toggleTypewriterScrolling, typewriterScrolling: s.typewriterScrolling,
      getSectionById: s.getSectionById,
      hasSection: s.activeSectionId ? !!s.getSectionById(s.activeSectionId) : false,
    })),
  );
  const container = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const phase = useRibbonPhase(bar, container, e.ribbonCollapsed);
  const find = useFindReplaceStore();
  const split = useSplitPaneStore();
  const analyze = useChapterAnalyzeButton(e.activeChapterId);
  const history = useEditorHistory(useMountedEditor());
  const chapter = !!e.activeChapterId;
  if (!chapter && !e.hasSection) return null;
  void focusMode;
  if (e.ribbonCollapsed)
    return (
      <div className="ribbon-collapsed">
        <button type="button" title={`Show toolbar (${keyLabel("toggleRibbon")})`} onClick={e.toggleRibbon}><ChevronDown size={14} /></button>
      </div>
    );
  const visible = (id: string) => !e.hiddenToolbarButtons.includes(id);
  // One up chevron at each end of the bar, shown while the pointer is over it.
  const collapse = (end: "start" | "end") => (
    <button type="button" className={`ribbon-collapse ribbon-collapse-${end}`} title={`Collapse toolbar (${keyLabel("toggleRibbon")})`} onClick={e.toggleRibbon}><ChevronUp size={14} /></button>
  );
  const highlightLabel = e.focusHighlight === "off" ? "Highlight" : e.focusHighlight === "paragraph" ? "Paragraph" : "Sentence";
  const groups: [string, Cell[]][] = [
    ["INSPECT", [
      { label: "Details", icon: <Info size={20} />, title: e.metaInspectorOpen ? `Hide Details (${keyLabel("toggleDetails")})` : `Show Details (${keyLabel("toggleDetails")})`, active: e.metaInspectorOpen, onClick: e.toggleMetaInspector, shown: chapter },
      { label: "Insights", icon: <Sparkles size={20} />, title: e.chapterInspectorOpen ? "Close Chapter Insights" : "Chapter Insights", active: e.chapterInspectorOpen, onClick: e.toggleChapterInspector, shown: chapter },
    ]],
    ["AI", [
      { label: "Proofread", icon: <SpellCheck size={20} />, title: e.proofreadOpen ? "Proofread: On" : "Proofread: Off", active: e.proofreadOpen, onClick: e.toggleProofread, shown: chapter },
      { label: "Rewrite", icon: <Wand2 size={20} />, title: e.rewritePanelOpen ? `Rewrite: On (${keyLabel("toggleRewrite")})` : `Rewrite: Off (${keyLabel("toggleRewrite")})`, active: e.rewritePanelOpen, onClick: e.toggleRewritePanel, shown: chapter },
      { label: "Listen", icon: <Volume2 size={20} />, title: e.narrationOpen ? "Narration: On" : "Narration: Off", active: e.narrationOpen, onClick: e.toggleNarration, shown: chapter },
      { label: analyze.label, icon: analyze.active ? <Loader2 size={20} className="spin" /> : <AIAnalyzeIcon size={20} />, title: analyze.title, active: analyze.active, disabled: analyze.disabled, onClick: analyze.onClick, shown: chapter },
    ]],
    ["EDIT", [
      { label: "Undo", icon: <Undo2 size={20} />, title: `Undo (${shortcutLabel("Mod+Z")})`, disabled: !history.canUndo, onClick: history.undo, shown: true },
      { label: "Redo", icon: <Redo2 size={20} />, title: `Redo (${shortcutLabel("Mod+Shift+Z")})`, disabled: !history.canRedo, onClick: history.redo, shown: true },
      { label: "Find", icon: <Search size={20} />, title: find.isOpen ? `Close Find (${keyLabel("find")})` : `Find & Replace (${keyLabel("find")})`, active: find.isOpen, onClick: () => (find.isOpen ? find.close() : find.open(false)), shown: true },
    ]],
    ["TOOLS", [
      { id: "snapshot", label: "Snapshot", icon: <Camera size={20} />, title: e.snapshotPanelOpen ? `Close Snapshots (${keyLabel("toggleSnapshots")})` : `Scene Snapshots (${keyLabel("toggleSnapshots")})`, active: e.snapshotPanelOpen, onClick: e.toggleSnapshotPanel, shown: chapter && visible("snapshot") },
      { id: "split", label: "Split", icon: <Columns2 size={20} />, title: split.isOpen ? `Close Reference Pane (${keyLabel("toggleSplitPane")})` : `Split Editor (${keyLabel("toggleSplitPane")})`, active: split.isOpen, onClick: split.toggleSplitPane, shown: chapter && visible("split") },
      { id: "goals", label: "Goals", icon: <Target size={20} />, title: e.goalsPanelOpen ? `Close Goals (${keyLabel("toggleGoals")})` : `Writing Goals (${keyLabel("toggleGoals")})`, active: e.goalsPanelOpen, onClick: e.toggleGoalsPanel, shown: chapter && visible("goals") },
    ]],
    ["VIEW", [
      { id: "typewriter", label: "Typewriter", icon: <Type size={20} />, title: e.typewriterScrolling ? "Disable typewriter scrolling" : "Enable typewriter scrolling", active: e.typewriterScrolling, onClick: e.toggleTypewriterScrolling, shown: visible("typewriter") },
      { id: "highlight", label: highlightLabel, icon: <Highlighter size={20} />, title: `Focus highlight: ${e.focusHighlight} (click to cycle)`, active: e.focusHighlight !== "off", onClick: e.cycleFocusHighlight, shown: chapter && visible("highlight") },
      { label: "Preview", icon: e.previewOpen ? <Eye size={20} /> : <EyeOff size={20} />, title: e.previewOpen ? `Hide Preview (${keyLabel("togglePreview")})` : `Show Preview (${keyLabel("togglePreview")})`, active: e.previewOpen, onClick: e.togglePreview, shown: true },
      { id: "focus", label: "Focus", icon: <Focus size={20} />, title: e.focusMode ? "Exit Focus Mode (Esc)" : "Focus Mode", active: e.focusMode, onClick: e.toggleFocusMode, shown: visible("focus") },
    ]],
  ];
  return (
    <div ref={container} className="ribbon-container">
    <div ref={bar} className="ribbon" data-phase={phase}>
      {collapse("start")}
      {groups.map(([name, cells]) => {
        const shown = cells.filter((c) => c.shown);
        if (shown.length === 0) return null;
        return (
          <div key={name} className="ribbon-group" data-group={name}>
            <div className="ribbon-group-header">{name}</div>
            <div className="ribbon-cells">{shown.map((cell) => <RibbonButton key={cell.label} cell={cell} />)}</div>
          </div>
        );
      })}
      <OverflowMenu phase={phase} groups={groups} />
      {collapse("end")}
    </div>
    </div>
  );
}
