// The project's and the global ornaments for the user interface, with the actions the picker and
// the panels call. The project store hands over the stored list when a project opens
// (`loadProjectOrnaments`), writes `customOrnaments` into "project.json" while
// `customOrnamentsDirty` is set and then calls `markCustomOrnamentsClean` with the revision it wrote
// (see stores/projectHooks/registerDesignStores).
import { create } from "zustand";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import * as platform from "../platform";
import { fileSystem } from "../services/project/fileSystem";
import { type GlobalOrnamentLibrary, globalOrnamentLibrary } from "../services/ornaments/globalOrnaments";
import { PROJECT_ORNAMENT_DIR, fileExtension, isSafeProjectOrnamentPath, ornamentFileName } from "../services/ornaments/ornamentPaths";
import { imageOrnamentRecord, normalizeStoredOrnaments, randomOrnamentId } from "../services/ornaments/projectOrnaments";
import { usePersistenceStore } from "./persistenceStore";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export interface OrnamentStoreDeps {
  projectPath(): string | null;
  readAbsolute(path: string): Promise<Uint8Array>;
  ensureDirectory(projectPath: string, relative: string): Promise<void>;
  writeBinary(projectPath: string, relative: string, data: Uint8Array): Promise<void>;
  deleteFile(projectPath: string, relative: string): Promise<void>;
  library: GlobalOrnamentLibrary;
  randomId(): string;
}

export interface OrnamentState {
  customOrnaments: OrnamentDefinition[];
  customOrnamentsDirty: boolean;
  /** Counts changes of `customOrnaments`, so a save clears the mark only for what it wrote. */
  customOrnamentsRevision: number;
  globalOrnaments: OrnamentDefinition[];
  /** Takes the stored `settings.customOrnaments` of an opened project. */
  loadProjectOrnaments(stored: unknown): void;
  clearProjectOrnaments(): void;
  markCustomOrnamentsClean(revision?: number): void;
  importOrnamentImage(path: string, name?: string): Promise<string | null>;
  removeCustomOrnament(id: string): void;
  saveOrnamentToGlobalLibrary(id: string): Promise<OrnamentDefinition | null>;
  importFromGlobalLibrary(globalId: string): Promise<string | null>;
  removeGlobalOrnament(globalId: string): Promise<void>;
}

export function createOrnamentStore(deps: OrnamentStoreDeps, loadGlobal = true) {
  const store = create<OrnamentState>()((set, get) => {
    const changeList = (customOrnaments: OrnamentDefinition[]) =>
      set((s) => ({ customOrnaments, customOrnamentsDirty: true, customOrnamentsRevision: s.customOrnamentsRevision + 1 }));
    return {
      customOrnaments: [],
      customOrnamentsDirty: false,
      customOrnamentsRevision: 0,
      globalOrnaments: [],

      loadProjectOrnaments(stored) {
        set({ customOrnaments: normalizeStoredOrnaments(stored), customOrnamentsDirty: false });
      },
      clearProjectOrnaments() {
        set({ customOrnaments: [], customOrnamentsDirty: false });
      },
      markCustomOrnamentsClean(revision) {
        if (revision === undefined || revision === get().customOrnamentsRevision) set({ customOrnamentsDirty: false });
      },

      async importOrnamentImage(path, name) {
        const projectPath = deps.projectPath();
        if (!projectPath) return null;
        try {
          const fileName = path.slice(path.lastIndexOf("/") + 1);
          const extension = fileExtension(fileName);
          const id = `img-${deps.randomId()}`;
          const target = ornamentFileName(id, extension);
          if (!target) throw new Error(`Unusable image file name: ${fileName}`);
          try {
            await deps.ensureDirectory(projectPath, PROJECT_ORNAMENT_DIR);
          } catch {
            // An existing folder is fine; a real failure shows on the write.
          }
          const data = await deps.readAbsolute(path);
          await deps.writeBinary(projectPath, `${PROJECT_ORNAMENT_DIR}/${target}`, data);
          const dot = fileName.lastIndexOf(".");
          const record = imageOrnamentRecord(id, name || (dot > 0 ? fileName.slice(0, dot) : fileName), extension);
          changeList([...get().customOrnaments, record]);
          return id;
        } catch (error) {
          console.error("Ornament import failed:", error);
          return null;
        }
      },

      removeCustomOrnament(id) {
        const ornament = get().customOrnaments.find((o) => o.id === id);
        changeList(get().customOrnaments.filter((o) => o.id !== id));
        const projectPath = deps.projectPath();
        if (ornament?.type !== "image" || !projectPath || !ornament.value) return;
        if (!isSafeProjectOrnamentPath(ornament.value)) {
          console.warn("Failed to delete ornament image file:", `path outside the project's ornament folder: ${ornament.value}`);
          return;
        }
        deps.deleteFile(projectPath, ornament.value).catch((error: unknown) => {
          console.warn("Failed to delete ornament image file:", error);
        });
      },

      async saveOrnamentToGlobalLibrary(id) {
        const ornament = get().customOrnaments.find((o) => o.id === id);
        if (!ornament) return null;
        try {
          const entry = await deps.library.saveOrnamentToGlobal(ornament, deps.projectPath());
          set((s) => ({ globalOrnaments: [...s.globalOrnaments.filter((o) => o.id !== entry.id), entry] }));
          return entry;
        } catch (error) {
          console.error("Failed to save ornament to global library:", error);
          return null;
        }
      },

      async importFromGlobalLibrary(globalId) {
        const entry = get().globalOrnaments.find((o) => o.id === globalId);
        const projectPath = deps.projectPath();
        if (!entry || !projectPath) return null;
        try {
          const copy = await deps.library.importOrnamentFromGlobal(entry, projectPath);
          if (!get().customOrnaments.some((o) => o.id === copy.id)) changeList([...get().customOrnaments, copy]);
          return copy.id;
        } catch (error) {
          console.error("Failed to import ornament from global library:", error);
          return null;
        }
      },

      async removeGlobalOrnament(globalId) {
        try {
          await deps.library.removeGlobalOrnament(globalId);
          set((s) => ({ globalOrnaments: s.globalOrnaments.filter((o) => o.id !== globalId) }));
        } catch (error) {
          console.error("Failed to remove global ornament:", error);
        }
      },
    };
  });
  // The global library is read once, when the store is made.
  if (loadGlobal)
    void deps.library.initializeGlobalOrnaments().then((list) => {
    if (list.length > 0) store.setState({ globalOrnaments: list });
  });
  return store;
}

export const useOrnamentStore = createOrnamentStore({
  projectPath: () => usePersistenceStore.getState().projectHandle,
  readAbsolute: (path) => platform.readFile(path),
  ensureDirectory: (projectPath, relative) => fileSystem.ensureDirectory(projectPath, relative),
  writeBinary: (projectPath, relative, data) => fileSystem.writeBinaryFile(projectPath, relative, data),
  deleteFile: (projectPath, relative) => fileSystem.deleteFile(projectPath, relative),
  library: globalOrnamentLibrary,
  randomId: () => randomOrnamentId(8),
}, platform.isInShell());

registerUnsavedSource(
  "ornaments",
  storeSource(useOrnamentStore, (s) => (s.customOrnamentsDirty ? "edits" : null), (s) => String(s.customOrnamentsDirty)),
);
