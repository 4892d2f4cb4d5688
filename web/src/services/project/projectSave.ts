// Saving a project: the incremental save (what the dirty sets name) and the full save, each in
// one transaction that writes scene, section and chapter files first and project.json last,
// removing orphans only after the new manifest is on disk; the structural deletes; and `save`,
// the one way autosave, Save and the close guard start a save.
import { convertAhead } from "./markdown";
import { pictureCodec, portablePictures } from "./pictureAddresses";
import { errorMessage as message } from "../../platform/errors";
import { FilesNotWrittenError } from "../../platform/fs";
import { nextTask } from "../../utils/nextTask";
import { typingGap } from "../../utils/typingGap";
import { UNASSIGNED_DIR, chapterFolderName, isoNow, sceneFileName, sectionFileName } from "./format";
import { isMissingError, isSafeName } from "./fileSystem";
import { buildProjectJson, cachedStructureIndent, manifestHead, manifestTextWithStructure } from "./manifest";
import { type ManifestField, mergeOutsideManifest } from "./manifestMerge";
import type { ManifestResolution } from "./fileSystem";
import { serializeProjectJson } from "./format";
import { BODY, type ProjectContext, type SaveMode, type SaveOutcome, freeFileName, idSuffix, sectionFolder } from "./projectEnv";
import type { ChapterRecord, SceneRecord, SectionRecord } from "./manuscript";
import type { ProjectState } from "./projectState";
import { serializeChapterMeta, serializeSceneFile, serializeSectionFile } from "./sceneFiles";

/** Scene texts at least this long are written in a gap of the typing. */
const LONG_WRITE_CHARS = 256 * 1024;

export function createProjectSaver(ctx: ProjectContext) {
  const { fs, codec, hooks, records } = ctx;
  const disk = ctx.folder;
  const set = ctx.set;
  const handle = ctx.handle;
  const state = ctx.state;
  const now = () => performance.now();
  // The phase timings of the last 20 incremental saves, oldest first (in memory only).
  const timings: Record<string, number>[] = [];
  let timing: Record<string, number> = {};
  /** Adds the time `step` takes to the phase's figure of the save being timed. */
  function timed<T>(phase: string, step: () => T): T {
    const start = now();
    const out = step();
    const add = () => (timing[phase] = (timing[phase] ?? 0) + now() - start);
    if (out instanceof Promise) return out.finally(add) as T;
    add();
    return out;
  }

  async function afterWrite() {
    await hooks.afterSaveWrite?.();
  }

  /** The folder a chapter's save gives it. */
  function chapterFolderFor(chapter: ChapterRecord, chapters: readonly ChapterRecord[]): string {
    const others = new Set(chapters.filter((c) => c.id !== chapter.id && c._dirname).map((c) => c._dirname!));
    // Folders of chapters that were left out at load belong to them still.
    for (const dir of disk.skippedDirs) others.add(dir);
    // The base name is never the reserved folder of unassigned scenes.
    return chapterFolderName(chapter.title, chapter.chapterType, others);
  }

  /** The file name a scene's save gives it in `folder`. */
  function sceneFileFor(scene: SceneRecord, folder: string, scenes: readonly SceneRecord[]): string {
    const siblings = scenes.filter((s) => s.chapterId === scene.chapterId);
    return freeFileName(sceneFileName(scene.order, scene.title), (n) => disk.nameTaken(folder, n, scene.id, siblings));
  }

  /** The file name a section's save gives it in its folder. */
  function sectionFileFor(section: SectionRecord): string {
    const list = section.category === "front" ? state().frontMatter : state().backMatter;
    return freeFileName(sectionFileName(section.order, section.type), (n) => disk.nameTaken(sectionFolder(section.category), n, section.id, list));
  }

  async function saveChapterMeta(chapterId: string): Promise<string | null> {
    const project = handle();
    if (!project) return null;
    const chapters = state().chapters;
    const chapter = chapters.find((c) => c.id === chapterId);
    if (!chapter) return null;
    const name = chapterFolderFor(chapter, chapters);
    let folder = name;
    if (chapter._dirname && chapter._dirname !== name) {
      try {
        await fs.renameEntry(project, `${BODY}/${chapter._dirname}`, `${BODY}/${name}`);
        // The files keep their names; the manifest on disk still names the old folder until rewritten.
        const moved = disk.onDisk.get(`${BODY}/${chapter._dirname}`);
        if (moved) disk.onDisk.set(`${BODY}/${name}`, new Map(moved));
      } catch (error) {
        console.error(`Failed to rename chapter dir: ${chapter._dirname} → ${name}`, error);
        folder = chapter._dirname;
      }
    } else if (!chapter._dirname) {
      await fs.ensureDirectory(project, `${BODY}/${name}`);
    }
    // Details that could not be read at the open are kept beside the new ones.
    const damaged = disk.damagedMeta.get(chapterId);
    if (damaged) await fs.writeFile(project, `${BODY}/${folder}/${damaged.copy}`, damaged.text);
    await fs.writeFile(project, `${BODY}/${folder}/_meta.yaml`, serializeChapterMeta(chapter));
    if (damaged) disk.damagedMeta.delete(chapterId);
    await afterWrite();
    if (chapter._dirname !== folder) ctx.editor.getState().setChapterDirname(chapterId, folder);
    return folder;
  }

  async function saveScene(sceneId: string): Promise<void> {
    const project = handle();
    if (!project) return;
    const scene = state().scenes.find((s) => s.id === sceneId);
    if (!scene) return;
    const start = now();
    hooks.breadcrumb?.("save", "scene", { idSuffix: idSuffix(sceneId) });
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
      // A long scene's Markdown is converted ahead in slices, and its file handed to the program (one
      // message, which holds the page) between two keys.
      if ((scene.content?.length ?? 0) >= LONG_WRITE_CHARS) {
        await convertAhead(portablePictures(scene.content ?? "", project));
        await typingGap();
      }
      const current = state().scenes.find((s) => s.id === sceneId) ?? scene;
      const name = sceneFileFor(current, folder, state().scenes);
      await fs.writeFile(project, `${folder}/${name}`, serializeSceneFile(current, pictureCodec(codec, project)));
      await afterWrite();
      await dropAdoptedFile(project, folder, current, name);
      if (name !== current._filename) ctx.editor.getState().setSceneFilename(sceneId, name);
      hooks.breadcrumb?.("save", "scene", { idSuffix: idSuffix(sceneId), durationMs: Math.round(now() - start), ok: true });
    } catch (error) {
      hooks.breadcrumb?.("save", "scene", { idSuffix: idSuffix(sceneId), ok: false, errorCode: (error as { code?: string })?.code });
      hooks.reportError?.(error, { feature: "persistence", action: "save", kind: "scene" });
      throw error;
    }
  }

  /**
   * A hand-written unassigned file, now written under the scene's own name: the old file goes,
   * or every open would read its text again as another scene. No manifest names it.
   */
  async function dropAdoptedFile(project: string, folder: string, scene: SceneRecord, name: string): Promise<void> {
    const previous = scene._filename;
    if (!previous || previous === name || disk.adoptedFiles.get(`${folder}/${previous}`) !== scene.id) return;
    if (state().scenes.some((s) => s.id !== scene.id && s.chapterId === scene.chapterId && s._filename === previous)) return;
    disk.adoptedFiles.delete(`${folder}/${previous}`);
    await fs.deleteFile(project, `${folder}/${previous}`).catch(() => {});
  }

  async function saveSection(sectionId: string): Promise<void> {
    const project = handle();
    if (!project) return;
    const section = state().getSectionById(sectionId);
    if (!section) return;
    const folder = sectionFolder(section.category);
    const list = section.category === "front" ? state().frontMatter : state().backMatter;
    await fs.ensureDirectory(project, folder);
    const name = sectionFileFor(section);
    await fs.writeFile(project, `${folder}/${name}`, serializeSectionFile(section, pictureCodec(codec, project)));
    await afterWrite();
    const previous = section._filename;
    // The old file goes only when nothing else, on disk or in memory, still names it.
    if (previous && previous !== name && !disk.nameTaken(folder, previous, sectionId, list) && disk.onDisk.get(folder)?.get(previous) !== sectionId) {
      await fs.deleteFile(project, `${folder}/${previous}`).catch(() => {});
    }
    if (name !== section._filename) ctx.editor.getState().setSectionFilename(sectionId, name);
  }

  async function cleanupChapterDirectory(chapterId: string): Promise<void> {
    const project = handle();
    if (project) await removeOrphans(project, chapterId, listChapterFolder(project, chapterId));
  }

  /** The files of a chapter's folder with the folder, or null (no folder, or it cannot be listed). */
  function listChapterFolder(project: string, chapterId: string): Promise<{ folder: string; files: string[] } | null> {
    const dirname = state().chapters.find((c) => c.id === chapterId)?._dirname;
    if (!dirname) return Promise.resolve(null);
    const folder = `${BODY}/${dirname}`;
    return fs.listDirectory(project, folder).then((files) => ({ folder, files }), () => null);
  }

  // Set when a save finds files of a chapter gone from disk (its folder deleted from outside).
  let lostFiles = false;
  // What was found gone, told to the author once it is written again.
  let lostNotices: string[] = [];

  /**
   * Marks for writing what a listed chapter folder lacks: its `_meta.yaml` and the files of its
   * scenes. The listing may predate the save's own writes; a file marked then is written twice.
   * `folderGone`: the folder itself is not there.
   */
  function markLostFiles(chapterId: string, folder: string, files: readonly string[], folderGone = false): void {
    const present = new Set(files);
    const editor = ctx.editor.getState();
    const chapter = editor.chapters.find((c) => c.id === chapterId);
    const lost = editor.scenes.filter(
      (s) => s.chapterId === chapterId && s._filename && !present.has(s._filename) && !disk.unreadFiles.has(`${folder}/${s._filename}`),
    );
    for (const scene of lost) ctx.editor.getState().markSceneDirty(scene.id);
    if (!present.has("_meta.yaml") && chapter) {
      const dirty = ctx.editor.getState().dirtyChapterMetaIds;
      if (!dirty.has(chapterId)) ctx.editor.setState({ dirtyChapterMetaIds: new Set([...dirty, chapterId]), isDirty: true });
      lostFiles = true;
    }
    if (lost.length > 0) {
      lostFiles = true;
      console.warn(`Files of ${folder} were missing on disk; the chapter is written again:`, lost.map((s) => s._filename));
    }
    const named = (title: unknown, what: string) => (typeof title === "string" && title.trim() !== "" ? `${what} “${title}”` : `an untitled ${what}`);
    if (folderGone && chapter) {
      lostNotices.push(`The folder of the chapter “${chapter.title || chapter._dirname}” was deleted by another program; Proselane wrote it again.`);
    } else {
      // Only files the manifest on disk names were there before: a file this save is still writing is not told.
      const known = disk.onDisk.get(folder);
      for (const scene of lost) {
        if (known?.get(scene._filename!) !== scene.id) continue;
        lostNotices.push(`The file of the ${named(scene.title, "scene")}${chapter ? ` in “${chapter.title || chapter._dirname}”` : ""} was deleted by another program; Proselane wrote it again.`);
      }
    }
  }

  /** Chapters whose folder is gone from disk, whichever the save touched: each is written again whole. */
  async function markVanishedChapters(project: string): Promise<void> {
    const chapters = state().chapters.filter((c) => c._dirname);
    if (chapters.length === 0) return;
    let present: Set<string>;
    try {
      present = new Set(await fs.listSubdirectories(project, BODY));
    } catch (error) {
      // A folder that cannot be listed tells nothing; one that is gone lost every chapter.
      if (!isMissingError(error)) return;
      present = new Set();
    }
    // A chapter whose folder was already missing at the open is not written again unasked.
    for (const c of chapters) if (!present.has(c._dirname!) && !disk.skippedDirs.has(c._dirname!)) markLostFiles(c.id, `${BODY}/${c._dirname}`, [], true);
  }

  /** Deletes the scene files of a listed chapter folder that no scene of the chapter uses, and marks what it lacks. */
  async function removeOrphans(project: string, chapterId: string, listing: Promise<{ folder: string; files: string[] } | null>): Promise<void> {
    try {
      const listed = await listing;
      if (!listed) return;
      const { folder, files } = listed;
      markLostFiles(chapterId, folder, files);
      const used = new Set(state().scenes.filter((s) => s.chapterId === chapterId).map((s) => s._filename));
      for (const file of files) {
        if (!file.endsWith(".md") || used.has(file) || disk.unreadFiles.has(`${folder}/${file}`)) continue;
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
          if (file.endsWith(".md") && !used.has(file) && !disk.unreadFiles.has(`${folder}/${file}`)) await fs.deleteFile(project, `${folder}/${file}`);
        }
      } catch {
        // Tried again by the next save.
      }
    }
  }

  const PROJECT_FIELDS: Record<ManifestField, "projectTitle" | "projectSubtitle" | "projectAuthor" | "projectGenre"> = {
    title: "projectTitle",
    subtitle: "projectSubtitle",
    author: "projectAuthor",
    genre: "projectGenre",
  };

  /**
   * project.json as another program left it: its new title and the like, and the chapters and
   * scenes it added (kept in the manifest as entries not loaded, so they open next time), are
   * taken; the manifest to write is built again with them.
   */
  function mergeManifest(base: string | null, theirs: string): ManifestResolution {
    const parse = (text: string | null) => {
      try {
        return text === null ? null : (JSON.parse(text) as unknown);
      } catch {
        return null;
      }
    };
    const s = state();
    const merge = mergeOutsideManifest(parse(base), parse(theirs), {
      fields: { title: s.projectTitle, subtitle: s.projectSubtitle, author: s.projectAuthor, genre: s.projectGenre },
      partIds: new Set(s.parts.map((p) => p.id)),
      chapterIds: new Set(s.chapters.map((c) => c.id)),
      sceneIds: new Set(s.scenes.map((x) => x.id)),
    });
    const adopted: Record<string, unknown> = {};
    for (const [field, value] of Object.entries(merge.adopt)) adopted[PROJECT_FIELDS[field as ManifestField]] = field === "title" ? String(value ?? "") : (value ?? null);
    if (Object.keys(adopted).length > 0) ctx.editor.setState(adopted);
    if (merge.body.length + merge.partChildren.size + merge.scenes.size > 0) {
      // A new object: the saver's cache of the structure compares it by reference.
      const unread = disk.unread;
      const partChildren = new Map(unread.partChildren);
      for (const [id, kept] of merge.partChildren) partChildren.set(id, [...(partChildren.get(id) ?? []), ...kept]);
      const scenes = new Map(unread.scenes);
      for (const [id, kept] of merge.scenes) scenes.set(id, [...(scenes.get(id) ?? []), ...kept]);
      disk.unread = { ...unread, body: [...unread.body, ...merge.body], partChildren, scenes };
      const dirs = [...merge.body.flatMap((k) => [k.entry, ...("children" in k.entry ? k.entry.children : [])]), ...[...merge.partChildren.values()].flat().map((k) => k.entry)];
      for (const entry of dirs) if (entry.type === "chapter" && typeof entry.dir === "string") disk.skippedDirs.add(entry.dir);
    }
    const manifest = buildProjectJson(state(), manifestExtras(), disk.unread);
    disk.remember(manifest);
    mergedManifest = true;
    return { text: serializeProjectJson(manifest), complete: merge.complete, merged: merge.merged };
  }

  /** The other stores' settings, and the fields of project.json read that this program does not write. */
  const manifestExtras = () => ({ ...(hooks.manifestExtras?.() ?? {}), kept: disk.kept });

  // Set when the last manifest written was merged with another program's (and remembered then).
  let mergedManifest = false;

  async function writeManifest(project: string): Promise<void> {
    const from = state();
    const manifest = timed("manifestBuild", () => buildProjectJson(from, manifestExtras(), disk.unread));
    mergedManifest = false;
    await timed("manifestWrite", () => fs.writeProjectJson(project, manifest, mergeManifest));
    // The index of the files on disk changes only with the structure.
    if (!mergedManifest && structureOf(from) !== disk.structure) timed("manifestRemember", () => disk.remember(manifest));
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
      const rev = state().recordRevision("chapter", id);
      await saveChapterMeta(id);
      taken.chapter.set(id, rev);
      taken.touched.add(id);
      if (perItem) ctx.editor.getState().markChapterMetaClean(id, rev);
    }
    const touched = taken.touched;
    for (const id of s.dirtySceneIds) {
      const rev = state().recordRevision("scene", id);
      await saveScene(id);
      taken.scene.set(id, rev);
      const chapterId = state().scenes.find((x) => x.id === id)?.chapterId;
      if (chapterId) touched.add(chapterId);
      if (perItem) ctx.editor.getState().markSceneClean(id, rev);
    }
    for (const id of s.dirtySectionIds) {
      const rev = state().recordRevision("section", id);
      await saveSection(id);
      taken.section.set(id, rev);
      if (perItem) ctx.editor.getState().markSectionClean(id, rev);
    }
    for (const id of state().dirtyPartIds) taken.part.set(id, state().recordRevision("part", id));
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

  // The manifest's structure as JSON text, kept with what it was built from: a text edit changes
  // the scene list but nothing the structure is made of, so the next save reuses the text.
  type StructureInputs = Pick<ProjectState, "parts" | "chapters" | "frontMatter" | "backMatter" | "scenes"> & { unread: typeof disk.unread };
  let built: { inputs: StructureInputs; text: string } | null = null;
  const indentStructure = cachedStructureIndent();
  const sameSceneEntries = (a: readonly SceneRecord[], b: readonly SceneRecord[]) =>
    a === b ||
    (a.length === b.length &&
      a.every((x, i) => {
        const y = b[i]!;
        return x === y || (x.id === y.id && x.chapterId === y.chapterId && x.order === y.order && x._filename === y._filename && x.title === y.title);
      }));
  function structureOf(s: ProjectState): string {
    const inputs: StructureInputs = { parts: s.parts, chapters: s.chapters, frontMatter: s.frontMatter, backMatter: s.backMatter, scenes: s.scenes, unread: disk.unread };
    const was = built?.inputs;
    const same =
      was &&
      was.parts === inputs.parts &&
      was.chapters === inputs.chapters &&
      was.frontMatter === inputs.frontMatter &&
      was.backMatter === inputs.backMatter &&
      was.unread === inputs.unread &&
      sameSceneEntries(was.scenes, inputs.scenes);
    if (!same) built = { inputs, text: JSON.stringify(buildProjectJson(s, {}, disk.unread).structure) };
    else built!.inputs = inputs;
    return built!.text;
  }

  /**
   * Whether every dirty record of an incremental save is written over its own file: under the
   * name and in the folder that the manifest on disk gives it, with the manifest's structure
   * unchanged. False when the save would add, move or rename a file, or other stores have files
   * of their own to write.
   */
  function savesInPlace(): boolean {
    const s = state();
    if ((hooks.pendingProjectFiles?.().length ?? 0) > 0 || disk.structure === "") return false;
    const ownFile = (folder: string, file: string | null, id: string) => file !== null && disk.onDisk.get(folder)?.get(file) === id;
    for (const id of s.dirtyChapterMetaIds) {
      const chapter = s.chapters.find((c) => c.id === id);
      if (!chapter?._dirname || chapterFolderFor(chapter, s.chapters) !== chapter._dirname) return false;
    }
    for (const id of s.dirtySceneIds) {
      const scene = s.scenes.find((x) => x.id === id);
      if (!scene) return false;
      const dir = scene.chapterId === null ? UNASSIGNED_DIR : s.chapters.find((c) => c.id === scene.chapterId)?._dirname;
      const folder = `${BODY}/${dir}`;
      if (!dir || !ownFile(folder, scene._filename, id) || sceneFileFor(scene, folder, s.scenes) !== scene._filename) return false;
    }
    for (const id of s.dirtySectionIds) {
      const section = s.getSectionById(id);
      if (!section || !ownFile(sectionFolder(section.category), section._filename, id) || sectionFileFor(section) !== section._filename) return false;
    }
    return structureOf(s) === disk.structure;
  }

  /**
   * The incremental save of records that keep their files: the files and then project.json, in
   * one native call that writes project.json only once every file is written. Every file is
   * replaced whole and the manifest names the same files before and after, so an interruption
   * leaves a consistent project and no transaction marker is needed. The chapter folders are
   * listed for the clean-up meanwhile. Whether scenes were written.
   */
  async function saveInPlace(project: string): Promise<boolean> {
    const s = state();
    const editor = () => ctx.editor.getState();
    const touched = new Set<string>();
    const extras = manifestExtras;
    // The structure is the one on disk (savesInPlace): its text is reused.
    const manifest = timed("manifestBuild", () => manifestTextWithStructure(s, extras(), disk.structure, indentStructure));
    const head = JSON.stringify(manifestHead(s, extras()));
    const files: { path: string; text: string; clean: () => void; scene?: true }[] = [];
    for (const id of s.dirtyChapterMetaIds) {
      const chapter = s.chapters.find((c) => c.id === id)!;
      touched.add(id);
      const rev = s.recordRevision("chapter", id);
      const damaged = disk.damagedMeta.get(id);
      if (damaged) files.push({ path: `${BODY}/${chapter._dirname}/${damaged.copy}`, text: damaged.text, clean: () => disk.damagedMeta.delete(id) });
      files.push({ path: `${BODY}/${chapter._dirname}/_meta.yaml`, text: serializeChapterMeta(chapter), clean: () => editor().markChapterMetaClean(id, rev) });
    }
    for (const id of s.dirtySceneIds) {
      const scene = s.scenes.find((x) => x.id === id)!;
      const dir = scene.chapterId === null ? UNASSIGNED_DIR : s.chapters.find((c) => c.id === scene.chapterId)!._dirname;
      if (scene.chapterId) touched.add(scene.chapterId);
      const rev = s.recordRevision("scene", id);
      const text = timed("serialize", () => serializeSceneFile(scene, pictureCodec(codec, project)));
      files.push({ path: `${BODY}/${dir}/${scene._filename}`, text, clean: () => editor().markSceneClean(id, rev), scene: true });
    }
    for (const id of s.dirtySectionIds) {
      const section = s.getSectionById(id)!;
      const rev = s.recordRevision("section", id);
      files.push({ path: `${sectionFolder(section.category)}/${section._filename}`, text: serializeSectionFile(section, pictureCodec(codec, project)), clean: () => editor().markSectionClean(id, rev) });
    }
    const writing = timed("fileWrites", () => fs.writeFilesThenProjectJson(project, files, manifest, mergeManifest));
    const listings = new Map([...touched].map((id) => [id, listChapterFolder(project, id)] as const));
    try {
      await writing;
    } catch (error) {
      // The files that were written are clean; the manifest on disk is the one before.
      const failed = new Set(error instanceof FilesNotWrittenError ? error.failed : files.keys());
      timed("storeUpdates", () => files.forEach((f, i) => failed.has(i) || f.clean()));
      if (error instanceof FilesNotWrittenError && error.failed.some((i) => files[i]?.scene)) {
        hooks.reportError?.(error, { feature: "persistence", action: "save", kind: "scene" });
      }
      throw error;
    }
    for (let i = 0; i <= files.length; i++) await afterWrite();
    timed("storeUpdates", () => files.forEach((f) => f.clean()));
    const after = state();
    if (timed("check", () => structureOf(after) === disk.structure && JSON.stringify(manifestHead(after, extras())) === head)) {
      hooks.manifestWritten?.();
    } else {
      // What changed while the files were written goes into a fresh manifest; a change of structure in a transaction.
      await (structureOf(after) === disk.structure ? writeManifest(project) : inTransaction(project, "saveDirty", () => writeManifest(project)));
    }
    await Promise.all([...listings].map(([id, names]) => timed("cleanup", () => removeOrphans(project, id, names))));
    return s.dirtySceneIds.size > 0;
  }

  /** Within a save: writes again, at once, what the save found gone from disk (a deleted chapter folder). */
  async function rewriteLostFiles(project: string): Promise<void> {
    await markVanishedChapters(project);
    for (let round = 0; lostFiles && round < 2; round++) {
      lostFiles = false;
      await inTransaction(project, "saveDirty", async () => {
        const written = await writeManuscript(true);
        await finishManuscript(project, written.touched, written.section.size > 0);
      });
    }
    lostFiles = false;
    const told = lostNotices;
    lostNotices = [];
    if (told.length > 0) set({ outsideChanges: [...ctx.get().outsideChanges, ...told] });
  }

  async function saveProject(): Promise<void> {
    const project = handle();
    if (!project) return;
    // Text still buffered in the editor belongs to this save.
    await hooks.flushCursor?.();
    return ctx.serial(async () => {
      set({ isSaving: true, saveError: null });
      try {
        await inTransaction(project, "saveProject", async () => {
          const written = await writeManuscript(false);
          await records.saveDirtyRecords(project);
          await writeProjectFiles(project);
          await finishManuscript(project, written.touched, written.section.size > 0);
          ctx.editor.getState().markAllClean(written);
        });
        await rewriteLostFiles(project);
        set({ isSaving: false, lastSavedAt: isoNow() });
        syncAfterSave(project);
      } catch (error) {
        set({ isSaving: false, saveError: message(error) });
        console.error("Failed to save project:", error);
        throw error;
      }
    });
  }

  /** After a successful save of a project with an id and cloud sync on, the sync store's turn. */
  function syncAfterSave(project: string): void {
    const s = state();
    if (s.projectId && s.cloudSync) hooks.triggerCloudSync?.({ projectHandle: project, projectId: s.projectId, projectTitle: s.projectTitle || "Untitled" });
  }

  async function saveDirty(): Promise<void> {
    const project = handle();
    if (!project) return;
    const s = state();
    if (!s.isDirty && !s.navDirty && !anyDirtySet(s) && !otherStoresDirty()) return;
    return ctx.serial(async () => {
      const start = now();
      timing = {};
      timed("storeUpdates", () => set({ isSaving: true, saveError: null }));
      try {
        // A long scene's file is built in one piece of work, which holds the page: between two keys.
        if ([...state().dirtySceneIds].some((id) => (state().scenes.find((x) => x.id === id)?.content?.length ?? 0) >= LONG_WRITE_CHARS)) {
          await timed("typingGap", typingGap);
        }
        const scenesSaved = timed("check", savesInPlace) ? await saveInPlace(project) : await inTransaction(project, "saveDirty", async () => {
          const written = await writeManuscript(true);
          await writeProjectFiles(project);
          await finishManuscript(project, written.touched, written.section.size > 0);
          return written.scene.size > 0;
        });
        await rewriteLostFiles(project);
        // Changed scenes: the retrieval index catches up in the background, after the save has
        // answered (it hashes the whole manuscript before its first pause).
        if (scenesSaved && !ctx.closing && hooks.indexManuscript) {
          const index = hooks.indexManuscript;
          void nextTask()
            .then(() => (ctx.closing || handle() !== project ? undefined : index()))
            .catch((error) => console.warn("RAG indexing failed:", error));
        }
        const after = state();
        timed("storeUpdates", () => {
          ctx.editor.setState({
            dirtyPartIds: new Set(),
            navDirty: false,
            isDirty: after.dirtySceneIds.size + after.dirtyChapterMetaIds.size + after.dirtySectionIds.size > 0,
          });
          set({ isSaving: false, lastSavedAt: isoNow() });
        });
        // Autosave is a save too: the cloud copy follows it (the sync store spaces the uploads).
        if (!ctx.closing) syncAfterSave(project);
      } catch (error) {
        set({ isSaving: false, saveError: message(error) });
        console.error("Autosave failed:", error);
      }
      timing.total = now() - start;
      timings.push(Object.fromEntries(Object.entries(timing).map(([k, v]) => [k, Math.round(v * 10) / 10])));
      timings.splice(0, Math.max(0, timings.length - 20));
    });
  }

  const anyDirtySet = (s: ProjectState) =>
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
      await ctx.serial(() => writeManifest(project));
    } catch (error) {
      console.error("Failed to save project.json:", error);
    }
  }

  // ---- structural deletes ----

  /** Chapters that an open is still reading are in before anything is deleted. */
  const afterLoad = () => ctx.serial(async () => {});

  async function deleteChapter(chapterId: string): Promise<void> {
    await afterLoad();
    const project = handle();
    const partId = state().chapters.find((c) => c.id === chapterId)?.partId ?? null;
    const run = async () => {
      const dirname = ctx.editor.getState().deleteChapter(chapterId);
      hooks.chapterDeleted?.(chapterId);
      if (project && dirname && isSafeName(dirname)) {
        try {
          await fs.deleteDirectory(project, `${BODY}/${dirname}`);
        } catch (error) {
          console.error("Failed to delete chapter directory:", error);
        }
      }
      disk.unread.scenes.delete(chapterId);
      if (partId && !state().chapters.some((c) => c.partId === partId)) {
        const s = state();
        const dirtyPartIds = new Set(s.dirtyPartIds);
        dirtyPartIds.delete(partId);
        ctx.editor.setState({ parts: s.parts.filter((p) => p.id !== partId), dirtyPartIds, isDirty: true });
      }
      if (project) await saveProject();
    };
    if (!project) return run();
    await fs.withTransaction(project, { operation: "deleteChapter", chapterIdSuffix: idSuffix(chapterId) }, run).catch((error) => {
      console.error("Failed to delete chapter:", error);
    });
  }

  async function deletePart(partId: string): Promise<void> {
    await afterLoad();
    const project = handle();
    const run = async () => {
      const removed = state().chapters.filter((c) => c.partId === partId).map((c) => c.id);
      const dirnames = ctx.editor.getState().deletePart(partId);
      for (const id of removed) disk.unread.scenes.delete(id);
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
    await fs.withTransaction(project, { operation: "deletePart", partIdSuffix: idSuffix(partId) }, run).catch((error) => {
      console.error("Failed to delete part:", error);
    });
  }

  async function deleteScene(sceneId: string): Promise<void> {
    await afterLoad();
    const project = handle();
    const chapterId = state().scenes.find((s) => s.id === sceneId)?.chapterId ?? null;
    const removed = ctx.editor.getState().deleteScene(sceneId);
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
    await afterLoad();
    const project = handle();
    const removed = ctx.editor.getState().deleteSection(sectionId);
    if (!removed) return;
    if (project && removed.filename && isSafeName(removed.filename)) {
      await fs.deleteFile(project, `${sectionFolder(removed.category)}/${removed.filename}`).catch((error) => {
        console.error("Failed to delete section file:", error);
      });
    }
    if (project) await saveProject().catch(() => {});
  }

  /** Whether this store has anything to write: the manuscript, the record files, the other stores' settings and files. */
  /** With nothing else to save: writes again what was deleted from outside (at a close). */
  async function saveVanished(): Promise<void> {
    const project = handle();
    if (!project) return;
    await ctx.serial(() => rewriteLostFiles(project));
  }

  function needsSave(): boolean {
    const s = state();
    return s.isDirty || s.navDirty || anyDirtySet(s) || records.hasUnsaved() || otherStoresDirty();
  }

  /** Gives the other stores their turn before and after, and writes through the store's own saves. */
  async function save(mode: SaveMode): Promise<SaveOutcome> {
    const project = handle();
    if (!project) return "done";
    hooks.beforeSave?.();
    if (mode === "changes") {
      await ctx.get().saveDirty();
      const failed = ctx.get().saveError !== null;
      // The full save is the way to write the record files.
      if (records.hasUnsaved()) await ctx.get().saveProject();
      await hooks.saveStoreFiles?.(project);
      return failed ? "failed" : "done";
    }
    let failure: unknown = null;
    try {
      await ctx.get().saveProject();
    } catch (error) {
      failure = error;
    }
    try {
      await hooks.saveStoreFiles?.(project);
    } catch (error) {
      console.error("Failed to save the stores' own files:", error);
    }
    if (failure !== null) throw failure;
    return "done";
  }

  /** Makes the structure texts of the next save ahead of it (after an open): the one it compares with the disk's, and the one it writes. */
  function prepare(): void {
    try {
      if (!handle() || disk.structure === "") return;
      structureOf(state());
      indentStructure(disk.structure);
    } catch {
      // The save builds it then.
    }
  }

  return {
    prepare,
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
    needsSave,
    saveVanished,
    save,
    saveTimings: () => timings.map((r) => ({ ...r })),
  };
}

export type ProjectSaver = ReturnType<typeof createProjectSaver>;
