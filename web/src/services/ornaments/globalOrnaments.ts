// The author's global ornament library: records under "globalOrnaments" in the settings store,
// image copies in the folder "ornaments" of the application-data folder.
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import * as platform from "../../platform";
import { fileSystem } from "../project/fileSystem";
import { settingsStore } from "../settingsStore";
import {
  GLOBAL_ORNAMENT_DIR,
  PROJECT_ORNAMENT_DIR,
  fileExtension,
  isSafeGlobalOrnamentPath,
  isSafeProjectOrnamentPath,
  ornamentFileName,
} from "./ornamentPaths";

export const GLOBAL_ORNAMENTS_KEY = "globalOrnaments";
const GLOBAL_PREFIX = "global-";

/** What the library needs of the machine; tests pass fakes. */
export interface GlobalOrnamentDeps {
  readLibrary(): Promise<unknown>;
  /** Sets the key to the whole list, then saves the store file. */
  writeLibrary(list: OrnamentDefinition[]): Promise<void>;
  appDataDir(): Promise<string>;
  exists(path: string): Promise<boolean>;
  mkdir(path: string): Promise<void>;
  readFile(path: string): Promise<Uint8Array>;
  writeFileAtomic(path: string, data: Uint8Array): Promise<void>;
  remove(path: string): Promise<void>;
}

const unique = (tags: string[]) => [...new Set(tags)];

function withoutCategory(ornament: OrnamentDefinition): OrnamentDefinition {
  const { category: _legacy, ...rest } = ornament;
  return { ...rest, tags: [...(rest.tags ?? [])] };
}

export const toGlobalId = (id: string) => (id.startsWith(GLOBAL_PREFIX) ? id : `${GLOBAL_PREFIX}${id}`);
export const toProjectId = (globalId: string) =>
  globalId.startsWith(GLOBAL_PREFIX) ? globalId.slice(GLOBAL_PREFIX.length) : globalId;

/** The global ornaments a picker offers: those not yet copied into the project. */
export function globalOrnamentsNotInProject(
  globalOrnaments: readonly OrnamentDefinition[],
  projectOrnaments: readonly OrnamentDefinition[],
): OrnamentDefinition[] {
  const ids = new Set(projectOrnaments.map((o) => o.id));
  return globalOrnaments.filter((o) => !ids.has(toProjectId(o.id)));
}

const isRecord = (value: unknown): value is OrnamentDefinition =>
  typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as { id?: unknown }).id === "string";

export function createGlobalOrnamentLibrary(deps: GlobalOrnamentDeps) {
  let cache: OrnamentDefinition[] = [];

  async function globalDir(): Promise<string> {
    return `${(await deps.appDataDir()).replace(/[\\/]+$/, "")}/${GLOBAL_ORNAMENT_DIR}`;
  }

  async function write(): Promise<void> {
    try {
      await deps.writeLibrary(cache);
    } catch (error) {
      console.error("Failed to save global ornaments:", error);
    }
  }

  async function loadGlobalOrnaments(): Promise<OrnamentDefinition[]> {
    try {
      const stored = await deps.readLibrary();
      cache = Array.isArray(stored) ? stored.filter(isRecord) : [];
      return [...cache];
    } catch (error) {
      console.error("Failed to load global ornaments:", error);
      return [];
    }
  }

  /** Adds a project ornament (and a copy of its image) to the library; returns the global entry. */
  async function saveOrnamentToGlobal(ornament: OrnamentDefinition, projectPath: string | null): Promise<OrnamentDefinition> {
    const id = toGlobalId(ornament.id);
    const entry: OrnamentDefinition = { ...withoutCategory(ornament), id };
    entry.tags = unique([...entry.tags, "global"]);
    if (ornament.type === "image" && ornament.value && projectPath) {
      if (!isSafeProjectOrnamentPath(ornament.value)) throw new Error(`Ornament path outside the project: ${ornament.value}`);
      const fileName = ornamentFileName(id, fileExtension(ornament.value));
      if (!fileName) throw new Error(`Unusable ornament id: ${id}`);
      const dir = await globalDir();
      let present = false;
      try {
        present = await deps.exists(dir);
      } catch {
        present = false;
      }
      if (!present) await deps.mkdir(dir);
      const data = await deps.readFile(`${projectPath}/${ornament.value}`);
      const target = `${dir}/${fileName}`;
      await deps.writeFileAtomic(target, data);
      entry.globalPath = target;
      entry.value = fileName;
    }
    cache = [...cache.filter((o) => o.id !== id), entry];
    await write();
    return entry;
  }

  /** A project entry made from a global one, its image copied into the project; adds it nowhere. */
  async function importOrnamentFromGlobal(globalEntry: OrnamentDefinition, projectPath: string): Promise<OrnamentDefinition> {
    const id = toProjectId(globalEntry.id);
    const entry: OrnamentDefinition = { ...withoutCategory(globalEntry), id };
    entry.tags = unique([...entry.tags.filter((tag) => tag !== "global"), "custom"]);
    if (globalEntry.type === "image" && globalEntry.globalPath) {
      if (!isSafeGlobalOrnamentPath(globalEntry.globalPath, await globalDir()))
        throw new Error(`Global ornament path outside the library folder: ${globalEntry.globalPath}`);
      const fileName = ornamentFileName(id, fileExtension(globalEntry.globalPath));
      if (!fileName) throw new Error(`Unusable ornament id: ${id}`);
      const relative = `${PROJECT_ORNAMENT_DIR}/${fileName}`;
      try {
        await deps.mkdir(`${projectPath}/${PROJECT_ORNAMENT_DIR}`);
      } catch {
        // An existing folder is fine; a real failure shows on the write.
      }
      const data = await deps.readFile(globalEntry.globalPath);
      await deps.writeFileAtomic(`${projectPath}/${relative}`, data);
      entry.value = relative;
      delete entry.globalPath;
    }
    return entry;
  }

  /** Removes an entry and its image file. */
  async function removeGlobalOrnament(globalId: string): Promise<void> {
    const entry = cache.find((o) => o.id === globalId);
    if (entry?.type === "image" && entry.globalPath) {
      if (isSafeGlobalOrnamentPath(entry.globalPath, await globalDir())) {
        try {
          await deps.remove(entry.globalPath);
        } catch (error) {
          console.warn("Failed to delete global ornament image:", error);
        }
      } else console.warn("Failed to delete global ornament image:", `path outside the library folder: ${entry.globalPath}`);
    }
    cache = cache.filter((o) => o.id !== globalId);
    await write();
  }

  return {
    loadGlobalOrnaments,
    async initializeGlobalOrnaments(): Promise<OrnamentDefinition[]> {
      return (await loadGlobalOrnaments()) ?? [];
    },
    saveOrnamentToGlobal,
    importOrnamentFromGlobal,
    removeGlobalOrnament,
    /** The library as held in memory. */
    current: () => [...cache],
  };
}

export type GlobalOrnamentLibrary = ReturnType<typeof createGlobalOrnamentLibrary>;

/** The library over the shell: settings store, application-data folder, file-system plug-in. */
export const globalOrnamentLibrary: GlobalOrnamentLibrary = createGlobalOrnamentLibrary({
  readLibrary: async () => (await settingsStore()).get(GLOBAL_ORNAMENTS_KEY),
  async writeLibrary(list) {
    const store = await settingsStore();
    await store.set(GLOBAL_ORNAMENTS_KEY, list);
    await store.save();
  },
  appDataDir: () => platform.resolveDirectory("appData"),
  exists: (path) => platform.exists(path),
  mkdir: (path) => platform.mkdir(path, { recursive: true }),
  readFile: (path) => platform.readFile(path),
  writeFileAtomic: (path, data) => fileSystem.writeAbsoluteBinary(path, data),
  remove: (path) => platform.remove(path),
});

export const { loadGlobalOrnaments, initializeGlobalOrnaments, saveOrnamentToGlobal, importOrnamentFromGlobal, removeGlobalOrnament } =
  globalOrnamentLibrary;
