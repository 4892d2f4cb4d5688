// The project store: all disk input and output of an open project. Loading, incremental
// and full saving, structural deletes, and the project lifecycle (create, open, reopen,
// duplicate, close). `createPersistenceStore` builds it over an environment, so tests run
// it on the in-memory file system; the page's store is made in stores/persistenceStore.ts.
//
// Every save writes scene, section and chapter files first and project.json last, inside the
// marker "proselane-txn.json"; files that the previous manifest names are never written over
// by another record and orphans are removed only after the new manifest is on disk, so a save
// stopped at any point leaves every record that was saved before readable.
import { create } from "zustand";

import type { EditorState } from "../../stores/editorStore";
import { recordRevision, useEditorStore } from "../../stores/editorStore";
import type { StructuralLabels } from "../displayPreferences";

import {
  type ChapterEntry,
  PROJECT_FORMAT_VERSION,
  type SceneEntry,
  type SectionEntry,
  UNASSIGNED_DIR,
  chapterFolderName,
  createId,
  isoNow,
  orderPrefix,
  sceneFileName,
  sectionFileName,
  serializeProjectJson,
  slugify,
  uniqueName,
} from "./format";
import { type FileSystem, isMissingError, isSafeName } from "./fileSystem";
import {
  type ManifestExtras,
  type UnreadEntries,
  buildBody,
  buildProjectJson,
  noUnreadEntries,
  projectJsonToLoadData,
  sectionEntries,
} from "./manifest";
import {
  type BodyCodec,
  type ChapterRecord,
  type PartRecord,
  type SceneRecord,
  type SectionCategory,
  type SectionRecord,
  createChapterRecord,
  createPartRecord,
  createSceneRecord,
} from "./manuscript";
import type { ProjectDirectories } from "./projectDirectories";
import { type SeriesActions, type SeriesStore, createSeriesActions, useSeriesStore } from "./series";
import { type AnyRecord, type RecordFiles, type RecordStores, createRecordFiles, locationFile, recordStores } from "./recordFiles";
import {
  fileToScene,
  fileToSection,
  parseChapterFile,
  parseChapterMeta,
  serializeChapterMeta,
  serializeSceneFile,
  serializeSectionFile,
} from "./sceneFiles";

const BODY = "content/body";
const sectionFolder = (category: SectionCategory) => (category === "front" ? "content/frontMatter" : "content/backMatter");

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
  markProjectSettingsClean?(): void;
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
  reportError?(error: unknown, context: Record<string, unknown>): void;
  breadcrumb?(action: string, kind: string, data: Record<string, unknown>): void;
  setBusyCursor?(busy: boolean): void;
  /** Test fault: called after every file a save writes. */
  afterSaveWrite?(): Promise<void>;
}

export interface ProjectEnv {
  series?: SeriesActions;
  seriesStore?: SeriesStore;
  fs: FileSystem;
  dirs: ProjectDirectories;
  codec: BodyCodec;
  editor?: typeof useEditorStore;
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

  loadProject(): Promise<void>;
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
  closeProject(): Promise<void>;
  getRecentProjects(): ReturnType<ProjectDirectories["getRecentProjects"]>;
  removeRecentProject(path: string): Promise<void>;
  importFiles(mode?: ImportMode): Promise<ImportResult | null>;
  clearImportResult(): void;
  createProjectFromImport(result: ImportResult, title?: string, path?: string): Promise<boolean>;
  savePersonalDictionary(): Promise<void>;
  /** Whether any store of the open project holds unsaved changes. */
  hasUnsavedChanges(): boolean;
  /** Opens a project folder that is known to hold a project (or a book of a series). */
  openFolder(path: string): Promise<void>;
  switchBook(bookId: string): Promise<boolean>;
  loadSeriesReferences(folder: string): Promise<void>;
}

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));
const suffix = (id: string) => id.slice(-6);
const titleFromFolder = (dir: string) => dir.replace(/-/g, " ").replace(/(^|\s)(\S)/g, (_m, a: string, b: string) => a + b.toUpperCase());

/** "001--dawn.md" → "001--dawn-2.md" while the name is taken. */
function freeFileName(base: string, taken: (name: string) => boolean): string {
  if (!taken(base)) return base;
  const stem = base.replace(/\.md$/, "");
  for (let n = 2; ; n++) if (!taken(`${stem}-${n}.md`)) return `${stem}-${n}.md`;
}

interface ChapterDiag {
  dir: string;
  totalMs: number;
  metaMs: number;
  sceneReadsMs: number;
  sceneCount: number;
  sceneReads: { path: string; ms: number; failed?: true }[];
}

function percentile(values: number[], p: number): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  const index = Math.min(sorted.length, Math.max(1, Math.ceil(p * sorted.length)));
  return sorted[index - 1]!;
}

const stats = (values: number[]) => ({
  medianMs: percentile(values, 0.5),
  p95Ms: percentile(values, 0.95),
  maxMs: values.length === 0 ? 0 : Math.max(...values),
});

export function summarizeLoadNewFormatDiag(diags: ChapterDiag[]) {
  if (diags.length === 0) return null;
  const reads = diags.flatMap((d) => d.sceneReads);
  return {
    chapterCount: diags.length,
    sceneReadCount: reads.length,
    chapterStats: stats(diags.map((d) => d.totalMs)),
    sceneReadStats: stats(reads.map((r) => r.ms)),
    slowestChapters: [...diags]
      .sort((a, b) => b.totalMs - a.totalMs)
      .slice(0, 10)
      .map(({ dir, totalMs, metaMs, sceneReadsMs, sceneCount }) => ({ dir, totalMs, metaMs, sceneReadsMs, sceneCount })),
    slowestSceneReads: [...reads].sort((a, b) => b.ms - a.ms).slice(0, 10),
  };
}

export function createPersistenceStore(env: ProjectEnv) {
  const { fs, dirs, codec } = env;
  const editor = env.editor ?? useEditorStore;
  const hooks = env.hooks ?? {};
  const records: RecordFiles = createRecordFiles(fs, env.stores ?? recordStores);
  const seriesStore = env.seriesStore ?? useSeriesStore;
  const series = env.series ?? createSeriesActions(fs, seriesStore);
  const recordStoresOf = env.stores ?? recordStores;
  const now = () => performance.now();

  let closing = false;
  // Scene and section files of the open project that could not be read, and their entries.
  let unread: UnreadEntries = noUnreadEntries();
  const unreadFiles = new Set<string>();
  // Names the manifest on disk gives each folder's files: folder → file → record id.
  let onDisk = new Map<string, Map<string, string>>();
  // Saves of one project never overlap.
  let queue: Promise<unknown> = Promise.resolve();
  const serial = <T>(work: () => Promise<T>): Promise<T> => {
    const run = queue.then(work, work);
    queue = run.catch(() => {});
    return run;
  };

  function rememberManifest(project: { structure?: unknown }) {
    const map = new Map<string, Map<string, string>>();
    const add = (folder: string, file: unknown, id: unknown) => {
      if (typeof file !== "string" || typeof id !== "string") return;
      if (!map.has(folder)) map.set(folder, new Map());
      map.get(folder)!.set(file, id);
    };
    const structure = (project.structure ?? {}) as Record<string, unknown>;
    const chapter = (c: ChapterEntry) => {
      for (const s of Array.isArray(c.children) ? c.children : []) add(`${BODY}/${c.dir}`, s.file, s.id);
    };
    for (const entry of Array.isArray(structure.body) ? (structure.body as Record<string, unknown>[]) : []) {
      const children = Array.isArray(entry.children) ? entry.children : [];
      if (entry.type === "chapter") chapter(entry as unknown as ChapterEntry);
      else if (entry.type === "part") {
        for (const c of children as ChapterEntry[]) if (c?.type === "chapter") chapter(c);
      } else if (entry.type === "_unassigned") {
        for (const s of children as SceneEntry[]) add(`${BODY}/${UNASSIGNED_DIR}`, s?.file, s?.id);
      }
    }
    for (const [key, category] of [["frontMatter", "front"], ["backMatter", "back"]] as const) {
      for (const e of Array.isArray(structure[key]) ? (structure[key] as SectionEntry[]) : []) add(sectionFolder(category), e.file, e.id);
    }
    onDisk = map;
  }

  /** Whether a file name in a folder belongs to a record other than `id` (on disk or in memory). */
  function nameTaken(folder: string, name: string, id: string, inMemory: { id: string; _filename: string | null }[]): boolean {
    const owner = onDisk.get(folder)?.get(name);
    if (owner !== undefined && owner !== id) return true;
    if (unreadFiles.has(`${folder}/${name}`)) return true;
    return inMemory.some((r) => r.id !== id && r._filename === name);
  }

  const store = create<PersistenceState>()((set, get) => {
    const handle = () => get().projectHandle;
    const state = (): EditorState => editor.getState();

    async function timedPhase<T>(phases: Record<string, number>, phase: string, step: () => Promise<T>): Promise<T> {
      const start = now();
      try {
        return await step();
      } finally {
        phases[phase] = Math.round(now() - start);
      }
    }

    async function persistLoadTimings(project: string, report: Record<string, unknown>) {
      try {
        let rows: Record<string, unknown>[] = [];
        try {
          const parsed: unknown = JSON.parse(await fs.readFile(project, "reference/load-timings.json"));
          if (Array.isArray(parsed)) rows = parsed as Record<string, unknown>[];
        } catch {
          // Missing or unreadable: start afresh.
        }
        const row = report.loadId ? rows.find((r) => r.loadId === report.loadId) : undefined;
        if (row) Object.assign(row, report);
        else rows.push(report);
        await fs.writeFile(project, "reference/load-timings.json", JSON.stringify(rows.slice(-20), null, 2));
      } catch {
        // Timings never spoil a load.
      }
    }

    // Chapter folders by the identifier in their _meta.yaml, read only when a listed folder is missing.
    let foldersById: Promise<Map<string, string>> | null = null;
    function chapterFoldersById(project: string): Promise<Map<string, string>> {
      foldersById ??= (async () => {
        const map = new Map<string, string>();
        for (const dir of await fs.listSubdirectories(project, BODY).catch(() => [] as string[])) {
          if (!isSafeName(dir) || dir === UNASSIGNED_DIR) continue;
          try {
            const id = parseChapterMeta(await fs.readFile(project, `${BODY}/${dir}/_meta.yaml`)).id;
            if (id && !map.has(id)) map.set(id, dir);
          } catch {
            // Not a chapter folder.
          }
        }
        return map;
      })();
      return foldersById;
    }

    /** The listed folder, or the one a rename moved the chapter to before its manifest was written. */
    async function chapterFolder(project: string, entry: ChapterEntry): Promise<string> {
      if (await fs.fileExists(project, `${BODY}/${entry.dir}`).catch(() => true)) return entry.dir;
      const found = (await chapterFoldersById(project)).get(entry.id);
      if (found) console.warn(`Chapter folder ${entry.dir} is missing; reading ${found}, which holds the same chapter.`);
      return found ?? entry.dir;
    }

    async function loadChapter(project: string, entry: ChapterEntry, partId: string | null) {
      const start = now();
      const dir = await chapterFolder(project, entry);
      const diag: ChapterDiag = { dir, totalMs: 0, metaMs: 0, sceneReadsMs: 0, sceneCount: 0, sceneReads: [] };
      let chapter: ChapterRecord;
      try {
        const metaStart = now();
        const meta = parseChapterMeta(await fs.readFile(project, `${BODY}/${dir}/_meta.yaml`));
        diag.metaMs = Math.round(now() - metaStart);
        chapter = { ...createChapterRecord(), ...meta, id: meta.id || entry.id, title: meta.title as string, partId, _dirname: dir };
      } catch {
        chapter = createChapterRecord({ id: entry.id, title: titleFromFolder(dir), partId, _dirname: dir });
      }
      const scenes: SceneRecord[] = [];
      const children = Array.isArray(entry.children) ? entry.children : [];
      const readsStart = now();
      for (let index = 0; index < children.length; index++) {
        const child = children[index]!;
        if (child?.type !== "scene") continue;
        diag.sceneCount += 1;
        const readStart = now();
        const path = `${dir}/${child.file}`;
        try {
          if (!isSafeName(child.file)) throw new Error(`unsafe scene file name: ${String(child.file)}`);
          const scene = fileToScene(parseChapterFile(await fs.readFile(project, `${BODY}/${path}`)), child.file, chapter.id, index, codec);
          // A header without identifier takes the one of its manifest entry, so it is stable.
          if (!scene.id) scene.id = typeof child.id === "string" && child.id ? child.id : createId();
          scenes.push(scene);
          diag.sceneReads.push({ path, ms: Math.round(now() - readStart) });
        } catch (error) {
          diag.sceneReads.push({ path, ms: Math.round(now() - readStart), failed: true });
          console.warn(`Failed to load scene file: ${path}`, error);
          if (isSafeName(child.file)) {
            unreadFiles.add(`${BODY}/${path}`);
            if (!unread.scenes.has(chapter.id)) unread.scenes.set(chapter.id, []);
            unread.scenes.get(chapter.id)!.push({ entry: child, index });
          }
        }
      }
      diag.sceneReadsMs = Math.round(now() - readsStart);
      diag.totalMs = Math.round(now() - start);
      return { chapter, scenes, diag };
    }

    async function loadNewFormat(project: string, json: Record<string, unknown>) {
      const structure = (json.structure && typeof json.structure === "object" ? json.structure : {}) as Record<string, unknown>;
      const body = Array.isArray(structure.body) ? (structure.body as Record<string, unknown>[]) : [];
      const parts: PartRecord[] = [];
      const tasks: { entry: ChapterEntry; partId: string | null }[] = [];
      const chapterEntry = (e: unknown): e is ChapterEntry => {
        const c = e as ChapterEntry;
        if (!c || c.type !== "chapter") return false;
        if (isSafeName(c.dir)) return true;
        console.warn(`Skipping chapter with an unsafe folder name: ${String(c.dir)}`);
        return false;
      };
      for (const entry of body) {
        if (entry?.type === "part") {
          const part = createPartRecord({
            id: typeof entry.id === "string" ? entry.id : createId(),
            title: typeof entry.title === "string" && entry.title ? entry.title : `Part ${parts.length + 1}`,
            order: parts.length,
            ...(typeof entry.createdAt === "string" ? { createdAt: entry.createdAt } : {}),
            ...(typeof entry.modifiedAt === "string" ? { modifiedAt: entry.modifiedAt } : {}),
          });
          parts.push(part);
          for (const child of Array.isArray(entry.children) ? entry.children : []) if (chapterEntry(child)) tasks.push({ entry: child, partId: part.id });
        } else if (chapterEntry(entry)) tasks.push({ entry, partId: null });
      }
      const loaded = await Promise.all(tasks.map((t) => loadChapter(project, t.entry, t.partId)));
      const chapters = loaded.map((l) => l.chapter);
      let scenes = loaded.flatMap((l) => l.scenes);
      const summary = summarizeLoadNewFormatDiag(loaded.map((l) => l.diag));

      try {
        const files = (await fs.listDirectory(project, `${BODY}/${UNASSIGNED_DIR}`)).filter((f) => f.endsWith(".md") && isSafeName(f));
        for (let i = 0; i < files.length; i++) {
          const file = files[i]!;
          scenes.push(fileToScene(parseChapterFile(await fs.readFile(project, `${BODY}/${UNASSIGNED_DIR}/${file}`)), file, null, i, codec));
        }
      } catch {
        // No unassigned scenes, or the rest of them could not be read.
      }

      const sections = async (key: "frontMatter" | "backMatter", category: SectionCategory) => {
        const out: SectionRecord[] = [];
        const entries = Array.isArray(structure[key]) ? (structure[key] as SectionEntry[]) : [];
        for (let i = 0; i < entries.length; i++) {
          const e = entries[i]!;
          try {
            if (!isSafeName(e?.file)) throw new Error(`unsafe section file name: ${String(e?.file)}`);
            out.push(fileToSection(parseChapterFile(await fs.readFile(project, `${sectionFolder(category)}/${e.file}`)), e.file, category, i, codec));
          } catch (error) {
            console.warn(`Failed to load section file: ${key}/${String(e?.file)}`, error);
            if (isSafeName(e?.file)) {
              unreadFiles.add(`${sectionFolder(category)}/${e.file}`);
              unread[key].push({ entry: e, index: i });
            }
          }
        }
        return out;
      };
      const frontMatter = await sections("frontMatter", "front");
      const backMatter = await sections("backMatter", "back");

      const seen = new Set<string>();
      scenes = scenes.reverse().filter((s) => (seen.has(s.id) ? false : (seen.add(s.id), true))).reverse();

      editor.getState().loadProject(projectJsonToLoadData(json, { parts, chapters, scenes, frontMatter, backMatter }));
      void fs.ensureDirectory(project, "assets/ornaments").catch(() => {});
      return summary;
    }

    // ---- saving ----

    async function afterWrite() {
      await hooks.afterSaveWrite?.();
    }

    async function saveChapterMeta(chapterId: string): Promise<string | null> {
      const project = handle();
      if (!project) return null;
      const chapters = state().chapters;
      const chapter = chapters.find((c) => c.id === chapterId);
      if (!chapter) return null;
      const others = new Set(chapters.filter((c) => c.id !== chapterId && c._dirname).map((c) => c._dirname!));
      // The base name is never the reserved folder of unassigned scenes.
      const name = chapterFolderName(chapter.title, chapter.chapterType, others);
      let folder = name;
      if (chapter._dirname && chapter._dirname !== name) {
        try {
          await fs.renameEntry(project, `${BODY}/${chapter._dirname}`, `${BODY}/${name}`);
          // The files keep their names; the manifest on disk still names the old folder until rewritten.
          const moved = onDisk.get(`${BODY}/${chapter._dirname}`);
          if (moved) onDisk.set(`${BODY}/${name}`, new Map(moved));
        } catch (error) {
          console.error(`Failed to rename chapter dir: ${chapter._dirname} → ${name}`, error);
          folder = chapter._dirname;
        }
      } else if (!chapter._dirname) {
        await fs.ensureDirectory(project, `${BODY}/${name}`);
      }
      await fs.writeFile(project, `${BODY}/${folder}/_meta.yaml`, serializeChapterMeta(chapter));
      await afterWrite();
      if (chapter._dirname !== folder) editor.getState().setChapterDirname(chapterId, folder);
      return folder;
    }

    async function saveScene(sceneId: string): Promise<void> {
      const project = handle();
      if (!project) return;
      const scene = state().scenes.find((s) => s.id === sceneId);
      if (!scene) return;
      const start = now();
      hooks.breadcrumb?.("save", "scene", { idSuffix: suffix(sceneId) });
      try {
        let dir: string;
        if (scene.chapterId !== null) {
          const chapter = state().chapters.find((c) => c.id === scene.chapterId);
          if (!chapter) return;
          dir = chapter._dirname ?? (await saveChapterMeta(chapter.id)) ?? "";
          if (!dir) return;
        } else {
          dir = UNASSIGNED_DIR;
          await fs.ensureDirectory(project, `${BODY}/${dir}`);
        }
        const folder = `${BODY}/${dir}`;
        const current = state().scenes.find((s) => s.id === sceneId) ?? scene;
        const siblings = state().scenes.filter((s) => s.chapterId === current.chapterId);
        const name = freeFileName(sceneFileName(current.order, current.title), (n) => nameTaken(folder, n, sceneId, siblings));
        await fs.writeFile(project, `${folder}/${name}`, serializeSceneFile(current, codec));
        await afterWrite();
        if (name !== current._filename) editor.getState().setSceneFilename(sceneId, name);
        hooks.breadcrumb?.("save", "scene", { idSuffix: suffix(sceneId), durationMs: Math.round(now() - start), ok: true });
      } catch (error) {
        hooks.breadcrumb?.("save", "scene", { idSuffix: suffix(sceneId), ok: false, errorCode: (error as { code?: string })?.code });
        hooks.reportError?.(error, { feature: "persistence", action: "save", kind: "scene" });
        throw error;
      }
    }

    async function saveSection(sectionId: string): Promise<void> {
      const project = handle();
      if (!project) return;
      const section = state().getSectionById(sectionId);
      if (!section) return;
      const folder = sectionFolder(section.category);
      const list = section.category === "front" ? state().frontMatter : state().backMatter;
      await fs.ensureDirectory(project, folder);
      const name = freeFileName(sectionFileName(section.order, section.type), (n) => nameTaken(folder, n, sectionId, list));
      await fs.writeFile(project, `${folder}/${name}`, serializeSectionFile(section, codec));
      await afterWrite();
      const previous = section._filename;
      // The old file goes only when nothing else, on disk or in memory, still names it.
      if (previous && previous !== name && !nameTaken(folder, previous, sectionId, list) && onDisk.get(folder)?.get(previous) !== sectionId) {
        await fs.deleteFile(project, `${folder}/${previous}`).catch(() => {});
      }
      if (name !== section._filename) editor.getState().setSectionFilename(sectionId, name);
    }

    async function cleanupChapterDirectory(chapterId: string): Promise<void> {
      const project = handle();
      const chapter = state().chapters.find((c) => c.id === chapterId);
      if (!project || !chapter?._dirname) return;
      const folder = `${BODY}/${chapter._dirname}`;
      try {
        const used = new Set(state().scenes.filter((s) => s.chapterId === chapterId).map((s) => s._filename));
        for (const file of await fs.listDirectory(project, folder)) {
          if (!file.endsWith(".md") || used.has(file) || unreadFiles.has(`${folder}/${file}`)) continue;
          await fs.deleteFile(project, `${folder}/${file}`);
        }
      } catch {
        // Tried again by the next save.
      }
    }

    async function cleanupSectionFolders(): Promise<void> {
      const project = handle();
      if (!project) return;
      for (const category of ["front", "back"] as const) {
        const folder = sectionFolder(category);
        const used = new Set((category === "front" ? state().frontMatter : state().backMatter).map((s) => s._filename));
        try {
          for (const file of await fs.listDirectory(project, folder)) {
            if (file.endsWith(".md") && !used.has(file) && !unreadFiles.has(`${folder}/${file}`)) await fs.deleteFile(project, `${folder}/${file}`);
          }
        } catch {
          // Tried again by the next save.
        }
      }
    }

    async function writeManifest(project: string): Promise<void> {
      const manifest = buildProjectJson(state(), hooks.manifestExtras?.() ?? {}, unread);
      await fs.writeProjectJson(project, manifest);
      rememberManifest(manifest);
      hooks.manifestWritten?.();
      await afterWrite();
    }

    /** The other stores' own files; a failed removal is left for the next save. */
    async function writeProjectFiles(project: string): Promise<void> {
      for (const change of hooks.pendingProjectFiles?.() ?? []) {
        if (change.text !== undefined) {
          await fs.writeFile(project, change.path, change.text);
          await afterWrite();
        } else {
          try {
            await fs.deleteFile(project, change.path);
          } catch (error) {
            if (!isMissingError(error)) {
              console.warn(`Failed to remove ${change.path}:`, error);
              continue;
            }
          }
        }
        change.done?.();
      }
    }

    const otherStoresDirty = () => !!hooks.projectSettingsDirty?.() || (hooks.pendingProjectFiles?.().length ?? 0) > 0;

    type Taken = {
      scene: Map<string, number>;
      chapter: Map<string, number>;
      section: Map<string, number>;
      part: Map<string, number>;
      touched: Set<string>;
    };

    /** Every dirty chapter, scene and section file; the revisions it wrote. */
    async function writeManuscript(perItem: boolean): Promise<Taken> {
      const s = state();
      const taken: Taken = { scene: new Map(), chapter: new Map(), section: new Map(), part: new Map(), touched: new Set() };
      for (const id of s.dirtyChapterMetaIds) {
        const rev = recordRevision("chapter", id);
        await saveChapterMeta(id);
        taken.chapter.set(id, rev);
        if (perItem) editor.getState().markChapterMetaClean(id, rev);
      }
      const touched = taken.touched;
      for (const id of s.dirtySceneIds) {
        const rev = recordRevision("scene", id);
        await saveScene(id);
        taken.scene.set(id, rev);
        const chapterId = state().scenes.find((x) => x.id === id)?.chapterId;
        if (chapterId) touched.add(chapterId);
        if (perItem) editor.getState().markSceneClean(id, rev);
      }
      for (const id of s.dirtySectionIds) {
        const rev = recordRevision("section", id);
        await saveSection(id);
        taken.section.set(id, rev);
        if (perItem) editor.getState().markSectionClean(id, rev);
      }
      for (const id of state().dirtyPartIds) taken.part.set(id, recordRevision("part", id));
      return taken;
    }

    async function finishManuscript(project: string, touched: Set<string>, sectionsWritten: boolean) {
      await writeManifest(project);
      for (const chapterId of touched) await cleanupChapterDirectory(chapterId);
      if (sectionsWritten) await cleanupSectionFolders();
    }

    async function inTransaction<T>(project: string, operation: string, work: () => Promise<T>): Promise<T> {
      return fs.withTransaction(project, { operation }, work);
    }

    async function saveProject(): Promise<void> {
      const project = handle();
      if (!project) return;
      // Text still buffered in the editor belongs to this save.
      await hooks.flushCursor?.();
      return serial(async () => {
        set({ isSaving: true, saveError: null });
        try {
          await inTransaction(project, "saveProject", async () => {
            const written = await writeManuscript(false);
            await records.saveDirtyRecords(project);
            await writeProjectFiles(project);
            hooks.markProjectSettingsClean?.();
            await finishManuscript(project, written.touched, written.section.size > 0);
            editor.getState().markAllClean(written);
          });
          set({ isSaving: false, lastSavedAt: isoNow() });
          const s = state();
          if (s.projectId && s.cloudSync) hooks.triggerCloudSync?.({ projectHandle: project, projectId: s.projectId, projectTitle: s.projectTitle || "Untitled" });
        } catch (error) {
          set({ isSaving: false, saveError: message(error) });
          console.error("Failed to save project:", error);
          throw error;
        }
      });
    }

    async function saveDirty(): Promise<void> {
      const project = handle();
      if (!project) return;
      const s = state();
      if (!s.isDirty && !s.navDirty && !anyDirtySet(s) && !otherStoresDirty()) return;
      return serial(async () => {
        set({ isSaving: true, saveError: null });
        try {
          const scenesSaved = await inTransaction(project, "saveDirty", async () => {
            const written = await writeManuscript(true);
            await writeProjectFiles(project);
            await finishManuscript(project, written.touched, written.section.size > 0);
            return written.scene.size > 0;
          });
          // Changed scenes: the retrieval index catches up in the background.
          if (scenesSaved && !closing && hooks.indexManuscript) hooks.indexManuscript().catch((error) => console.warn("RAG indexing failed:", error));
          const after = state();
          editor.setState({
            dirtyPartIds: new Set(),
            navDirty: false,
            isDirty: after.dirtySceneIds.size + after.dirtyChapterMetaIds.size + after.dirtySectionIds.size > 0,
          });
          set({ isSaving: false, lastSavedAt: isoNow() });
        } catch (error) {
          set({ isSaving: false, saveError: message(error) });
          console.error("Autosave failed:", error);
        }
      });
    }

    const anyDirtySet = (s: EditorState) =>
      s.dirtySceneIds.size + s.dirtyChapterMetaIds.size + s.dirtySectionIds.size + s.dirtyPartIds.size > 0;

    async function saveProjectJson(): Promise<void> {
      const project = handle();
      if (!project) return;
      const s = state();
      if (s.chapters.length === 0 && s.scenes.length === 0) {
        let count = 0;
        try {
          count = (await fs.listSubdirectories(project, BODY)).filter((d) => d !== UNASSIGNED_DIR).length;
        } catch {
          count = 0;
        }
        if (count > 0) {
          const text =
            `Refusing to save project.json: in-memory state has 0 chapters and 0 scenes, but ${count} chapter director${count === 1 ? "y" : "ies"} exist${count === 1 ? "s" : ""} on disk. ` +
            "This indicates the editor state was reset without closing the project (HMR in dev, or a crash-recovery regression). Close the app and reopen the project to recover.";
          console.error(text);
          set({ saveError: text });
          return;
        }
      }
      try {
        await serial(() => writeManifest(project));
      } catch (error) {
        console.error("Failed to save project.json:", error);
      }
    }

    // ---- structural deletes ----

    async function deleteChapter(chapterId: string): Promise<void> {
      const project = handle();
      const partId = state().chapters.find((c) => c.id === chapterId)?.partId ?? null;
      const run = async () => {
        const dirname = editor.getState().deleteChapter(chapterId);
        if (project && dirname && isSafeName(dirname)) {
          try {
            await fs.deleteDirectory(project, `${BODY}/${dirname}`);
          } catch (error) {
            console.error("Failed to delete chapter directory:", error);
          }
        }
        unread.scenes.delete(chapterId);
        if (partId && !state().chapters.some((c) => c.partId === partId)) {
          const s = state();
          const dirtyPartIds = new Set(s.dirtyPartIds);
          dirtyPartIds.delete(partId);
          editor.setState({ parts: s.parts.filter((p) => p.id !== partId), dirtyPartIds, isDirty: true });
        }
        if (project) await saveProject();
      };
      if (!project) return run();
      await fs.withTransaction(project, { operation: "deleteChapter", chapterIdSuffix: suffix(chapterId) }, run).catch((error) => {
        console.error("Failed to delete chapter:", error);
      });
    }

    async function deletePart(partId: string): Promise<void> {
      const project = handle();
      const run = async () => {
        const removed = state().chapters.filter((c) => c.partId === partId).map((c) => c.id);
        const dirnames = editor.getState().deletePart(partId);
        for (const id of removed) unread.scenes.delete(id);
        if (project) {
          for (const dirname of dirnames) {
            if (!isSafeName(dirname)) continue;
            try {
              await fs.deleteDirectory(project, `${BODY}/${dirname}`);
            } catch (error) {
              console.error("Failed to delete chapter directory:", dirname, error);
            }
          }
          await saveProject();
        }
      };
      if (!project) return run();
      await fs.withTransaction(project, { operation: "deletePart", partIdSuffix: suffix(partId) }, run).catch((error) => {
        console.error("Failed to delete part:", error);
      });
    }

    async function deleteScene(sceneId: string): Promise<void> {
      const project = handle();
      const chapterId = state().scenes.find((s) => s.id === sceneId)?.chapterId ?? null;
      const removed = editor.getState().deleteScene(sceneId);
      if (!removed) return;
      try {
        await hooks.sceneDeleted?.(sceneId, project);
      } catch (error) {
        console.error("Failed to remove the scene's snapshots:", error);
      }
      if (project && removed.filename && isSafeName(removed.filename) && isSafeName(removed.dirname)) {
        // Deleted now only when the manifest on disk no longer needs it, else by the save's clean-up.
        await fs.deleteFile(project, `${BODY}/${removed.dirname}/${removed.filename}`).catch((error) => {
          console.error("Failed to delete scene file:", error);
        });
      }
      if (chapterId) {
        const chapter = state().chapters.find((c) => c.id === chapterId);
        if (chapter && !state().scenes.some((s) => s.chapterId === chapterId) && !chapter.title && !chapter.synopsis) {
          await deleteChapter(chapterId);
          return;
        }
      }
      if (project) await saveProject().catch(() => {});
    }

    async function deleteSection(sectionId: string): Promise<void> {
      const project = handle();
      const removed = editor.getState().deleteSection(sectionId);
      if (!removed) return;
      if (project && removed.filename && isSafeName(removed.filename)) {
        await fs.deleteFile(project, `${sectionFolder(removed.category)}/${removed.filename}`).catch((error) => {
          console.error("Failed to delete section file:", error);
        });
      }
      if (project) await saveProject().catch(() => {});
    }

    // ---- loading ----

    async function loadProject(): Promise<void> {
      const project = handle();
      if (!project) return;
      const loadId = createId();
      const phases: Record<string, number> = {};
      const timed = <T>(phase: string, step: () => Promise<T>) => timedPhase(phases, phase, step);
      set({ loadError: null });
      unread = noUnreadEntries();
      unreadFiles.clear();
      onDisk = new Map();
      foldersById = null;
      await timed("cleanupTempFiles", () => fs.cleanupStaleTempFiles(project).catch(() => 0));
      await timed("readInterruptedTxn", async () => {
        const marker = await fs.readInterruptedTransaction(project);
        set({ interruptedTransaction: marker });
        if (marker) {
          hooks.reportError?.(new Error(`Interrupted transaction: ${String(marker.operation ?? "unknown")}`), {
            feature: "persistence", action: "load", kind: "project",
          });
        }
      });
      const start = now();
      hooks.breadcrumb?.("load", "project", {});
      try {
        const json = await timed("readProjectJson", async () => {
          const parsed = await fs.readProjectJson(project);
          if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) throw new Error("project.json is not a JSON object");
          return parsed as Record<string, unknown>;
        });
        rememberManifest(json);
        const summary = await timed("loadNewFormat", () => loadNewFormat(project, json));
        await records.loadAll(project, json, timed);
        hooks.setSpellCheckEnabled?.(state().spellCheckEnabled);
        const settings = (json.settings && typeof json.settings === "object" ? json.settings : {}) as Record<string, unknown>;
        hooks.loadProjectSettings?.(settings, state().getTotalWordCount());
        if (hooks.loadProjectFiles) {
          const files: ProjectFileReader = {
            listFiles: (folder) => fs.listDirectory(project, folder),
            readText: (path) => fs.readFile(project, path),
          };
          await timed("loadProjectFiles", () => hooks.loadProjectFiles!(files, settings));
        }
        const title = state().projectTitle;
        await timed("updateRecentProjectTitle", () => dirs.updateRecentProjectTitle(project, title));
        set({ lastSavedAt: isoNow() });
        if (hooks.indexManuscript) {
          const ragStart = now();
          hooks.indexManuscript().then(
            () => {
              if (handle() !== project || closing) return;
              const n = Math.round(now() - ragStart);
              console.log(`[loadProject] background ragIndex finished in ${n}ms`);
              void persistLoadTimings(project, { loadId, ragIndex_bg: n });
            },
            (error) => console.warn("RAG indexing failed:", error),
          );
        }
        const { cloudSync, projectId } = state();
        if (cloudSync && projectId && hooks.checkCloudSyncOnOpen) {
          const syncStart = now();
          Promise.resolve()
            .then(() => hooks.checkCloudSyncOnOpen!(project, projectId))
            .then(() => {
              if (handle() !== project || closing) return;
              const n = Math.round(now() - syncStart);
              console.log(`[loadProject] background cloudSyncCheck finished in ${n}ms`);
              void persistLoadTimings(project, { loadId, cloudSyncCheck_bg: n });
            })
            .catch(() => {});
        }
        hooks.breadcrumb?.("load", "project", { durationMs: Math.round(now() - start), ok: true });
        hooks.checkCloudSyncFolder?.(project);
        const report: Record<string, unknown> = {
          loadId,
          timestamp: isoNow(),
          totalSync: Math.round(now() - start),
          sceneCount: state().scenes.length,
          chapterCount: state().chapters.length,
          ...phases,
        };
        if (summary) report.loadNewFormat_diag = summary;
        console.log("[loadProject] sync phases (ms)", report);
        void persistLoadTimings(project, report);
      } catch (error) {
        set({ loadError: message(error) });
        console.error("Failed to load project:", error);
        hooks.breadcrumb?.("load", "project", { ok: false, errorCode: (error as { code?: string })?.code });
        hooks.reportError?.(error, { feature: "persistence", action: "load", kind: "project" });
        throw error;
      }
    }

    // ---- lifecycle ----

    function busy(on: boolean) {
      set({ isOpeningProject: on });
      hooks.setBusyCursor?.(on);
    }

    function hasUnsavedChanges(): boolean {
      const s = state();
      return (
        s.isDirty || s.navDirty || anyDirtySet(s) || records.hasUnsaved() || otherStoresDirty()
      );
    }

    async function closeProject(): Promise<void> {
      closing = true;
      try {
        try {
          await hooks.flushCursor?.();
        } catch (error) {
          console.warn("[closeProject] cursor flush failed (continuing):", error);
        }
        try {
          await hooks.cancelIndexing?.();
        } catch (error) {
          console.warn("[closeProject] RAG cancel failed (continuing):", error);
        }
        try {
          await hooks.cancelCloudSyncCheck?.();
        } catch (error) {
          console.warn("[closeProject] sync cancel failed (continuing):", error);
        }
        if (handle() && hasUnsavedChanges()) {
          try {
            await saveProject();
          } catch (error) {
            console.warn("[closeProject] pre-close save failed (continuing):", error);
          }
        }
      } finally {
        closing = false;
      }
      resetProject();
    }

    async function loadSeriesReferences(folder: string) {
      const stores = recordStoresOf();
      await series.loadSeriesReferences(folder, stores.characters, stores.locations);
    }

    async function switchBook(bookId: string): Promise<boolean> {
      const s = seriesStore.getState();
      const target = s.getBookPath(bookId);
      if (!s.seriesHandle || !target) return false;
      const folder = s.seriesHandle;
      await saveProject();
      seriesStore.getState().setActiveBook(bookId);
      await series.saveSeriesJson();
      resetProject(false);
      busy(true);
      try {
        await openFolder(target);
        await loadSeriesReferences(folder);
        busy(false);
        return true;
      } catch (error) {
        busy(false);
        set({ saveError: message(error) });
        console.error("Failed to switch book:", error);
        return false;
      }
    }

    function resetProject(withSeries = true) {
      if (withSeries) seriesStore.getState().reset();
      set({ projectHandle: null, lastSavedAt: null, saveError: null, loadError: null });
      unread = noUnreadEntries();
      unreadFiles.clear();
      onDisk = new Map();
      editor.getState().reset();
      records.clearAll();
      hooks.clearProjectStores?.();
      hooks.resetIndex?.();
    }

    async function openFolder(path: string): Promise<void> {
      set({ projectHandle: path, saveError: null });
      await loadProject();
      await hooks.onProjectLoaded?.(path);
    }

    async function createProject(title = "Untitled Project", path?: string, labels: StructuralLabels | null = null): Promise<boolean> {
      if (!path) return false;
      try {
        await closeProject();
        const project = await dirs.createProjectDirectory(path);
        set({ projectHandle: project, saveError: null });
        const created = isoNow();
        const chapter = createChapterRecord({ createdAt: created, modifiedAt: created });
        const scene = createSceneRecord({ chapterId: chapter.id, order: 0, createdAt: created, modifiedAt: created });
        const id = createId();
        for (const dir of [`${BODY}/chapter`, "reference/characters", "reference/locations", "styles"]) await fs.ensureDirectory(project, dir);
        const manifest = {
          id,
          title,
          modified: created,
          version: PROJECT_FORMAT_VERSION,
          settings: { ai: { mode: "passive" }, ...(labels ? { labels } : {}) },
          structure: {
            frontMatter: [],
            body: [{ type: "chapter", id: chapter.id, dir: "chapter", children: [{ type: "scene", id: scene.id, file: "001--scene-1.md" }] }],
            backMatter: [],
          },
        };
        await fs.writeProjectJson(project, manifest);
        await fs.writeFile(project, `${BODY}/chapter/_meta.yaml`, serializeChapterMeta(chapter));
        await fs.writeFile(project, `${BODY}/chapter/001--scene-1.md`, serializeSceneFile(scene, codec));
        rememberManifest(manifest);
        editor.getState().loadProject({
          projectId: id,
          projectTitle: title,
          parts: null,
          chapters: [{ ...chapter, _dirname: "chapter" }],
          scenes: [{ ...scene, _filename: "001--scene-1.md" }],
          frontMatter: [],
          backMatter: [],
          projectLabels: labels,
        });
        await dirs.updateRecentProjectTitle(project, title);
        set({ lastSavedAt: isoNow() });
        hooks.checkCloudSyncFolder?.(project);
        return true;
      } catch (error) {
        set({ saveError: message(error) });
        console.error("Failed to create project:", error);
        return false;
      }
    }

    async function openProject(): Promise<boolean> {
      const folder = await dirs.openProjectDirectory();
      if (!folder) return false;
      if (handle()) await closeProject();
      busy(true);
      set({ saveError: null });
      try {
        if (await series.isSeriesFolder(folder)) {
          const book = await series.openSeries(folder);
          await openFolder(book);
          await loadSeriesReferences(folder);
        } else {
          await openFolder(folder);
        }
        busy(false);
        return true;
      } catch (error) {
        busy(false);
        set({ saveError: message(error) });
        console.error("Failed to open project:", error);
        return false;
      }
    }

    async function openProjectFromArchive(): Promise<boolean> {
      try {
        if (!hooks.restoreArchive) throw new Error("Restoring archives is not available in this build.");
        const restored = await hooks.restoreArchive();
        if (!restored) return false;
        if (handle()) await closeProject();
        busy(true);
        const checked = await dirs.reopenProject(restored);
        if (!checked) throw new Error("Restored archive does not contain a valid project.");
        await openFolder(checked);
        busy(false);
        return true;
      } catch (error) {
        busy(false);
        set({ saveError: message(error) });
        console.error("Failed to restore project from archive:", error);
        return false;
      }
    }

    async function reopenProject(path: string): Promise<boolean> {
      busy(true);
      const checked = await dirs.reopenProject(path);
      if (!checked) {
        busy(false);
        return false;
      }
      try {
        if (handle()) await closeProject();
        await openFolder(checked);
        busy(false);
        return true;
      } catch (error) {
        busy(false);
        console.warn("Failed to reopen project:", error);
        return false;
      }
    }

    async function duplicateProject(): Promise<boolean> {
      const project = handle();
      if (!project) return false;
      try {
        await saveProject();
        const chosen = await dirs.openProjectDirectory();
        if (!chosen) return false;
        if (chosen === project || chosen.startsWith(`${project}/`)) {
          throw new Error("Cannot duplicate a project into its own folder.");
        }
        // A folder that already holds something gets the copy in a new sub-folder.
        let target = chosen;
        const existing = await fs.listFilesRecursive(chosen).catch(() => [] as string[]);
        const subdirs = await fs.listEntriesAbsolute(chosen).catch(() => [] as string[]);
        if (existing.length > 0 || subdirs.length > 0) {
          const base = `${slugify(state().projectTitle) || "project"}-copy`;
          const taken = new Set<string>(subdirs);
          target = `${chosen}/${uniqueName(base, taken)}`;
          await dirs.removeRecentProject(chosen);
          await dirs.addRecentProject(target);
        }
        await fs.copyDirectoryRecursive(project, target);
        await fs.deleteFile(target, "proselane-txn.json").catch(() => {});
        const json = (await fs.readProjectJson(target)) as Record<string, unknown>;
        json.id = createId();
        json.title = `${typeof json.title === "string" ? json.title : "Untitled Project"} (Copy)`;
        json.modified = isoNow();
        await fs.writeProjectJson(target, json);
        await openFolder(target);
        return true;
      } catch (error) {
        set({ saveError: message(error) });
        console.error("Failed to duplicate project:", error);
        return false;
      }
    }

    async function importFiles(mode: ImportMode = "files"): Promise<ImportResult | null> {
      hooks.setBusyCursor?.(true);
      try {
        const paths = mode === "folder" ? await dirs.openFolderForImport() : await dirs.openFilesForImport();
        if (!paths) return null;
        if (paths.length === 0) {
          set({
            importResult: { parts: [], chapters: [], scenes: [], frontMatter: [], backMatter: [], warnings: ["No importable files found in the selected folder."] },
          });
          return null;
        }
        if (!hooks.importFiles) throw new Error("Manuscript import is not available in this build.");
        const result = await hooks.importFiles(paths);
        set({ importResult: result });
        return result;
      } catch (error) {
        console.error("Import failed:", error);
        set({ saveError: message(error) });
        return null;
      } finally {
        hooks.setBusyCursor?.(false);
      }
    }

    async function createProjectFromImport(result: ImportResult, title = "Imported Project", path?: string): Promise<boolean> {
      if (!path) return false;
      set({ isCreatingProject: true });
      hooks.setBusyCursor?.(true);
      try {
        await closeProject();
        const project = await dirs.createProjectDirectory(path);
        set({ projectHandle: project, saveError: null });
        const written = await writeProjectFromRecords(fs, codec, project, title, result);
        rememberManifest(written.manifest);
        editor.getState().loadProject({
          projectId: written.manifest.id,
          projectTitle: title,
          projectSubtitle: result.subtitle ?? null,
          projectAuthor: result.author ?? null,
          projectGenre: result.genre ?? null,
          parts: result.parts.length > 0 ? result.parts : null,
          chapters: written.chapters,
          scenes: written.scenes,
          frontMatter: written.frontMatter,
          backMatter: written.backMatter,
        });
        if (written.locations.length > 0) recordStoresOf().locations?.load(written.locations as AnyRecord[]);
        await dirs.updateRecentProjectTitle(project, title);
        set({ lastSavedAt: isoNow(), isCreatingProject: false });
        hooks.checkCloudSyncFolder?.(project);
        return true;
      } catch (error) {
        set({ saveError: message(error), isCreatingProject: false });
        console.error("Failed to create project from import:", error);
        return false;
      } finally {
        hooks.setBusyCursor?.(false);
      }
    }

    return {
      projectHandle: null,
      isSaving: false,
      lastSavedAt: null,
      saveError: null,
      loadError: null,
      interruptedTransaction: null,
      autosaveEnabled: true,
      autosaveInterval: 30000,
      isAvailable: true,
      importResult: null,
      isCreatingProject: false,
      isOpeningProject: false,

      loadProject,
      async acknowledgeInterruptedTransaction() {
        const project = handle();
        if (project) await fs.clearInterruptedTransaction(project);
        set({ interruptedTransaction: null });
      },
      saveScene,
      saveSection,
      saveChapterMeta,
      cleanupChapterDirectory,
      saveProject,
      saveDirty,
      saveProjectJson,
      deleteChapter,
      deletePart,
      deleteScene,
      deleteSection,
      createProject,
      openProject,
      openProjectFromArchive,
      reopenProject,
      duplicateProject,
      closeProject,
      getRecentProjects: () => dirs.getRecentProjects(),
      removeRecentProject: (path) => dirs.removeRecentProject(path),
      importFiles,
      clearImportResult: () => set({ importResult: null }),
      createProjectFromImport,
      async savePersonalDictionary() {
        const project = handle();
        if (project) await records.savePersonalDictionary(project);
      },
      hasUnsavedChanges,
      openFolder,
      switchBook,
      loadSeriesReferences,
    };
  });

  return Object.assign(store, { isProjectClosing: () => closing });
}

export type PersistenceStore = ReturnType<typeof createPersistenceStore>;

export interface WrittenProject {
  manifest: ReturnType<typeof buildProjectJson> & { id: string };
  chapters: ChapterRecord[];
  scenes: SceneRecord[];
  frontMatter: SectionRecord[];
  backMatter: SectionRecord[];
  locations: Record<string, unknown>[];
}

/**
 * Writes a manuscript given as records (an import result) as a new project in an existing,
 * empty folder: chapter folders, scene and section files, the detected locations and
 * project.json, in that order. Returns the records with their file and folder names.
 */
export async function writeProjectFromRecords(
  fs: FileSystem,
  codec: BodyCodec,
  project: string,
  title: string,
  result: ImportResult,
): Promise<WrittenProject> {
  const created = isoNow();
  const id = createId();
  const taken = new Set<string>();
  const chapters = result.chapters.map((c, i) => {
    const base = slugify(c.title) || slugify(c.chapterType) || `chapter-${i + 1}`;
    const name = uniqueName(base === UNASSIGNED_DIR ? `${base}-1` : base, taken);
    taken.add(name);
    return { ...c, _dirname: name };
  });

  const locations: Record<string, unknown>[] = [];
  const locationIds = new Map<string, string>();
  const locationNames = new Set<string>();
  for (const scene of result.scenes) {
    const name = scene._locationName;
    if (!name || locationIds.has(name)) continue;
    const file = `${uniqueName(slugify(name) || "location", locationNames)}.json`;
    locationNames.add(file.replace(/\.json$/, ""));
    const location = { id: createId(), name, description: "", createdAt: created, modifiedAt: created, _filename: file, scope: "book" };
    locationIds.set(name, location.id);
    locations.push(location);
  }
  const scenes: SceneRecord[] = result.scenes.map(({ _locationName, ...scene }) => {
    if (!_locationName) return scene;
    const sameAsPlace = scene.title.trim().toLowerCase() === _locationName.trim().toLowerCase();
    return { ...scene, locationId: locationIds.get(_locationName) ?? scene.locationId, title: sameAsPlace ? "" : scene.title };
  });

  const written: SceneRecord[] = [];
  for (const chapter of chapters) {
    await fs.ensureDirectory(project, `${BODY}/${chapter._dirname}`);
    await fs.writeFile(project, `${BODY}/${chapter._dirname}/_meta.yaml`, serializeChapterMeta(chapter));
    const used = new Set<string>();
    for (const scene of scenes.filter((s) => s.chapterId === chapter.id).sort((a, b) => a.order - b.order)) {
      const name = freeFileName(sceneFileName(scene.order, scene.title), (n) => used.has(n));
      used.add(name);
      await fs.writeFile(project, `${BODY}/${chapter._dirname}/${name}`, serializeSceneFile(scene, codec));
      written.push({ ...scene, _filename: name });
    }
  }
  const writeSections = async (list: SectionRecord[], category: SectionCategory) => {
    if (list.length === 0) return [];
    const folder = sectionFolder(category);
    await fs.ensureDirectory(project, folder);
    const used = new Set<string>();
    const out: SectionRecord[] = [];
    for (const section of list) {
      const name = freeFileName(`${orderPrefix(section.order)}--${section.type}.md`, (n) => used.has(n));
      used.add(name);
      await fs.writeFile(project, `${folder}/${name}`, serializeSectionFile(section, codec));
      out.push({ ...section, _filename: name });
    }
    return out;
  };
  const frontMatter = await writeSections(result.frontMatter, "front");
  const backMatter = await writeSections(result.backMatter, "back");
  for (const dir of ["reference/characters", "reference/locations", "styles"]) await fs.ensureDirectory(project, dir);
  for (const l of locations) await fs.writeFile(project, `reference/locations/${l._filename as string}`, JSON.stringify(locationFile(l), null, 2));

  const manifest = {
    id,
    title,
    subtitle: result.subtitle ?? null,
    author: result.author ?? null,
    genre: result.genre ?? null,
    modified: created,
    version: PROJECT_FORMAT_VERSION,
    settings: { ai: { mode: "passive" } },
    structure: {
      frontMatter: sectionEntries(frontMatter),
      body: buildBody(result.parts, chapters, written),
      backMatter: sectionEntries(backMatter),
    },
  };
  await fs.writeFile(project, "project.json", serializeProjectJson(manifest));
  return { manifest: manifest as WrittenProject["manifest"], chapters, scenes: written, frontMatter, backMatter, locations };
}

export { isMissingError };

type HookSet = ProjectHooks & Record<string, unknown>;

// Hooks that several stores may each provide; every other hook keeps the last one given.
const CHAINED = [
  "loadProjectSettings",
  "markProjectSettingsClean",
  "clearProjectStores",
  "manifestWritten",
  "loadProjectFiles",
  "onProjectLoaded",
  "sceneDeleted",
  "manifestExtras",
  "projectSettingsDirty",
  "pendingProjectFiles",
] as const;

/**
 * Hook sets merged so that the store-level hooks run for every set, in order: manifest extras
 * are merged, dirty answers or-ed, pending files concatenated, the rest called one after another.
 */
export function combineProjectHooks(...sets: ProjectHooks[]): ProjectHooks {
  const out: HookSet = Object.assign({}, ...sets);
  const all = (name: (typeof CHAINED)[number]) =>
    sets.map((s) => s[name] as ((...args: never[]) => unknown) | undefined).filter((f) => f !== undefined);
  for (const name of CHAINED) {
    const fns = all(name);
    if (fns.length < 2) continue;
    if (name === "manifestExtras") out.manifestExtras = () => Object.assign({}, ...fns.map((f) => f())) as ManifestExtras;
    else if (name === "projectSettingsDirty") out.projectSettingsDirty = () => fns.some((f) => f());
    else if (name === "pendingProjectFiles") out.pendingProjectFiles = () => fns.flatMap((f) => (f() as ReturnType<NonNullable<ProjectHooks["pendingProjectFiles"]>>) ?? []);
    else if (name === "loadProjectFiles" || name === "onProjectLoaded" || name === "sceneDeleted") {
      out[name] = async (...args: never[]) => {
        for (const f of fns) await (f as (...a: never[]) => unknown)(...args);
      };
    } else {
      out[name] = (...args: never[]) => {
        for (const f of fns) (f as (...a: never[]) => unknown)(...args);
      };
    }
  }
  return out;
}
