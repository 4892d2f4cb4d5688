// The project store's state as the frame reads it. Disk I/O of projects (open, create,
// save, import, archives) comes with the project store; until then every action tells the
// user so and reports that nothing happened.
import { create } from "zustand";
import { isInShell } from "../platform";
import { reportNotAvailable } from "./notAvailable";

interface PersistenceState {
  projectHandle: string | null;
  isAvailable: boolean;
  importResult: unknown | null;
  isCreatingProject: boolean;
  isOpeningProject: boolean;
  isSaving: boolean;
  saveError: string | null;
  loadError: string | null;
  openProject(): Promise<boolean>;
  openProjectFromArchive(): Promise<boolean>;
  duplicateProject(): Promise<boolean>;
  saveProject(): Promise<void>;
  closeProject(): Promise<void>;
  createProject(title?: string, folder?: string, labels?: unknown): Promise<boolean>;
  importFiles(mode: "files" | "folder"): Promise<void>;
  clearImportResult(): void;
}

export const usePersistenceStore = create<PersistenceState>()((set, get) => ({
  projectHandle: null,
  isAvailable: isInShell(),
  importResult: null,
  isCreatingProject: false,
  isOpeningProject: false,
  isSaving: false,
  saveError: null,
  loadError: null,
  async openProject() {
    reportNotAvailable("Opening projects");
    return false;
  },
  async openProjectFromArchive() {
    reportNotAvailable("Restoring archives");
    return false;
  },
  async duplicateProject() {
    if (!get().projectHandle) return false;
    reportNotAvailable("Duplicating projects");
    return false;
  },
  async saveProject() {
    if (!get().projectHandle) return;
    const message = "Saving projects is not available yet.";
    set({ saveError: message });
    throw new Error(message);
  },
  async closeProject() {
    set({ projectHandle: null });
  },
  async createProject() {
    reportNotAvailable("Creating projects");
    return false;
  },
  async importFiles() {
    reportNotAvailable("Importing manuscripts");
  },
  clearImportResult: () => set({ importResult: null }),
}));

/** The sample project is built by the import pipeline of a later issue. */
export async function loadSampleProject(): Promise<boolean> {
  reportNotAvailable("The sample project");
  return false;
}
