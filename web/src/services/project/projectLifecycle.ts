// The project's lifecycle: creating, opening (a project folder, a series, an archive, a recent
// project), duplicating, switching the book of a series, importing into a new project, and
// closing, which saves what is unsaved and empties every store of the project.
import { pictureCodec } from "./pictureAddresses";
import { errorMessage as message } from "../../platform/errors";
import { PROJECT_FORMAT_VERSION, UNASSIGNED_DIR, createId, isoNow, orderPrefix, sceneFileName, serializeProjectJson, slugify, uniqueName } from "./format";
import type { FileSystem } from "./fileSystem";
import { buildBody, buildProjectJson, sectionEntries } from "./manifest";
import { type BodyCodec, type ChapterRecord, type SceneRecord, type SectionCategory, type SectionRecord, createChapterRecord, createSceneRecord } from "./manuscript";
import { BODY, type ImportMode, type ImportResult, type ProjectContext, freeFileName, sectionFolder } from "./projectEnv";
import { type ProjectLoader, readManifest } from "./projectLoad";
import { ProjectLockedError } from "./projectLock";
import { describeCreateFailure, describeProjectWrittenElsewhere, isProjectFolderGoneError } from "./saveFailure";
import type { ProjectSaver } from "./projectSave";
import { type AnyRecord, locationFile } from "./recordFiles";
import { serializeChapterMeta, serializeSceneFile, serializeSectionFile } from "./sceneFiles";
import type { StructuralLabels } from "../displayPreferences";
import { writeImportedPictures } from "../import/pictures";

export function createProjectLifecycle(ctx: ProjectContext, load: ProjectLoader, save: ProjectSaver) {
  const { fs, dirs, codec, hooks, records, series } = ctx;
  const disk = ctx.folder;
  const set = ctx.set;
  const handle = ctx.handle;
  const state = ctx.state;

  function busy(on: boolean) {
    set({ isOpeningProject: on });
    hooks.setBusyCursor?.(on);
  }

  /** The outgoing project's background work is stopped before anything of it is reset. */
  async function quiesce(): Promise<void> {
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
  }

  async function closeProject(options: { discard?: boolean } = {}): Promise<void> {
    ctx.closing = true;
    try {
      await quiesce();
      // A load that is still reading chapters finishes first.
      await ctx.serial(async () => {});
      if (handle() && !options.discard) {
        try {
          // Chapters deleted from outside are written again even when nothing else changed.
          await (save.needsSave() ? save.saveProject() : save.saveVanished());
        } catch (error) {
          console.warn("[closeProject] pre-close save failed (continuing):", error);
        }
      }
    } finally {
      ctx.closing = false;
    }
    resetProject();
  }

  async function loadSeriesReferences(folder: string) {
    const stores = ctx.recordStores();
    await series.loadSeriesReferences(folder, stores.characters, stores.locations);
  }

  // A switch runs to its end before another may start.
  let switching = false;

  async function switchBook(bookId: string): Promise<boolean> {
    if (switching) return false;
    switching = true;
    try {
      return await switchBookNow(bookId);
    } finally {
      switching = false;
    }
  }

  async function switchBookNow(bookId: string): Promise<boolean> {
    const s = ctx.seriesStore.getState();
    const target = s.getBookPath(bookId);
    if (!s.seriesHandle || !target) return false;
    const folder = s.seriesHandle;
    // A failed save stops the switch (its message is in saveError) and is raised.
    await save.saveProject();
    ctx.seriesStore.getState().setActiveBook(bookId);
    await series.saveSeriesJson();
    ctx.closing = true;
    try {
      await quiesce();
    } finally {
      ctx.closing = false;
    }
    resetProject(false);
    busy(true);
    try {
      await openFolder(target);
      await loadSeriesReferences(folder);
      busy(false);
      return true;
    } catch (error) {
      busy(false);
      set({ saveError: message(error), openFailure: message(error) });
      console.error("Failed to switch book:", error);
      return false;
    }
  }

  async function saveSeriesRecord(kind: "character" | "location", id: string): Promise<void> {
    const adapter = kind === "character" ? ctx.recordStores().characters : ctx.recordStores().locations;
    const record = adapter?.all().find((r) => r.id === id);
    if (record) await series.saveSeriesRecord(kind, record);
  }

  // Folders whose lock named another folder of this program: moved there while open here.
  const movedHere = new Map<string, string>();

  /** Takes the folder's lock for this program, or refuses with who has the project open. */
  async function lockFolder(folder: string): Promise<void> {
    const { heldBy, movedFrom } = await fs.lockProject(folder);
    if (heldBy) throw new ProjectLockedError(folder, heldBy);
    if (movedFrom) movedHere.set(folder, movedFrom);
  }

  function resetProject(withSeries = true) {
    const closed = handle();
    if (closed) void fs.unlockProject(closed).catch((error) => console.warn("Failed to give the project's lock back:", error));
    if (withSeries) ctx.seriesStore.getState().reset();
    set({ projectHandle: null, lastSavedAt: null, saveError: null, loadError: null, loadWarnings: [], loadingChapters: false });
    disk.clear();
    ctx.editor.getState().reset();
    records.clearAll();
    hooks.clearProjectStores?.();
    hooks.resetIndex?.();
  }

  async function openFolder(path: string): Promise<void> {
    // Open elsewhere: refused before anything of this one is read or the handle set.
    await lockFolder(path);
    set({ projectHandle: path, saveError: null });
    const from = movedHere.get(path);
    movedHere.delete(path);
    try {
      await load.loadProject();
      await hooks.onProjectLoaded?.(path);
      // Opened again after it moved: what was typed at its old place since is brought along.
      if (from) await hooks.openedAfterMove?.(from, path);
    } catch (error) {
      // A project that did not load is not left open: nothing could save over its files.
      const loadError = ctx.get().loadError ?? message(error);
      resetProject();
      set({ loadError, interruptedTransaction: null });
      throw error;
    }
  }

  /** Reads the manifest of a project folder before the open project is closed; raises a worded error. */
  async function checkOpenable(folder: string): Promise<void> {
    // Of a series, its own file; its book is checked by the open.
    if (await series.isSeriesFolder(folder)) await series.readSeries(folder);
    else await readManifest(fs, folder);
  }

  /**
   * A failed open: the interface is told why. `saveError` carries it too when no project is
   * open any more; a project that is still open keeps its own save state.
   */
  function openFailed(error: unknown, log: string, withSaveError = true) {
    busy(false);
    const text = message(error);
    set({ openFailure: text, ...(withSaveError && !handle() ? { saveError: text } : {}) });
    (withSaveError ? console.error : console.warn)(log, error);
  }

  /** A failed create: the dialog shows why; a project that is still open keeps its own save state. */
  function createFailed(error: unknown, log: string, path: string) {
    const text = describeCreateFailure(message(error), path);
    set({ createFailure: text, ...(!handle() ? { saveError: text } : {}) });
    console.error(log, error);
  }

  async function createProject(title = "Untitled Project", path?: string, labels: StructuralLabels | null = null): Promise<boolean> {
    if (!path) return false;
    set({ createFailure: null });
    try {
      // The new project is written in full before the open one closes: a failure leaves that one open.
      const project = await dirs.createProjectDirectory(path);
      await lockFolder(project);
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
      await fs.writeFile(project, `${BODY}/chapter/001--scene-1.md`, serializeSceneFile(scene, pictureCodec(codec, project)));
      await closeProject();
      set({ projectHandle: project, saveError: null });
      disk.remember(manifest);
      ctx.editor.getState().loadProject({
        projectId: id,
        projectTitle: title,
        parts: null,
        chapters: [{ ...chapter, _dirname: "chapter" }],
        scenes: [{ ...scene, _filename: "001--scene-1.md" }],
        frontMatter: [],
        backMatter: [],
        projectLabels: labels,
      });
      // The stores take the new project's settings as an open would, and the day's session starts now.
      hooks.loadProjectSettings?.(manifest.settings, 0);
      await dirs.addRecentProject(project);
      await dirs.updateRecentProjectTitle(project, title);
      set({ lastSavedAt: isoNow() });
      hooks.checkCloudSyncFolder?.(project);
      return true;
    } catch (error) {
      createFailed(error, "Failed to create project:", path);
      return false;
    }
  }

  async function openProject(): Promise<boolean> {
    const folder = await dirs.openProjectDirectory();
    if (!folder) return false;
    busy(true);
    try {
      await switchTo(folder, async () => {
        set({ saveError: null });
        if (await series.isSeriesFolder(folder)) {
          const book = await series.openSeries(folder);
          await openFolder(book);
          await loadSeriesReferences(folder);
        } else {
          await openFolder(folder);
        }
      });
      await dirs.addRecentProject(folder, ctx.editor.getState().projectTitle || undefined);
      busy(false);
      return true;
    } catch (error) {
      openFailed(error, "Failed to open project:");
      return false;
    }
  }

  // What is open closes only once the new folder's project file has been read.
  async function switchTo(folder: string, open: () => Promise<void> = () => openFolder(folder)): Promise<void> {
    await checkOpenable(folder);
    // A project open in another program is refused before the open one closes.
    if (handle() !== folder && !(await series.isSeriesFolder(folder))) await lockFolder(folder);
    if (handle()) await closeProject();
    set({ openFailure: null });
    await open();
  }

  async function openProjectFromArchive(): Promise<boolean> {
    try {
      if (!hooks.restoreArchive) throw new Error("Restoring archives is not available in this build.");
      const restored = await hooks.restoreArchive();
      if (!restored) return false;
      busy(true);
      const checked = await dirs.reopenProject(restored);
      if (!checked) throw new Error("Restored archive does not contain a valid project.");
      await switchTo(checked);
      busy(false);
      return true;
    } catch (error) {
      openFailed(error, "Failed to restore project from archive:");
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
      await switchTo(checked);
      busy(false);
      return true;
    } catch (error) {
      openFailed(error, "Failed to reopen project:", false);
      return false;
    }
  }

  /** The folder a copy of `project` goes into, as the author chose it; null when cancelled. */
  async function chooseCopyFolder(project: string): Promise<string | null> {
    const chosen = await dirs.openProjectDirectory();
    if (!chosen) return null;
    if (chosen === project || chosen.startsWith(`${project}/`)) {
      throw new Error("Cannot duplicate a project into its own folder.");
    }
    // A folder that already holds something gets the copy in a new sub-folder.
    const existing = await fs.listFilesRecursive(chosen).catch(() => [] as string[]);
    const subdirs = await fs.listEntriesAbsolute(chosen).catch(() => [] as string[]);
    if (existing.length === 0 && subdirs.length === 0) return chosen;
    const base = `${slugify(state().projectTitle) || "project"}-copy`;
    return `${chosen}/${uniqueName(base, new Set<string>(subdirs))}`;
  }

  async function duplicateProject(): Promise<boolean> {
    const project = handle();
    if (!project) return false;
    try {
      try {
        await save.saveProject();
      } catch (error) {
        // Its folder was moved or deleted while open: nothing is left to copy but what is in memory.
        if (isProjectFolderGoneError(message(error)) && !ctx.seriesStore.getState().seriesHandle) return await writeOpenProjectElsewhere(project);
        throw error;
      }
      const target = await chooseCopyFolder(project);
      if (!target) return false;
      await fs.copyDirectoryRecursive(project, target);
      await fs.deleteFile(target, "proselane-txn.json").catch(() => {});
      const json = (await fs.readProjectJson(target)) as Record<string, unknown>;
      json.id = createId();
      json.title = `${typeof json.title === "string" ? json.title : "Untitled Project"} (Copy)`;
      json.modified = isoNow();
      await fs.writeProjectJson(target, json);
      await openFolder(target);
      await dirs.addRecentProject(target, ctx.editor.getState().projectTitle || undefined);
      return true;
    } catch (error) {
      set({ saveError: message(error) });
      console.error("Failed to duplicate project:", error);
      return false;
    }
  }

  function restoreMissingScene(id: string, html: string, wordCount: number): boolean {
    const missing = disk.missingScenes.get(id);
    const chapter = missing && state().chapters.find((c) => c.id === missing.chapterId);
    if (!missing || !chapter?._dirname || state().scenes.some((x) => x.id === id)) return false;
    const dir = chapter._dirname;
    disk.missingScenes.delete(id);
    const kept = (disk.unread.scenes.get(chapter.id) ?? []).filter((k) => k.entry?.id !== id);
    disk.unread.scenes.set(chapter.id, kept);
    disk.unreadFiles.delete(`${BODY}/${dir}/${missing.file}`);
    const scene = { ...createSceneRecord({ chapterId: chapter.id, order: missing.index, content: html, wordCount }), id, _filename: missing.file };
    ctx.editor.setState({ scenes: [...state().scenes, scene] });
    ctx.editor.getState().markSceneDirty(id);
    // The open's words that the file, or the chapter's folder, could not be read no longer hold.
    const gone = [`“${dir}/${missing.file}”`];
    if (disk.skippedDirs.has(dir)) {
      // A chapter whose folder was missing: its folder and details are written again with the scene.
      disk.skippedDirs.delete(dir);
      ctx.editor.setState({ dirtyChapterMetaIds: new Set([...state().dirtyChapterMetaIds, chapter.id]) });
      if (kept.length === 0) gone.push(`the chapter folder “${dir}”`);
    }
    set({ loadWarnings: ctx.get().loadWarnings.filter((w) => !gone.some((g) => w.includes(g))) });
    return true;
  }

  /** Everything of the open project in memory, marked to be written by the next full save. */
  function markEverythingUnsaved(): void {
    const e = ctx.editor.getState();
    ctx.editor.setState({
      dirtySceneIds: new Set(e.scenes.map((x) => x.id)),
      dirtyChapterMetaIds: new Set(e.chapters.map((x) => x.id)),
      dirtySectionIds: new Set([...e.frontMatter, ...e.backMatter].map((x) => x.id)),
      dirtyPartIds: new Set((e.parts ?? []).map((x) => x.id)),
      isDirty: true,
      navDirty: true,
    });
  }

  /**
   * The open project's folder is gone (moved, renamed or deleted while open): the project as it
   * is in memory is written whole into a folder the author chooses, and goes on from there with
   * its lock and its journal. What was only on disk (pictures, snapshots) cannot be written.
   */
  async function writeOpenProjectElsewhere(from: string): Promise<boolean> {
    const target = await chooseCopyFolder(from);
    if (!target) return false;
    const project = await dirs.createProjectDirectory(target);
    await lockFolder(project);
    try {
      for (const dir of [BODY, "reference/characters", "reference/locations", "styles"]) await fs.ensureDirectory(project, dir);
    } catch (error) {
      void fs.unlockProject(project).catch(() => {});
      throw error;
    }
    void fs.unlockProject(from).catch((error) => console.warn("Failed to give the project's lock back:", error));
    // Nothing of the old folder is at the new place: every name is free, every file written new.
    // What was left out at the open stayed there; the fields of project.json it does not know go along.
    const leftOut = disk.unreadFiles.size + disk.skippedDirs.size > 0;
    const kept = disk.kept;
    disk.clear();
    disk.kept = kept;
    set({ projectHandle: project, saveError: null });
    markEverythingUnsaved();
    await records.saveDirtyRecords(project, true);
    await records.savePersonalDictionary(project);
    await save.saveProject();
    await dirs.addRecentProject(project, state().projectTitle || undefined);
    hooks.projectMoved?.(from, project);
    hooks.checkCloudSyncFolder?.(project);
    set({ saveFailureNotice: null, saveRecoveredNotice: describeProjectWrittenElsewhere(from, project, leftOut) });
    return true;
  }

  async function importFiles(mode: ImportMode = "files"): Promise<ImportResult | null> {
    hooks.setBusyCursor?.(true);
    set({ importFailure: null });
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
      set({ saveError: message(error), importFailure: message(error) });
      return null;
    } finally {
      hooks.setBusyCursor?.(false);
    }
  }

  async function createProjectFromImport(result: ImportResult, title = "Imported Project", path?: string): Promise<boolean> {
    if (!path) return false;
    set({ isCreatingProject: true, createFailure: null });
    hooks.setBusyCursor?.(true);
    try {
      // Written in full before the open project closes: a failure leaves that one open.
      const project = await dirs.createProjectDirectory(path);
      await lockFolder(project);
      const written = await writeProjectFromRecords(fs, codec, project, title, result);
      await closeProject();
      set({ projectHandle: project, saveError: null });
      disk.remember(written.manifest);
      ctx.editor.getState().loadProject({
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
      if (written.locations.length > 0) ctx.recordStores().locations?.load(written.locations as AnyRecord[]);
      await dirs.addRecentProject(project);
      await dirs.updateRecentProjectTitle(project, title);
      set({ lastSavedAt: isoNow(), isCreatingProject: false });
      hooks.checkCloudSyncFolder?.(project);
      // The new manuscript's retrieval index is built in the background, as after an open.
      hooks.indexManuscript?.().catch((error) => console.warn("RAG indexing failed:", error));
      return true;
    } catch (error) {
      set({ isCreatingProject: false });
      createFailed(error, "Failed to create project from import:", path);
      return false;
    } finally {
      hooks.setBusyCursor?.(false);
    }
  }

  return {
    closeProject,
    loadSeriesReferences,
    switchBook,
    createSeries: series.createSeries,
    addBookToSeries: series.addBookToSeries,
    saveSeriesJson: series.saveSeriesJson,
    saveSeriesCharacter: (id: string) => saveSeriesRecord("character", id),
    saveSeriesLocation: (id: string) => saveSeriesRecord("location", id),
    openFolder,
    createProject,
    openProject,
    openProjectFromArchive,
    reopenProject,
    duplicateProject,
    restoreMissingScene,
    importFiles,
    createProjectFromImport,
  };
}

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
 * empty folder: its pictures, chapter folders, scene and section files, the detected locations
 * and project.json, in that order. Returns the records with their file and folder names.
 */
export async function writeProjectFromRecords(
  fs: FileSystem,
  codec: BodyCodec,
  project: string,
  title: string,
  imported: ImportResult,
): Promise<WrittenProject> {
  // The pictures first: the text then points at the files the project holds.
  const result = await writeImportedPictures(fs, project, imported);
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
      await fs.writeFile(project, `${BODY}/${chapter._dirname}/${name}`, serializeSceneFile(scene, pictureCodec(codec, project)));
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
      await fs.writeFile(project, `${folder}/${name}`, serializeSectionFile(section, pictureCodec(codec, project)));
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
