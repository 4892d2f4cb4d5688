// The close guard: a close request of the window first takes in what the editor's buffers
// still hold, then asks when unsaved edits exist; "Save and Quit" saves everything before
// closing, and a save that fails keeps the window open and asks again.
import { create } from "zustand";
import { destroyWindow } from "../platform";
import { errorMessage } from "../platform/errors";
import { usePersistenceStore } from "./persistenceStore";
import { flushPendingEdits, hasUnsavedEdits } from "./unsavedWork";

/** The close guard's question: what its button does, said before it is pressed. */
export const QUIT_QUESTION = "You have unsaved changes. Proselane saves them, then quits.";

interface CloseConfirmState {
  isOpen: boolean;
  /** Why the save before quitting failed; its dialog is open while it is set. */
  failure: string | null;
  /** The window whose close was requested. */
  appWindow: string | null;
  /** The same window under its older name, still set by some tests. */
  show(appWindow: string): void;
  hide(): void;
  confirm(): Promise<void>;
  /** After a failed save: quits without the changes that could not be saved. */
  discard(): Promise<void>;
  /** After a failed save: keeps the window, the changes still unsaved. */
  keepOpen(): void;
}

let confirming = false;

/** The full save before the window goes; why it failed, or null. */
async function saveEverything(): Promise<string | null> {
  try {
    await usePersistenceStore.getState().save("all");
    // A save that failed on its way may say so without throwing.
    return usePersistenceStore.getState().saveError;
  } catch (error) {
    console.error("Failed to save before close:", error);
    return usePersistenceStore.getState().saveError ?? errorMessage(error);
  }
}

export const useCloseConfirmStore = create<CloseConfirmState>()((set, get) => ({
  isOpen: false,
  failure: null,
  appWindow: null,
  show: (appWindow) => set({ isOpen: true, appWindow }),
  hide: () => set({ isOpen: false, appWindow: null }),
  async confirm() {
    if (confirming) return;
    confirming = true;
    try {
      await flushPendingEdits();
      const failure = await saveEverything();
      if (failure !== null) {
        // The words are not on disk: the window stays until the author decides.
        set({ isOpen: false, failure });
        return;
      }
      const label = get().appWindow ?? "main";
      await destroyWindow(label).catch(() => {});
      set({ isOpen: false, appWindow: null });
    } finally {
      confirming = false;
    }
  },
  async discard() {
    const label = get().appWindow ?? "main";
    set({ failure: null, appWindow: null });
    await destroyWindow(label).catch(() => {});
  },
  keepOpen: () => set({ failure: null, appWindow: null }),
}));

/**
 * The decision for a close request (the native side has already held the window open):
 * the editor's buffers are flushed first, then the dialog is shown for a project with
 * unsaved edits; otherwise the window is destroyed at once.
 */
export async function handleCloseRequest(windowLabel = "main"): Promise<void> {
  if (useCloseConfirmStore.getState().isOpen || useCloseConfirmStore.getState().failure !== null) return;
  // Synchronous flushes keep the decision synchronous too.
  const flushing = flushPendingEdits();
  if (flushing) await flushing;
  if (usePersistenceStore.getState().projectHandle && hasUnsavedEdits()) {
    useCloseConfirmStore.getState().show(windowLabel);
  } else {
    await destroyWindow(windowLabel).catch(() => {});
  }
}

interface CloseProjectState {
  /** Why the project could not be saved before closing; the dialog is open while it is set. */
  failure: string | null;
  cancel(): void;
  /** Closes the project without saving. */
  discard(): Promise<void>;
}

export const useCloseProjectStore = create<CloseProjectState>()((set) => ({
  failure: null,
  cancel: () => set({ failure: null }),
  async discard() {
    set({ failure: null });
    await usePersistenceStore.getState().closeProject({ discard: true });
  },
}));

let closingProject = false;

/**
 * Close Project (menu, Ctrl+W, app bar): everything is saved, then the project closes; when the
 * save fails, the author is asked whether to discard the unsaved changes and close anyway.
 */
export async function requestCloseProject(): Promise<void> {
  const persistence = usePersistenceStore.getState();
  if (!persistence.projectHandle || closingProject || useCloseProjectStore.getState().failure) return;
  closingProject = true;
  try {
    try {
      await persistence.save("all");
    } catch (error) {
      console.error("Failed to save before closing the project:", error);
      useCloseProjectStore.setState({ failure: usePersistenceStore.getState().saveError ?? errorMessage(error) });
      return;
    }
    await usePersistenceStore.getState().closeProject();
  } finally {
    closingProject = false;
  }
}
