// What the project store is made of: its environment, the work other features hand it, its
// state, and what its load, save and lifecycle parts share about the open project's folder.
import type { BodyCodec, ChapterRecord, PartRecord, SceneRecord, SectionCategory, SectionRecord } from "./manuscript";
import type { ChapterEntry, SceneEntry, SectionEntry } from "./format";
import { UNASSIGNED_DIR } from "./format";
import type { FileSystem } from "./fileSystem";
import { type KeptManifestFields, type ManifestExtras, type UnreadEntries, noKeptManifestFields, noUnreadEntries } from "./manifest";
import type { ProjectDirectories } from "./projectDirectories";
import type { ManuscriptActions, ProjectState, ProjectStateStore } from "./projectState";
import type { RecordFiles, RecordStores } from "./recordFiles";
import type { SeriesActions, SeriesBook, SeriesStore } from "./series";
import type { StructuralLabels } from "../displayPreferences";

export const BODY = "content/body";
export const sectionFolder = (category: SectionCategory) => (category === "front" ? "content/frontMatter" : "content/backMatter");

export type SaveMode = "changes" | "all";
export type SaveOutcome = "done" | "failed";
/** The merged result of an import, as the import pipeline hands it over. */
export interface ImportResult {
  parts: PartRecord[];
  chapters: ChapterRecord[];
  scenes: (SceneRecord & { _locationName?: string | null })[];
  frontMatter: SectionRecord[];
  backMatter: SectionRecord[];
  author?: string | null;
  subtitle?: string | null;
  genre?: string | null;
  warnings: string[];
  suggestedTitle?: string | null;
  /** Pictures the manuscript refers to, for "assets/images"; the text names them by these paths. */
  pictures?: { path: string; bytes: Uint8Array }[];
}

export type ImportMode = "files" | "folder";

/** Project-relative reads for stores that keep their own files in the project folder. */
export interface ProjectFileReader {
  listFiles(folder: string): Promise<string[]>;
  readText(path: string): Promise<string>;
}

/**
 * A file another store keeps in the project folder. With `text` it is written atomically,
 * without it removed (a missing file counts as removed); `done` runs once that succeeded.
 */
export interface ProjectFileChange {
  path: string;
  text?: string;
  done?(): void;
}

/** Work of other features that the project store starts, stops or asks at the right moments. */
export interface ProjectHooks {
  /** Reads or parses the chosen manuscript files into one merged result. */
  importFiles?(paths: string[]): Promise<ImportResult>;
  /** Restores an archive chosen by the user; the restored folder, or null on cancel. */
  restoreArchive?(): Promise<string | null>;
  /** A scene left the manuscript: its own records elsewhere (snapshots) go too. */
  sceneDeleted?(sceneId: string, projectHandle: string | null): void | Promise<void>;
  /** A chapter was deleted: records that name it (plot-grid beats) go too. */
  chapterDeleted?(chapterId: string): void;
  /** Writes what the editor still buffers (text and caret) into the store. */
  flushCursor?(): void | Promise<void>;
  indexManuscript?(): Promise<void>;
  cancelIndexing?(): void | Promise<void>;
  resetIndex?(): void;
  checkCloudSyncOnOpen?(handle: string, projectId: string): void | Promise<void>;
  cancelCloudSyncCheck?(): void | Promise<void>;
  triggerCloudSync?(info: { projectHandle: string; projectId: string; projectTitle: string }): void;
  checkCloudSyncFolder?(handle: string): void;
  setSpellCheckEnabled?(enabled: boolean): void;
  manifestExtras?(): ManifestExtras;
  /** Settings kept in project.json by other stores: handed over at load, cleared at close. */
  loadProjectSettings?(settings: Record<string, unknown>, totalWords: number): void;
  projectSettingsDirty?(): boolean;
  clearProjectStores?(): void;
  /** Reads the files other stores keep in the project folder, after project.json was read. */
  loadProjectFiles?(files: ProjectFileReader, settings: Record<string, unknown>): Promise<void>;
  /** Files to write or remove; every save does them inside its transaction, before project.json. */
  pendingProjectFiles?(): ProjectFileChange[];
  /** project.json was written with what `manifestExtras` returned last. */
  manifestWritten?(): void;
  /** Series: the shared records are added after a book of a series has loaded. */
  onProjectLoaded?(handle: string): Promise<void>;
  /** The open project was written whole into `to` after its folder `from` went away; it goes on from `to`. */
  projectMoved?(from: string, to: string): void;
  /** A scene's (or a section's) file an open read (`path` absolute), and the HTML it made of it (`sceneHtmlOfFile`). */
  sceneFileRead?(project: string, id: string, path: string, text: string, html: string, kind?: "scene" | "section"): void;
  /** The project opened at `to` was open here at `from` until its folder was moved. */
  openedAfterMove?(from: string, to: string): Promise<void>;
  reportError?(error: unknown, context: Record<string, unknown>): void;
  breadcrumb?(action: string, kind: string, data: Record<string, unknown>): void;
  setBusyCursor?(busy: boolean): void;
  /** Test fault: called after every file a save writes. */
  afterSaveWrite?(): Promise<void>;
  /** Work of other stores that belongs to a save, before it writes (the day's word count). */
  beforeSave?(): void;
  /** Stores that write their own files (snapshots) do so after a save. */
  saveStoreFiles?(projectHandle: string): Promise<void>;
}

export interface ProjectEnv {
  fs: FileSystem;
  dirs: ProjectDirectories;
  codec: BodyCodec;
  /** The open manuscript in memory (the editor store). */
  editor: ProjectStateStore;
  /** The open series (the series store). */
  seriesStore: SeriesStore;
  series?: SeriesActions;
  stores?: () => RecordStores;
  hooks?: ProjectHooks;
}

export interface PersistenceState {
  projectHandle: string | null;
  isSaving: boolean;
  lastSavedAt: string | null;
  saveError: string | null;
  loadError: string | null;
  interruptedTransaction: Record<string, unknown> | null;
  autosaveEnabled: boolean;
  autosaveInterval: number;
  isAvailable: boolean;
  importResult: ImportResult | null;
  isCreatingProject: boolean;
  isOpeningProject: boolean;
  /** True while an open shows its first chapter and reads the others. */
  loadingChapters: boolean;
  /** What the last load left out (damaged entries, missing or refused folders, unreadable files), in words. */
  loadWarnings: string[];
  /** Why the last open failed, in words, until the interface dismisses it. */
  openFailure: string | null;
  /** Why the last import failed, in words, until the interface dismisses it. */
  importFailure: string | null;
  /** Why the last create (new or imported project) failed, in words; the create dialog shows it. */
  createFailure: string | null;
  /** Told once at the first failed save of an open project (again after a save has succeeded). */
  saveFailureNotice: { title: string; message: string } | null;
  /** Told at the first save that succeeds after a told failure. */
  saveRecoveredNotice: { title: string; message: string } | null;
  /** Files of the open project that other programs changed, and what a save made of it, in words, until dismissed. */
  outsideChanges: string[];

  dismissNotice(kind: "loadWarnings" | "openFailure" | "importFailure" | "saveFailureNotice" | "saveRecoveredNotice" | "outsideChanges"): void;
  loadProject(): Promise<void>;
  /** The last 20 loads' phase timings, oldest first (kept in memory, out of the project folder). */
  loadTimings(): Record<string, unknown>[];
  /** The last 20 incremental saves' phase timings in ms, oldest first (in memory only). */
  saveTimings(): Record<string, number>[];
  acknowledgeInterruptedTransaction(): Promise<void>;
  saveScene(sceneId: string): Promise<void>;
  saveSection(sectionId: string): Promise<void>;
  saveChapterMeta(chapterId: string): Promise<string | null>;
  cleanupChapterDirectory(chapterId: string): Promise<void>;
  saveProject(): Promise<void>;
  saveDirty(): Promise<void>;
  saveProjectJson(): Promise<void>;
  deleteChapter(chapterId: string): Promise<void>;
  deletePart(partId: string): Promise<void>;
  deleteScene(sceneId: string): Promise<void>;
  deleteSection(sectionId: string): Promise<void>;
  createProject(title?: string, path?: string, labels?: StructuralLabels | null): Promise<boolean>;
  openProject(): Promise<boolean>;
  openProjectFromArchive(): Promise<boolean>;
  reopenProject(path: string): Promise<boolean>;
  duplicateProject(): Promise<boolean>;
  /** Brings back, with `html` (the recovery journal's), a scene the open left out because its file was missing; false when there is none. */
  restoreMissingScene(id: string, html: string, wordCount: number): boolean;
  /** Saves what is unsaved (unless `discard`), then empties the project's stores. */
  closeProject(options?: { discard?: boolean }): Promise<void>;
  getRecentProjects(): ReturnType<ProjectDirectories["getRecentProjects"]>;
  removeRecentProject(path: string): Promise<void>;
  importFiles(mode?: ImportMode): Promise<ImportResult | null>;
  clearImportResult(): void;
  createProjectFromImport(result: ImportResult, title?: string, path?: string): Promise<boolean>;
  savePersonalDictionary(): Promise<void>;
  /**
   * The one way a save is started: "changes" for autosave (what the dirty sets name, then the
   * record files when any is dirty), "all" for Save, the close guard and the other full saves.
   * Both give the other stores their turn before and after. "all" rejects when the project
   * files could not be written; "changes" tells it by its answer.
   */
  save(mode: SaveMode): Promise<SaveOutcome>;
  /** Opens a project folder that is known to hold a project (or a book of a series). */
  openFolder(path: string): Promise<void>;
  switchBook(bookId: string): Promise<boolean>;
  loadSeriesReferences(folder: string): Promise<void>;
  /** Makes a series folder <folder>/<slug of the title>, with a copy of an existing project as its first book. */
  createSeries(title: string, folder: string, existingProject?: string | null): Promise<boolean>;
  /** A new empty book in the open series; null without one. */
  addBookToSeries(title: string): Promise<SeriesBook | null>;
  saveSeriesJson(): Promise<void>;
  /** Writes a series-wide character (location) into the series folder; others are left alone. */
  saveSeriesCharacter(characterId: string): Promise<void>;
  saveSeriesLocation(locationId: string): Promise<void>;
}

/** "001--dawn.md" → "001--dawn-2.md" while the name is taken. */
export function freeFileName(base: string, taken: (name: string) => boolean): string {
  if (!taken(base)) return base;
  const stem = base.replace(/\.md$/, "");
  for (let n = 2; ; n++) if (!taken(`${stem}-${n}.md`)) return `${stem}-${n}.md`;
}

/**
 * What the store knows of the open project's folder: the names the manifest on disk gives each
 * folder's files, and the scene and section files that could not be read (kept, never
 * overwritten, and their entries kept in the manifest).
 */
export interface FolderIndex {
  /** Folder → file → record id, as the manifest on disk names them. */
  onDisk: Map<string, Map<string, string>>;
  unread: UnreadEntries;
  unreadFiles: Set<string>;
  /** Folders of chapters that were not loaded: no other chapter is given their names. */
  skippedDirs: Set<string>;
  /**
   * By chapter identifier: the text of a `_meta.yaml` that could not be read, and the name of
   * the file beside it that keeps that text once the chapter's details are written.
   */
  damagedMeta: Map<string, { text: string; copy: string }>;
  /**
   * Unassigned scene files read without an identifier (written by hand), by path: the scene
   * each became. Its first save under the program's own name takes the old file away.
   */
  adoptedFiles: Map<string, string>;
  /** By scene identifier: the scenes left out at the open because their file was missing (not unreadable). */
  missingScenes: Map<string, { chapterId: string; index: number; file: string }>;
  /** The manifest's structure on disk as JSON text ("" before any manifest was read or written). */
  structure: string;
  /** The fields of the project.json read that this program does not write; a save writes them back. */
  kept: KeptManifestFields;
  remember(manifest: { structure?: unknown }): void;
  /** Whether a file name in a folder belongs to a record other than `id` (on disk or in memory). */
  nameTaken(folder: string, name: string, id: string, inMemory: { id: string; _filename: string | null }[]): boolean;
  clear(): void;
}

export function createFolderIndex(): FolderIndex {
  const index: FolderIndex = {
    onDisk: new Map(),
    unread: noUnreadEntries(),
    unreadFiles: new Set(),
    skippedDirs: new Set(),
    damagedMeta: new Map(),
    adoptedFiles: new Map(),
    missingScenes: new Map(),
    structure: "",
    kept: noKeptManifestFields(),
    remember(project) {
      index.structure = JSON.stringify(project.structure ?? null);
      const map = new Map<string, Map<string, string>>();
      const add = (folder: string, file: unknown, id: unknown) => {
        if (typeof file !== "string" || typeof id !== "string") return;
        if (!map.has(folder)) map.set(folder, new Map());
        map.get(folder)!.set(file, id);
      };
      const structure = (project.structure ?? {}) as Record<string, unknown>;
      const chapter = (c: ChapterEntry) => {
        for (const s of Array.isArray(c.children) ? c.children : []) add(`${BODY}/${c.dir}`, s?.file, s?.id);
      };
      for (const entry of Array.isArray(structure.body) ? (structure.body as Record<string, unknown>[]) : []) {
        if (!entry || typeof entry !== "object") continue;
        const children = Array.isArray(entry.children) ? entry.children : [];
        if (entry.type === "chapter") chapter(entry as unknown as ChapterEntry);
        else if (entry.type === "part") {
          for (const c of children as ChapterEntry[]) if (c?.type === "chapter") chapter(c);
        } else if (entry.type === "_unassigned") {
          for (const s of children as SceneEntry[]) add(`${BODY}/${UNASSIGNED_DIR}`, s?.file, s?.id);
        }
      }
      for (const [key, category] of [["frontMatter", "front"], ["backMatter", "back"]] as const) {
        for (const e of Array.isArray(structure[key]) ? (structure[key] as SectionEntry[]) : []) add(sectionFolder(category), e?.file, e?.id);
      }
      index.onDisk = map;
    },
    nameTaken(folder, name, id, inMemory) {
      const owner = index.onDisk.get(folder)?.get(name);
      if (owner !== undefined && owner !== id) return true;
      if (index.unreadFiles.has(`${folder}/${name}`)) return true;
      return inMemory.some((r) => r.id !== id && r._filename === name);
    },
    clear() {
      index.onDisk = new Map();
      index.structure = "";
      index.kept = noKeptManifestFields();
      index.unread = noUnreadEntries();
      index.unreadFiles.clear();
      index.skippedDirs.clear();
      index.damagedMeta.clear();
      index.adoptedFiles.clear();
      index.missingScenes.clear();
    },
  };
  return index;
}

/** What the load, save and lifecycle parts of one project store share. */
export interface ProjectContext {
  fs: FileSystem;
  dirs: ProjectDirectories;
  codec: BodyCodec;
  editor: ProjectStateStore;
  hooks: ProjectHooks;
  records: RecordFiles;
  recordStores: () => RecordStores;
  seriesStore: SeriesStore;
  series: SeriesActions;
  folder: FolderIndex;
  /** True while the project is being closed. */
  closing: boolean;
  get(): PersistenceState;
  set(partial: Partial<PersistenceState>): void;
  handle(): string | null;
  state(): ProjectState & ManuscriptActions;
  /** Runs saves of one project one after another. */
  serial<T>(work: () => Promise<T>): Promise<T>;
}

/** The last six characters of an id, for breadcrumbs and transaction markers. */
export const idSuffix = (id: string) => id.slice(-6);
