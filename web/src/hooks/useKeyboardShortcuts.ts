import { useEffect } from "react";
import { useEditorStore } from "../stores/editorStore";
import { useRewriteStore } from "../stores/rewriteStore";
import { useFindReplaceStore } from "../stores/findReplaceStore";
import { useSplitPaneStore } from "../stores/splitPaneStore";
import { useNavigationStore } from "../stores/navigationStore";
import { usePersistenceStore } from "../stores/persistenceStore";

export interface ShortcutCallbacks {
  onNewProject: () => void;
  onImport: () => void;
  onOpenSettings: () => void;
  onSendFeedback: () => void;
}

/** Moves to the next or previous scene in book order. */
export function navigateScene(direction: "next" | "previous"): void {
  const editor = useEditorStore.getState();
  const order = editor.getGlobalSceneOrder();
  const index = order.findIndex((s) => s.id === editor.activeSceneId);
  if (index < 0) return;
  const target = order[index + (direction === "next" ? 1 : -1)];
  if (!target) return;
  if (target.chapterId !== editor.activeChapterId) editor.setActiveChapter(target.chapterId);
  useEditorStore.getState().setActiveScene(target.id);
}

const inTextField = (target: EventTarget | null) =>
  target instanceof HTMLElement && !!target.closest("input, textarea, [contenteditable='true']");

export function handleShortcut(e: KeyboardEvent, cb: ShortcutCallbacks): void {
  const mod = e.ctrlKey || e.metaKey;
  const editor = useEditorStore.getState();
  const find = useFindReplaceStore.getState();
  const persistence = usePersistenceStore.getState();
  const nav = useNavigationStore.getState();
  const k = e.key;
  const shift = e.shiftKey;
  // Each row: whether it matches, then its action; "stop" ends the handling.
  const rows: [boolean, () => void, boolean?][] = [
    [mod && k === "\\", () => editor.toggleSidebar()],
    [mod && shift && k === "t", () => editor.toggleRibbon(), true],
    [mod && !shift && k === "f", () => find.open(false), true],
    [mod && k === "h", () => find.open(true), true],
    [mod && shift && k === "f", () => { find.open(false); useFindReplaceStore.getState().setScope("all"); }, true],
    [mod && shift && k === "p", () => editor.togglePreview()],
    [mod && shift && (k === "s" || k === "S"), () => editor.toggleSnapshotPanel()],
    [mod && !shift && k === "\\", () => useSplitPaneStore.getState().toggleSplitPane()],
    [mod && shift && (k === "\\" || k === "|") && useSplitPaneStore.getState().isOpen, () => useSplitPaneStore.getState().toggleOrientation()],
    [mod && shift && k === "m", () => editor.toggleMetaInspector()],
    [mod && shift && (k === "g" || k === "G"), () => editor.toggleGoalsPanel()],
    [mod && shift && k === "r", () => editor.toggleRewritePanel()],
    [mod && shift && k === "e" && !!editor.activeSceneId, () => useRewriteStore.getState().requestLineEdit(editor.activeSceneId!)],
    [mod && shift && k === ">", () => cb.onSendFeedback()],
    [mod && !shift && k === "[" && nav.backStack.length > 0, () => nav.goBack()],
    [mod && !shift && k === "]" && nav.forwardStack.length > 0, () => nav.goForward()],
    [mod && shift && k === "]", () => navigateScene("next")],
    [mod && shift && k === "[", () => navigateScene("previous")],
    [mod && k === "n" && persistence.isAvailable, () => cb.onNewProject()],
    [mod && !shift && k === "o" && persistence.isAvailable, () => void persistence.openProject()],
    [mod && shift && k === "o" && persistence.isAvailable, () => void persistence.openProjectFromArchive()],
    [mod && k === "d", () => void persistence.duplicateProject()],
    // Mod+I is the editor's italic; the import's key has Shift.
    [mod && shift && (k === "i" || k === "I") && persistence.isAvailable, () => cb.onImport()],
    [mod && !shift && k === "s" && !!persistence.projectHandle, () => void persistence.save("all").catch(() => {})],
    [mod && k === ",", () => cb.onOpenSettings()],
    // Outside text fields, Mod+Z takes back the last replace-all (the editor and the find fields undo by themselves).
    [mod && !shift && k.toLowerCase() === "z" && find.canUndoReplace && !inTextField(e.target), () => find.undoLastReplace(), true],
  ];
  for (const [matches, action, stop] of rows) {
    if (!matches) continue;
    e.preventDefault();
    action();
    if (stop) return;
  }
  if (k === "Escape") {
    if (useFindReplaceStore.getState().isOpen) useFindReplaceStore.getState().close();
    else if (useEditorStore.getState().focusMode) useEditorStore.getState().toggleFocusMode();
  }
}

export function useKeyboardShortcuts(cb: ShortcutCallbacks): void {
  useEffect(() => {
    const listener = (e: KeyboardEvent) => handleShortcut(e, cb);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [cb]);
}
