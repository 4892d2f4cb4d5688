import { create } from "zustand";
import { destroyWindow } from "../platform";
import { useEditorStore } from "./editorStore";
import { useCharacterStore, useLocationStore, useOtherDirtyStore } from "./frameStubs";
import { usePersistenceStore } from "./persistenceStore";

interface CloseConfirmState {
  isOpen: boolean;
  windowLabel: string | null;
  show(windowLabel: string): void;
  hide(): void;
  confirm(): Promise<void>;
}

export const useCloseConfirmStore = create<CloseConfirmState>()((set, get) => ({
  isOpen: false,
  windowLabel: null,
  show: (windowLabel) => set({ isOpen: true, windowLabel }),
  hide: () => set({ isOpen: false, windowLabel: null }),
  async confirm() {
    if (usePersistenceStore.getState().projectHandle) {
      try {
        await usePersistenceStore.getState().saveProject();
      } catch (error) {
        console.error("Failed to save before close:", error);
      }
    }
    const label = get().windowLabel ?? "main";
    set({ isOpen: false, windowLabel: null });
    await destroyWindow(label).catch(() => {});
  },
}));

/** Whether any store holds changes that are not on disk. */
export function hasUnsavedChanges(): boolean {
  return (
    useEditorStore.getState().isDirty ||
    useCharacterStore.getState().isDirty ||
    useLocationStore.getState().isDirty ||
    useOtherDirtyStore.getState().dirtyKinds.size > 0
  );
}

/** The decision for a close request: ask when a project is open with unsaved changes. */
export function handleCloseRequest(windowLabel = "main"): void {
  if (usePersistenceStore.getState().projectHandle && hasUnsavedChanges()) {
    useCloseConfirmStore.getState().show(windowLabel);
  } else {
    destroyWindow(windowLabel).catch(() => {});
  }
}
