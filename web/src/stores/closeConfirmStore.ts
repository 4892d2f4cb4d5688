// The close guard: a close request of the window first takes in what the editor's buffers
// still hold, then asks when unsaved edits exist; "Quit" saves everything before closing.
import { create } from "zustand";
import { flushPendingEdits } from "../hooks/flushRegistry";
import { hasUnsavedEdits } from "../hooks/useAutosave";
import { destroyWindow } from "../platform";
import { usePersistenceStore } from "./persistenceStore";
import { useSnapshotStore } from "./snapshotStore";

interface CloseConfirmState {
  isOpen: boolean;
  /** The window whose close was requested. */
  appWindow: string | null;
  /** The same window under its older name, still set by some tests. */
  show(appWindow: string): void;
  hide(): void;
  confirm(): Promise<void>;
}

let confirming = false;

/** The full save before the window goes; a failure is logged and does not stop the closing. */
async function saveEverything(): Promise<void> {
  const handle = usePersistenceStore.getState().projectHandle;
  if (!handle) return;
  try {
    await usePersistenceStore.getState().saveProject();
  } catch (error) {
    console.error("Failed to save before close:", error);
  }
  try {
    if (useSnapshotStore.getState().hasUnsavedSnapshots()) await useSnapshotStore.getState().saveDirtySnapshots(handle);
  } catch (error) {
    console.error("Failed to save before close:", error);
  }
}

export const useCloseConfirmStore = create<CloseConfirmState>()((set, get) => ({
  isOpen: false,
  appWindow: null,
  show: (appWindow) => set({ isOpen: true, appWindow }),
  hide: () => set({ isOpen: false, appWindow: null }),
  async confirm() {
    if (confirming) return;
    confirming = true;
    try {
      await flushPendingEdits();
      await saveEverything();
      const label = get().appWindow ?? "main";
      await destroyWindow(label).catch(() => {});
      set({ isOpen: false, appWindow: null });
    } finally {
      confirming = false;
    }
  },
}));

/** Whether any store holds edits that are not on disk (navigation state alone does not count). */
export function hasUnsavedChanges(): boolean {
  return hasUnsavedEdits();
}

/**
 * The decision for a close request (the native side has already held the window open):
 * the editor's buffers are flushed first, then the dialog is shown for a project with
 * unsaved edits; otherwise the window is destroyed at once.
 */
export async function handleCloseRequest(windowLabel = "main"): Promise<void> {
  if (useCloseConfirmStore.getState().isOpen) return;
  // Synchronous flushes keep the decision synchronous too.
  const flushing = flushPendingEdits();
  if (flushing) await flushing;
  if (usePersistenceStore.getState().projectHandle && hasUnsavedChanges()) {
    useCloseConfirmStore.getState().show(windowLabel);
  } else {
    await destroyWindow(windowLabel).catch(() => {});
  }
}
