// Loading a project: project.json, then the chapter folders with their scene files, the
// unassigned scenes and the front and back matter, then the record files and the other stores'
// files; a file that cannot be read keeps its place in the manifest. The last 20 loads' phase
// timings are kept in memory (`loadTimings`) and in "reference/load-timings.json".
import { pictureCodec } from "./pictureAddresses";
import { createId, isoNow, PROJECT_FILE_NAME, UNASSIGNED_DIR, type BodyEntry, type ChapterEntry, type SceneEntry, type SectionEntry } from "./format";
import { type FileSystem, isMissingError, isSafeName, readFailureReason, readJsonObjectFile } from "./fileSystem";
import { keptManifestFields, projectJsonToLoadData } from "./manifest";
import { manifestProblem, manifestProblemText } from "./manifestCheck";
import { mergeLoadedChapters } from "./chapterMerge";
import { type ChapterMeta, type ChapterRecord, type PartRecord, type SceneRecord, type SectionCategory, type SectionRecord, createChapterRecord, createPartRecord, scenesOf } from "./manuscript";
import type { ProjectState } from "./projectState";
import { BODY, type ProjectContext, type ProjectFileReader, sectionFolder } from "./projectEnv";
import { FileNotOpenedError, fileToScene, fileToSection, parseChapterMeta, readChapterFile, sceneTooLargeReason } from "./sceneFiles";
import { errorMessage as message } from "../../platform/errors";
import { timeSlicer } from "../../utils/nextTask";

// Chapter folders read at once: enough to keep the native side busy, few enough that the
// page converts each chapter soon after its files arrive.
const PARALLEL_CHAPTERS = 24;
// Longest stretch of conversion before the page gets a turn to answer input: short, since a
// render of the page can follow a slice in the same stretch.
const SLICE_MS = 8;
// Chapters that arrived are merged into the editor store at most this often while the rest load,
// or once this many have arrived: the tree draws the rows of one merge in one go.
const MERGE_MS = 500;
const MERGE_CHAPTERS = 24;
const LOAD_TIMINGS_FILE = "reference/load-timings.json";
const TIMING_ROWS = 20;

interface ChapterTask {
  entry: ChapterEntry;
  partId: string | null;
  /** Where the entry stands in its list (the manifest's body or its part's children). */
  index: number;
}

/** `work` over every item, at most `limit` at a time; the results in the items' order. */
async function inPool<T, R>(items: readonly T[], limit: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const at = next++;
      results[at] = await work(items[at]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
  return results;
}

/** A folder's project.json, read and checked; a failure says in words what is wrong with it. */
export async function readManifest(fs: FileSystem, folder: string): Promise<Record<string, unknown>> {
  const json = await readJsonObjectFile(fs, folder, PROJECT_FILE_NAME, "project file", "project");
  const problem = manifestProblem(json);
  if (problem) {
    const name = folder.slice(folder.lastIndexOf("/") + 1) || folder;
    throw new Error(`“${name}” could not be opened: ${manifestProblemText(problem)}. Nothing was changed on disk.`);
  }
  return json;
}

/** Why a file could not be read or its header understood, in words. */
const headerFailureReason = (error: unknown) => (error instanceof FileNotOpenedError ? error.message : readFailureReason(error));

/** Why a scene or section file could not be read: one the shell would not read for its size says how to split it. */
const textFailureReason = (error: unknown) => {
  const reason = headerFailureReason(error);
  return reason === "it is too large" ? sceneTooLargeReason(null) : reason;
};

const isEntry = (value: unknown): value is Record<string, unknown> => !!value && typeof value === "object" && !Array.isArray(value);

const titleFromFolder = (dir: string) => dir.replace(/-/g, " ").replace(/(^|\s)(\S)/g, (_m, a: string, b: string) => a + b.toUpperCase());

interface ChapterDiag {
  dir: string;
  totalMs: number;
  metaMs: number;
  sceneReadsMs: number;
  sceneCount: number;
  /** Time spent reading scene headers and converting scene bodies, once the files were read. */
  headerMs: number;
  bodyMs: number;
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
    headerMs: Math.round(diags.reduce((n, d) => n + d.headerMs, 0)),
    bodyMs: Math.round(diags.reduce((n, d) => n + d.bodyMs, 0)),
    /** Handing the loaded records to the editor store (its subscribers render meanwhile). */
    applyMs: 0,
    slowestChapters: [...diags]
      .sort((a, b) => b.totalMs - a.totalMs)
      .slice(0, 10)
      .map(({ dir, totalMs, metaMs, sceneReadsMs, sceneCount }) => ({ dir, totalMs, metaMs, sceneReadsMs, sceneCount })),
    slowestSceneReads: [...reads].sort((a, b) => b.ms - a.ms).slice(0, 10),
  };
}

/** `prepareSave` runs once the manuscript is in, while the page waits on the disk. */
export function createProjectLoader(ctx: ProjectContext, prepareSave: () => void = () => {}) {
  const { fs, codec, dirs, hooks, records } = ctx;
  const disk = ctx.folder;
  const set = ctx.set;
  const handle = ctx.handle;
  const state = ctx.state;
  const now = () => performance.now();

  async function timedPhase<T>(phases: Record<string, number>, phase: string, step: () => Promise<T>): Promise<T> {
    const start = now();
    try {
      return await step();
    } finally {
      phases[phase] = Math.round(now() - start);
    }
  }

  // The last 20 timing reports, oldest first; a report with the loadId of a row is merged into it.
  const timings: Record<string, unknown>[] = [];
  function mergeTimings(rows: Record<string, unknown>[], report: Record<string, unknown>) {
    const row = report.loadId ? rows.find((r) => r.loadId === report.loadId) : undefined;
    if (row) Object.assign(row, report);
    else rows.push({ ...report });
    rows.splice(0, Math.max(0, rows.length - TIMING_ROWS));
  }
  // Writes of the timings file, one after another, so that no merge is lost.
  let timingWrites: Promise<void> = Promise.resolve();
  function recordLoadTimings(project: string, report: Record<string, unknown>) {
    mergeTimings(timings, report);
    timingWrites = timingWrites.then(() => persistLoadTimings(project, report));
  }

  /** Merges a report into the open project's timings file; never fails, never holds up a load. */
  async function persistLoadTimings(project: string, report: Record<string, unknown>): Promise<void> {
    if (handle() !== project) return;
    try {
      let rows: Record<string, unknown>[] = [];
      try {
        const parsed: unknown = JSON.parse(await fs.readFile(project, LOAD_TIMINGS_FILE));
        if (Array.isArray(parsed)) rows = parsed.filter(isEntry);
      } catch {
        // Missing or unreadable: started afresh.
      }
      mergeTimings(rows, report);
      if (handle() === project) await fs.writeFile(project, LOAD_TIMINGS_FILE, JSON.stringify(rows, null, 2));
    } catch (error) {
      console.warn("Failed to write the load timings:", error);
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

  /** The listed folder, the one a rename moved the chapter to before its manifest was written, or null when there is none. */
  async function chapterFolder(project: string, entry: ChapterEntry): Promise<string | null> {
    if (await fs.fileExists(project, `${BODY}/${entry.dir}`)) return entry.dir;
    const found = typeof entry.id === "string" ? (await chapterFoldersById(project)).get(entry.id) : undefined;
    if (found) console.warn(`Chapter folder ${entry.dir} is missing; reading ${found}, which holds the same chapter.`);
    return found ?? null;
  }

  /**
   * A chapter whose folder is missing or refused: the substitute record, named after its folder,
   * with its scenes' entries kept as read; its folder's name is given to no other chapter.
   */
  function substituteChapter(entry: ChapterEntry, partId: string | null, diag: ChapterDiag, why: string, skipped: string[]) {
    const chapter = createChapterRecord({ id: entry.id, title: titleFromFolder(entry.dir), partId, _dirname: entry.dir });
    const children: unknown[] = Array.isArray(entry.children) ? entry.children : [];
    children.forEach((child, index) => {
      if (!disk.unread.scenes.has(chapter.id)) disk.unread.scenes.set(chapter.id, []);
      disk.unread.scenes.get(chapter.id)!.push({ entry: child as SceneEntry, index });
      const scene = child as SceneEntry;
      if (why === "is missing" && isEntry(scene) && scene.type === "scene" && typeof scene.id === "string" && scene.id && isSafeName(scene.file)) {
        disk.missingScenes.set(scene.id, { chapterId: chapter.id, index, file: scene.file });
      }
    });
    disk.skippedDirs.add(entry.dir);
    const scenes = children.length === 1 ? "its scene stays" : `its ${children.length} scenes stay`;
    skipped.push(`the chapter folder “${entry.dir}” ${why}: the chapter opens as “${chapter.title}”${children.length > 0 ? ` without its text, and ${scenes} listed in the project` : ""}`);
    return { chapter, scenes: [] as SceneRecord[], diag };
  }

  /** One chapter folder; the substitute record (with the reason in `skipped`) when its folder is missing or refused. */
  async function loadChapter(project: string, entry: ChapterEntry, partId: string | null, skipped: string[], pause: () => Promise<void> | null) {
    const start = now();
    let dir: string | null;
    let meta: ChapterMeta | null = null;
    let damagedMeta: { reason: string; text: string } | null = null;
    const diag: ChapterDiag = { dir: entry.dir, totalMs: 0, metaMs: 0, sceneReadsMs: 0, sceneCount: 0, headerMs: 0, bodyMs: 0, sceneReads: [] };
    try {
      dir = await chapterFolder(project, entry);
      if (dir === null) return substituteChapter(entry, partId, diag, "is missing", skipped);
      diag.dir = dir;
      const metaStart = now();
      let text: string | null = null;
      try {
        text = await fs.readFile(project, `${BODY}/${dir}/_meta.yaml`);
      } catch (error) {
        if (!isMissingError(error)) throw error;
      }
      diag.metaMs = text === null ? 0 : Math.round(now() - metaStart);
      try {
        if (text !== null) meta = parseChapterMeta(text);
      } catch (error) {
        // Damaged metadata: the substitute record below, with a word to the author.
        console.warn(`Failed to read chapter metadata: ${dir}/_meta.yaml`, error);
        damagedMeta = { reason: headerFailureReason(error), text: text! };
      }
    } catch (error) {
      console.warn(`Failed to read chapter folder: ${entry.dir}`, error);
      return substituteChapter(entry, partId, diag, `could not be read (${readFailureReason(error)})`, skipped);
    }
    const chapter: ChapterRecord = meta
      ? { ...createChapterRecord(), ...meta, id: meta.id || entry.id, title: meta.title as string, partId, _dirname: dir }
      : createChapterRecord({ id: entry.id, title: titleFromFolder(dir), partId, _dirname: dir });
    const label = chapter.title ? `“${chapter.title}”` : `in “${dir}”`;
    if (damagedMeta) {
      const names = new Set(await fs.listDirectory(project, `${BODY}/${dir}`).catch(() => [] as string[]));
      let copy = "_meta.damaged.yaml";
      for (let n = 2; names.has(copy); n++) copy = `_meta.damaged-${n}.yaml`;
      disk.damagedMeta.set(chapter.id, { text: damagedMeta.text, copy });
      skipped.push(`the chapter details “${dir}/_meta.yaml” could not be read (${damagedMeta.reason}); the chapter opens as ${label}, and when its details are changed the file is kept as “${dir}/${copy}”`);
    }
    const keep = (child: SceneEntry, index: number) => {
      if (!disk.unread.scenes.has(chapter.id)) disk.unread.scenes.set(chapter.id, []);
      disk.unread.scenes.get(chapter.id)!.push({ entry: child, index });
    };
    const scenes: SceneRecord[] = [];
    const children: unknown[] = Array.isArray(entry.children) ? entry.children : [];
    const readsStart = now();
    // Every scene file is asked for at once; each is converted in order as it arrives.
    const reads = children.map((c) => {
      const child = c as SceneEntry;
      if (!isEntry(child) || child.type !== "scene" || !isSafeName(child.file)) return null;
      const read = fs.readFile(project, `${BODY}/${dir}/${child.file}`);
      read.catch(() => {});
      return read;
    });
    for (let index = 0; index < children.length; index++) {
      const child = children[index] as SceneEntry;
      if (!isEntry(child) || child.type !== "scene") {
        skipped.push(`a damaged scene entry of the chapter ${label}`);
        keep(child, index);
        continue;
      }
      diag.sceneCount += 1;
      const readStart = now();
      const path = `${dir}/${String(child.file)}`;
      if (!isSafeName(child.file)) {
        console.warn(`Skipping scene with an unsafe file name: ${String(child.file)}`);
        skipped.push(`a scene of the chapter ${label} whose file name is not allowed`);
        keep(child, index);
        continue;
      }
      try {
        const text = await reads[index]!;
        // Before the work, so chapters read side by side never convert many scenes in one turn.
        for (let turn = pause(); turn; turn = pause()) await turn;
        const parseStart = now();
        const parsed = readChapterFile(text);
        const bodyStart = now();
        const scene = fileToScene(parsed, child.file, chapter.id, index, pictureCodec(codec, project));
        diag.headerMs += bodyStart - parseStart;
        diag.bodyMs += now() - bodyStart;
        // A header without identifier takes the one of its manifest entry, so it is stable.
        if (!scene.id) scene.id = typeof child.id === "string" && child.id ? child.id : createId();
        hooks.sceneFileRead?.(project, scene.id, `${project}/${BODY}/${path}`, text, scene.content ?? "");
        scenes.push(scene);
        diag.sceneReads.push({ path, ms: Math.round(now() - readStart) });
      } catch (error) {
        diag.sceneReads.push({ path, ms: Math.round(now() - readStart), failed: true });
        console.warn(`Failed to load scene file: ${path}`, error);
        skipped.push(`the scene file “${path}” could not be read (${textFailureReason(error)})`);
        disk.unreadFiles.add(`${BODY}/${path}`);
        if (isMissingError(error) && typeof child.id === "string" && child.id) disk.missingScenes.set(child.id, { chapterId: chapter.id, index, file: child.file });
        keep(child, index);
      }
    }
    diag.sceneReadsMs = Math.round(now() - readsStart);
    diag.totalMs = Math.round(now() - start);
    // A scene listed twice (a damaged manifest) is kept once, at its last place.
    const last = new Map(scenes.map((x) => [x.id, x]));
    for (const x of scenes) if (last.get(x.id) !== x) keepRepeated(dir, x, dir, last.get(x.id)!);
    return { chapter, scenes: scenes.filter((x) => last.get(x.id) === x), diag };
  }

  /** A repeated scene that is left out: a file of its own is kept on disk, never cleaned up as an orphan. */
  function keepRepeated(dir: string, dropped: SceneRecord, keptDir: string, kept: SceneRecord) {
    if (dir !== keptDir || dropped._filename !== kept._filename) disk.unreadFiles.add(`${BODY}/${dir}/${dropped._filename}`);
  }

  /** The chapter entries of the manifest in its order, with the parts; damaged entries are kept as read. */
  function planChapters(structure: Record<string, unknown>, skipped: string[]) {
    const body: unknown[] = Array.isArray(structure.body) ? structure.body : [];
    const parts: PartRecord[] = [];
    // Each chapter task keeps where its entry stood, so a chapter that cannot be loaded is kept there.
    const tasks: ChapterTask[] = [];
    const usable = (e: unknown, where: string): e is ChapterEntry => {
      const c = e as ChapterEntry;
      if (!isEntry(c) || c.type !== "chapter") {
        skipped.push(`a damaged entry ${where}`);
        return false;
      }
      if (isSafeName(c.dir)) return true;
      console.warn(`Skipping chapter with an unsafe folder name: ${String(c.dir)}`);
      skipped.push(`a chapter ${where} whose folder name is not allowed`);
      return false;
    };
    for (let at = 0; at < body.length; at++) {
      const entry = body[at] as Record<string, unknown>;
      if (isEntry(entry) && entry.type === "_unassigned") continue;
      if (isEntry(entry) && entry.type === "part") {
        const part = createPartRecord({
          id: typeof entry.id === "string" ? entry.id : createId(),
          title: typeof entry.title === "string" && entry.title ? entry.title : `Part ${parts.length + 1}`,
          order: parts.length,
          ...(typeof entry.createdAt === "string" ? { createdAt: entry.createdAt } : {}),
          ...(typeof entry.modifiedAt === "string" ? { modifiedAt: entry.modifiedAt } : {}),
        });
        parts.push(part);
        const children: unknown[] = Array.isArray(entry.children) ? entry.children : [];
        children.forEach((child, index) => {
          if (usable(child, `in the part “${part.title}”`)) tasks.push({ entry: child, partId: part.id, index });
          else keepInPart(part.id, child as ChapterEntry, index);
        });
      } else if (usable(entry, `at position ${at + 1} of the manuscript`)) tasks.push({ entry, partId: null, index: at });
      else disk.unread.body.push({ entry: entry as unknown as BodyEntry, index: at });
    }
    return { parts, tasks };
  }

  function keepInPart(partId: string, entry: ChapterEntry, index: number) {
    if (!disk.unread.partChildren.has(partId)) disk.unread.partChildren.set(partId, []);
    disk.unread.partChildren.get(partId)!.push({ entry, index });
  }

  /** The chapter the author was last in (by the saved scene, then the saved chapter), else the first. */
  function firstChapterAt(tasks: ChapterTask[], settings: Record<string, unknown>): number {
    const scene = settings.activeSceneId;
    const chapter = settings.activeChapterId;
    const has = (t: ChapterTask) => Array.isArray(t.entry.children) && t.entry.children.some((c) => isEntry(c) && c.id === scene);
    const byScene = typeof scene === "string" && scene ? tasks.findIndex(has) : -1;
    if (byScene >= 0) return byScene;
    const byChapter = typeof chapter === "string" && chapter ? tasks.findIndex((t) => t.entry.id === chapter) : -1;
    return Math.max(0, byChapter);
  }

  async function readUnassignedScenes(project: string, skipped: string[]): Promise<SceneRecord[]> {
    let files: string[];
    try {
      files = (await fs.listDirectory(project, `${BODY}/${UNASSIGNED_DIR}`)).filter((f) => f.endsWith(".md") && isSafeName(f));
    } catch {
      return [];
    }
    const texts = await Promise.allSettled(files.map((file) => fs.readFile(project, `${BODY}/${UNASSIGNED_DIR}/${file}`)));
    const scenes: SceneRecord[] = [];
    for (let i = 0; i < files.length; i++) {
      const text = texts[i]!;
      // The rest of them could not be read.
      if (text.status === "rejected") break;
      try {
        const scene = fileToScene(readChapterFile(text.value), files[i]!, null, i, pictureCodec(codec, project));
        // A file without an identifier (written by hand) is a scene of its own.
        if (!scene.id) {
          scene.id = createId();
          disk.adoptedFiles.set(`${BODY}/${UNASSIGNED_DIR}/${files[i]}`, scene.id);
        }
        hooks.sceneFileRead?.(project, scene.id, `${project}/${BODY}/${UNASSIGNED_DIR}/${files[i]}`, text.value, scene.content ?? "");
        scenes.push(scene);
      } catch (error) {
        // Kept on disk as it is; never written over or cleaned up.
        skipped.push(`the scene file “${UNASSIGNED_DIR}/${files[i]}” could not be read (${textFailureReason(error)})`);
        disk.unreadFiles.add(`${BODY}/${UNASSIGNED_DIR}/${files[i]}`);
      }
    }
    return scenes;
  }

  async function readSections(project: string, structure: Record<string, unknown>, key: "frontMatter" | "backMatter", category: SectionCategory, skipped: string[]) {
    const out: SectionRecord[] = [];
    const entries = Array.isArray(structure[key]) ? (structure[key] as SectionEntry[]) : [];
    const where = category === "front" ? "front matter" : "back matter";
    for (let i = 0; i < entries.length; i++) {
      const e = entries[i]!;
      if (!isEntry(e) || !isSafeName(e.file)) {
        console.warn(`Skipping a damaged section entry: ${key}/${String(e?.file)}`);
        skipped.push(`a damaged entry of the ${where}`);
        disk.unread[key].push({ entry: e, index: i });
        continue;
      }
      try {
        const file = `${sectionFolder(category)}/${e.file}`;
        const text = await fs.readFile(project, file);
        const section = fileToSection(readChapterFile(text), e.file, category, i, pictureCodec(codec, project));
        if (section.id) hooks.sceneFileRead?.(project, section.id, `${project}/${file}`, text, section.content ?? "", "section");
        out.push(section);
      } catch (error) {
        console.warn(`Failed to load section file: ${key}/${e.file}`, error);
        skipped.push(`the ${where} file “${e.file}” could not be read (${textFailureReason(error)})`);
        disk.unreadFiles.add(`${sectionFolder(category)}/${e.file}`);
        disk.unread[key].push({ entry: e, index: i });
      }
    }
    return out;
  }

  /**
   * The manuscript, in two steps. The first reads the chapter the author was last in, the
   * unassigned scenes and the front and back matter, and hands them to the editor store, so the
   * scene shows at once; it answers `rest`, which reads the other chapters in slices that give
   * the page its turns and merges them in as they arrive. Until `rest` has finished, the editor
   * store lacks chapters that are on disk: the caller runs it before any save may start.
   */
  async function loadNewFormat(project: string, json: Record<string, unknown>, skipped: string[], current: () => boolean) {
    const structure = (isEntry(json.structure) ? json.structure : {}) as Record<string, unknown>;
    const settings = (isEntry(json.settings) ? json.settings : {}) as Record<string, unknown>;
    const { parts, tasks } = planChapters(structure, skipped);
    const pause = timeSlicer(SLICE_MS);
    const diags: ChapterDiag[] = [];
    // Places in the manifest of the chapters loaded so far, by identifier.
    const rank = new Map<string, number>();
    const firstAt = firstChapterAt(tasks, settings);
    const first = tasks.length > 0 ? await loadChapter(project, tasks[firstAt]!.entry, tasks[firstAt]!.partId, skipped, pause) : null;
    if (first) {
      rank.set(first.chapter.id, firstAt);
      diags.push(first.diag);
    }
    const unassigned = await readUnassignedScenes(project, skipped);
    const frontMatter = await readSections(project, structure, "frontMatter", "front", skipped);
    const backMatter = await readSections(project, structure, "backMatter", "back", skipped);
    // Of scenes that share an identifier, the last one read is kept.
    const seen = new Set<string>();
    const scenes = [...(first?.scenes ?? []), ...unassigned].reverse().filter((s) => (seen.has(s.id) ? false : (seen.add(s.id), true))).reverse();

    let applyMs = 0;
    const applyStart = now();
    ctx.editor.getState().loadProject(projectJsonToLoadData(json, { parts, chapters: first ? [first.chapter] : [], scenes, frontMatter, backMatter }));
    applyMs += now() - applyStart;
    void fs.ensureDirectory(project, "assets/ornaments").catch(() => {});
    // Without parts in the manifest the editor store made one, which holds every chapter.
    const madePart = parts.length === 0 ? (state().parts[0]?.id ?? null) : null;
    const others = tasks.map((task, at) => ({ task, at })).filter(({ at }) => at !== firstAt);

    async function rest() {
      let pending: Awaited<ReturnType<typeof loadChapter>>[] = [];
      let merged = now();
      const merge = () => {
        if (pending.length === 0 || !current()) return;
        const start = now();
        const s = state();
        const loaded = {
          chapters: pending.map((l) => (l.chapter.partId === null && madePart ? { ...l.chapter, partId: madePart } : l.chapter)),
          scenes: withoutRepeats(s, pending.flatMap((l) => l.scenes)),
        };
        const next = mergeLoadedChapters({ chapters: s.chapters, scenes: s.scenes }, loaded, (id) => rank.get(id));
        const patch: Partial<ProjectState> = next;
        // Nothing open yet (the first chapter could not be read): what loadProject would have opened.
        if (s.activeChapterId === null && s.activeSectionId === null && next.chapters.length > 0) {
          const saved = typeof settings.activeChapterId === "string" ? next.chapters.find((c) => c.id === settings.activeChapterId) : undefined;
          patch.activeChapterId = (saved ?? next.chapters[0]!).id;
          patch.activeSceneId = next.scenes.some((x) => x.id === settings.activeSceneId)
            ? (settings.activeSceneId as string)
            : (scenesOf(next.scenes, patch.activeChapterId)[0]?.id ?? null);
        }
        ctx.editor.setState(patch);
        pending = [];
        merged = now();
        applyMs += merged - start;
      };
      /**
       * Arrived scenes without those listed again: a scene already in memory stays as it is (it
       * may have been edited), else the one at the last place of the manifest is kept.
       */
      function withoutRepeats(s: ProjectState, arrived: SceneRecord[]): SceneRecord[] {
        const dirs = new Map([...s.chapters, ...pending.map((l) => l.chapter)].map((c) => [c.id, c._dirname ?? ""]));
        const dirOf = (x: SceneRecord) => (x.chapterId === null ? UNASSIGNED_DIR : (dirs.get(x.chapterId) ?? ""));
        const place = (x: SceneRecord) => (x.chapterId === null ? -1 : (rank.get(x.chapterId) ?? -1));
        const inMemory = new Map(s.scenes.map((x) => [x.id, x]));
        const winner = new Map<string, SceneRecord>();
        for (const x of arrived) {
          const had = winner.get(x.id);
          if (!had || place(x) > place(had) || (place(x) === place(had) && x.order >= had.order)) winner.set(x.id, x);
        }
        return arrived.filter((x) => {
          const kept = inMemory.get(x.id) ?? winner.get(x.id)!;
          if (kept === x) return true;
          keepRepeated(dirOf(x), x, dirOf(kept), kept);
          return false;
        });
      }
      await inPool(others, PARALLEL_CHAPTERS, async ({ task, at }) => {
        if (!current()) return;
        const result = await loadChapter(project, task.entry, task.partId, skipped, pause);
        if (!current()) return;
        rank.set(result.chapter.id, at);
        diags.push(result.diag);
        pending.push(result);
        if (pending.length >= MERGE_CHAPTERS || now() - merged >= MERGE_MS) merge();
      });
      merge();
      const summary = summarizeLoadNewFormatDiag(diags);
      if (summary) summary.applyMs = Math.round(applyMs);
      return summary;
    }
    return { rest, pending: others.length > 0 };
  }

  // Each load counts up; a load that is no longer the latest, or whose project is no longer open, stops.
  let generation = 0;

  async function loadProject(): Promise<void> {
    const project = handle();
    if (!project) return;
    const loadId = createId();
    const mine = ++generation;
    const current = () => generation === mine && handle() === project;
    const phases: Record<string, number> = {};
    const timed = <T>(phase: string, step: () => Promise<T>) => timedPhase(phases, phase, step);
    set({ loadError: null, loadWarnings: [] });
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
      // The load is one piece of the project store's queue: a save that runs meanwhile has
      // finished first, and saves, closing and the structural deletes asked for while the open
      // chapter is on screen wait until the rest of the chapters are in, so none of them writes
      // a manifest without the chapters that are still being read.
      await ctx.serial(async () => {
        disk.clear();
        foldersById = null;
        const json = await timed("readProjectJson", () => readManifest(fs, project));
        disk.remember(json);
        disk.kept = keptManifestFields(json);
        const skipped: string[] = [];
        const chaptersStart = now();
        const manuscript = await timed("loadFirstChapter", () => loadNewFormat(project, json, skipped, current));
        // The open chapter is on screen: the page no longer shows the project as opening.
        if (ctx.get().isOpeningProject) {
          set({ isOpeningProject: false });
          hooks.setBusyCursor?.(false);
        }
        set({ loadingChapters: manuscript.pending });
        let summary: ReturnType<typeof summarizeLoadNewFormatDiag>;
        try {
          summary = await manuscript.rest();
        } finally {
          if (current()) set({ loadingChapters: false });
        }
        phases.loadNewFormat = Math.round(now() - chaptersStart);
        if (!current()) return;
        // Temporaries of writes that were cut off; no write of this project runs before this.
        const swept = timed("cleanupTempFiles", () => fs.cleanupStaleTempFiles(project).catch(() => 0));
        prepareSave();
        await swept;
        if (skipped.length > 0) console.warn("[loadProject] left out:", skipped);
        await records.loadAll(project, json, timed);
        if (!current()) return;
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
        set({ lastSavedAt: isoNow(), loadWarnings: skipped });
        if (hooks.indexManuscript) {
          const ragStart = now();
          hooks.indexManuscript().then(
            () => {
              if (handle() !== project || ctx.closing) return;
              const n = Math.round(now() - ragStart);
              console.log(`[loadProject] background ragIndex finished in ${n}ms`);
              recordLoadTimings(project, { loadId, ragIndex_bg: n });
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
              if (handle() !== project || ctx.closing) return;
              const n = Math.round(now() - syncStart);
              console.log(`[loadProject] background cloudSyncCheck finished in ${n}ms`);
              recordLoadTimings(project, { loadId, cloudSyncCheck_bg: n });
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
        recordLoadTimings(project, report);
      });
    } catch (error) {
      set({ loadError: message(error) });
      console.error("Failed to load project:", error);
      hooks.breadcrumb?.("load", "project", { ok: false, errorCode: (error as { code?: string })?.code });
      hooks.reportError?.(error, { feature: "persistence", action: "load", kind: "project" });
      throw error;
    }
  }

  return { loadProject, loadTimings: () => timings.map((r) => ({ ...r })) };
}

export type ProjectLoader = ReturnType<typeof createProjectLoader>;
