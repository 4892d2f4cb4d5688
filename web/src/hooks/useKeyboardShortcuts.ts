import { useEffect } from "react";
import { useEditorStore } from "../stores/editorStore";
import { useRewriteStore } from "../stores/rewriteStore";
import { useFindReplaceStore } from "../stores/findReplaceStore";
import { useSplitPaneStore } from "../stores/splitPaneStore";
import { useNavigationStore } from "../stores/navigationStore";
import { usePersistenceStore } from "../stores/persistenceStore";
import { pressed, type KeyAction } from "../utils/keymap";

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
  const editor = useEditorStore.getState();
  const find = useFindReplaceStore.getState();
  const k = e.key;
  const is = (action: KeyAction) => pressed(e, action);
  const split = useSplitPaneStore.getState();
  const persistence = usePersistenceStore.getState();
  const nav = useNavigationStore.getState();
  // Each row: whether it matches, then its action; "stop" ends the handling.
  const rows: [boolean, () => void, boolean?][] = [
    [is("toggleSidebar"), () => editor.toggleSidebar()],
    [is("toggleRibbon"), () => editor.toggleRibbon(), true],
    [is("find"), () => find.open(false), true],
    [is("findAndReplace"), () => find.open(true), true],
    [is("findInProject"), () => { find.open(false); useFindReplaceStore.getState().setScope("all"); }, true],
    [is("togglePreview"), () => editor.togglePreview()],
    [is("toggleSnapshots"), () => editor.toggleSnapshotPanel()],
    [is("toggleSplitPane"), () => split.toggleSplitPane()],
    [is("toggleSplitOrientation") && split.isOpen, () => split.toggleOrientation()],
    [is("toggleDetails"), () => editor.toggleMetaInspector()],
    [is("toggleGoals"), () => editor.toggleGoalsPanel()],
    [is("toggleRewrite"), () => editor.toggleRewritePanel()],
    [is("lineEdit") && !!editor.activeSceneId, () => useRewriteStore.getState().requestLineEdit(editor.activeSceneId!)],
    [is("sendFeedback"), () => cb.onSendFeedback()],
    [is("nextScene"), () => navigateScene("next")],
    [is("previousScene"), () => navigateScene("previous")],
    [is("goBack") && nav.backStack.length > 0, () => nav.goBack()],
    [is("goForward") && nav.forwardStack.length > 0, () => nav.goForward()],
    [is("newProject") && persistence.isAvailable, () => cb.onNewProject()],
    [is("openProject") && persistence.isAvailable, () => void persistence.openProject()],
    [is("restoreFromArchive") && persistence.isAvailable, () => void persistence.openProjectFromArchive()],
    [is("duplicateProject"), () => void persistence.duplicateProject()],
    [is("importManuscript") && persistence.isAvailable, () => cb.onImport()],
    [is("save") && !!persistence.projectHandle, () => void persistence.save("all").catch(() => {})],
    [is("settings"), () => cb.onOpenSettings()],
    // Outside text fields, Mod+Z takes back the last replace-all (the editor and the find fields undo by themselves).
    [is("undoReplaceAll") && find.canUndoReplace && !inTextField(e.target), () => find.undoLastReplace(), true],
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
