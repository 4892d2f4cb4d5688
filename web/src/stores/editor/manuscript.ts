// The manuscript slice of the editor store: the parts, chapters, scenes and sections of the
// open project, which of them is open, and what changed since the last save (the dirty sets
// the project store writes by, and a change count per record that a save checks).
import type { Editor } from "@tiptap/core";
import { countWordsInHtml } from "../../services/project/htmlText";
import {
  type ChapterRecord,
  type PartRecord,
  type SceneRecord,
  type SectionCategory,
  type SectionRecord,
  createChapterRecord,
  createPartRecord,
  createSceneRecord,
  scenesOf,
} from "../../services/project/manuscript";
import type { DirtyKind, ManuscriptActions, ManuscriptFields, ReplaceInManuscriptResult } from "../../services/project/projectState";
import { BACK_MATTER_TYPES, FRONT_MATTER_TYPES, createSection } from "../../services/project/sceneFiles";
import { docMatches, replaceMatchesInTr } from "../../services/search/editorSearch";
import { replaceInHtml } from "../../services/search/htmlSearch";
import { buildSearchPattern } from "../../services/search/searchPattern";
import { EXTERNAL_EDIT, getLiveEditor } from "../liveEditor";
import type { GetState, SetState } from "./slice";

/** The state the manuscript slice reads and writes: its own, and the main view it opens. */
type State = ManuscriptFields & { activeView: string };

/** Nothing changed since the last save. */
const nothingDirty = () => ({
  isDirty: false,
  navDirty: false,
  dirtySceneIds: new Set<string>(),
  dirtyChapterMetaIds: new Set<string>(),
  dirtyPartIds: new Set<string>(),
  dirtySectionIds: new Set<string>(),
});

/** The manuscript of "no project open". */
export const manuscriptDefaults = (): ManuscriptFields => ({
  parts: [],
  chapters: [],
  scenes: [],
  frontMatter: [],
  backMatter: [],
  activeChapterId: null,
  activeSceneId: null,
  activeSectionId: null,
  activeSectionCategory: null,
  ...nothingDirty(),
});

// Changes per record since the store started; a save notes the count it wrote and marks
// the record clean only when no change came in meanwhile. Not state: nothing renders it.
const revisions = new Map<string, number>();
const revisionKey = (kind: DirtyKind, id: string) => `${kind}:${id}`;
function bump(kind: DirtyKind, ids: Iterable<string>): void {
  for (const id of ids) {
    const key = revisionKey(kind, id);
    revisions.set(key, (revisions.get(key) ?? 0) + 1);
  }
}
/** The change count of a record, taken by a save before it serializes the record. */
export const recordRevision = (kind: DirtyKind, id: string): number => revisions.get(revisionKey(kind, id)) ?? 0;

const withAdded = (set: ReadonlySet<string>, ids: Iterable<string>): Set<string> => {
  const next = new Set(set);
  for (const id of ids) next.add(id);
  return next;
};
const withRemoved = (set: ReadonlySet<string>, ids: Iterable<string>): Set<string> => {
  const next = new Set(set);
  for (const id of ids) next.delete(id);
  return next;
};
/** The dirty set of each kind of record. */
const DIRTY_SET = { scene: "dirtySceneIds", chapter: "dirtyChapterMetaIds", part: "dirtyPartIds", section: "dirtySectionIds" } as const;
const DIRTY_KINDS = Object.keys(DIRTY_SET) as DirtyKind[];

/** Whether any dirty set names a record. */
export const anyDirty = (s: Pick<ManuscriptFields, "dirtySceneIds" | "dirtyChapterMetaIds" | "dirtyPartIds" | "dirtySectionIds">) =>
  s.dirtySceneIds.size + s.dirtyChapterMetaIds.size + s.dirtyPartIds.size + s.dirtySectionIds.size > 0;

/** Gives a chapter's scenes (or the unassigned ones) the orders 0, 1, 2 … in their order. */
function renumber(scenes: SceneRecord[], chapterId: string | null): SceneRecord[] {
  const order = new Map(scenesOf(scenes, chapterId).map((s, i) => [s.id, i]));
  return scenes.map((s) => {
    const next = order.get(s.id);
    return next === undefined || next === s.order ? s : { ...s, order: next };
  });
}

export const firstSceneOf = (scenes: SceneRecord[], chapterId: string | null) =>
  chapterId === null ? null : (scenesOf(scenes, chapterId)[0]?.id ?? null);

function moveInList<T extends { id: string }>(list: T[], activeId: string, overId: string): T[] | null {
  if (activeId === overId) return null;
  const from = list.findIndex((x) => x.id === activeId);
  const to = list.findIndex((x) => x.id === overId);
  if (from < 0 || to < 0) return null;
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item!);
  return next;
}

/** The whole-word matches in the live editor's document replaced in one editing step; the count. */
function replaceInLiveEditor(editor: Editor, pattern: RegExp, replacement: string): number {
  const matches = docMatches(editor.state.doc, pattern, { acrossFormatting: true });
  if (matches.length === 0) return 0;
  const tr = editor.state.tr;
  replaceMatchesInTr(tr, matches, replacement, false);
  tr.setMeta(EXTERNAL_EDIT, true);
  editor.view.dispatch(tr);
  return matches.length;
}

const sectionList = (category: SectionCategory): "frontMatter" | "backMatter" => (category === "front" ? "frontMatter" : "backMatter");

export function manuscriptSlice(set: SetState<State>, get: GetState<State>): ManuscriptFields & Omit<ManuscriptActions, "loadProject" | "reset"> {
  const now = () => new Date().toISOString();

  /** One update: the patch, `isDirty`, and the identifiers added to their sets. */
  function change(
    patch: Partial<State>,
    marks: Partial<Record<DirtyKind, Iterable<string>>> = {},
    dirty: "isDirty" | "navDirty" = "isDirty",
  ) {
    const s = get();
    const next: Partial<State> = { ...patch, [dirty]: true };
    for (const kind of DIRTY_KINDS) {
      const marked = marks[kind];
      if (!marked) continue;
      const ids = [...marked];
      bump(kind, ids);
      const field = DIRTY_SET[kind];
      next[field] = withAdded(patch[field] ?? s[field], ids);
    }
    set(next);
  }

  function clean(kind: DirtyKind, field: "dirtySceneIds" | "dirtyChapterMetaIds" | "dirtySectionIds", id: string, revision?: number) {
    if (revision !== undefined && recordRevision(kind, id) !== revision) return;
    const s = get();
    if (!s[field].has(id)) return;
    const next = { ...s, [field]: withRemoved(s[field], [id]) };
    set({ [field]: next[field], isDirty: anyDirty(next) } as Partial<State>);
  }

  /** A new chapter with one scene, placed after the last chapter of its part. */
  function makeChapter(partId: string | null, chapterType: string) {
    const chapter = createChapterRecord({ partId, chapterType: chapterType || "chapter" });
    const scene = createSceneRecord({ chapterId: chapter.id, order: 0 });
    return { chapter, scene };
  }

  return {
    ...manuscriptDefaults(),

    addChapter(partId = null, chapterType = "chapter") {
      const s = get();
      const active = s.chapters.find((c) => c.id === s.activeChapterId);
      const target = partId ?? active?.partId ?? s.parts[0]?.id ?? null;
      const { chapter, scene } = makeChapter(target, chapterType);
      const chapters = [...s.chapters];
      let at = chapters.length;
      if (target !== null) {
        for (let i = chapters.length - 1; i >= 0; i--) {
          if (chapters[i]!.partId === target) {
            at = i + 1;
            break;
          }
        }
      }
      chapters.splice(at, 0, chapter);
      change(
        {
          chapters,
          scenes: [...s.scenes, scene],
          activeChapterId: chapter.id,
          activeSceneId: scene.id,
          activeSectionId: null,
          activeSectionCategory: null,
        },
        { scene: [scene.id], chapter: [chapter.id] },
      );
      return chapter.id;
    },
    deleteChapter(chapterId) {
      const s = get();
      const index = s.chapters.findIndex((c) => c.id === chapterId);
      if (index < 0) return null;
      const chapter = s.chapters[index]!;
      const chapters = s.chapters.filter((c) => c.id !== chapterId);
      const removedScenes = s.scenes.filter((sc) => sc.chapterId === chapterId).map((sc) => sc.id);
      const scenes = s.scenes.filter((sc) => sc.chapterId !== chapterId);
      let activeChapterId = s.activeChapterId;
      if (activeChapterId === chapterId) {
        activeChapterId = (s.chapters[index + 1] ?? s.chapters[index - 1])?.id ?? null;
      }
      set({
        chapters,
        scenes,
        activeChapterId,
        activeSceneId: firstSceneOf(scenes, activeChapterId),
        isDirty: true,
        dirtySceneIds: withRemoved(s.dirtySceneIds, removedScenes),
        dirtyChapterMetaIds: withRemoved(s.dirtyChapterMetaIds, [chapterId]),
      });
      return chapter._dirname;
    },
    updateChapter(id, updates) {
      const stamp = updates.modifiedAt ?? now();
      change(
        { chapters: get().chapters.map((c) => (c.id === id ? { ...c, ...updates, modifiedAt: stamp } : c)) },
        { chapter: [id] },
      );
    },
    clearChapterOrnamentOverrides(id) {
      change(
        { chapters: get().chapters.map((c) => (c.id === id ? { ...c, ornamentOverrides: null, modifiedAt: now() } : c)) },
        { chapter: [id] },
      );
    },
    reorderChapters(activeId, overId) {
      const chapters = moveInList(get().chapters, activeId, overId);
      if (chapters) change({ chapters });
    },
    moveChapterToPart(chapterId, targetPartId) {
      change({
        chapters: get().chapters.map((c) => (c.id === chapterId ? { ...c, partId: targetPartId, modifiedAt: now() } : c)),
      });
    },
    moveChapterToPartEnd(chapterId, targetPartId) {
      const s = get();
      const chapter = s.chapters.find((c) => c.id === chapterId);
      if (!chapter) return;
      const chapters = s.chapters.filter((c) => c.id !== chapterId);
      let at = chapters.length;
      for (let i = chapters.length - 1; i >= 0; i--) {
        if (chapters[i]!.partId === targetPartId) {
          at = i + 1;
          break;
        }
      }
      chapters.splice(at, 0, { ...chapter, partId: targetPartId, modifiedAt: now() });
      change({ chapters });
    },

    addScene(chapterId = null, insertAfterSceneId = null) {
      const s = get();
      let order = 0;
      if (chapterId !== null) {
        const siblings = scenesOf(s.scenes, chapterId);
        order = insertAfterSceneId !== null ? siblings.findIndex((x) => x.id === insertAfterSceneId) + 1 : siblings.length;
      }
      const scene = createSceneRecord({ chapterId, order });
      const scenes = s.scenes.map((x) => (x.chapterId === chapterId && x.order >= order ? { ...x, order: x.order + 1 } : x));
      scenes.push(scene);
      change(
        { scenes, activeSceneId: scene.id, activeSectionId: null, activeSectionCategory: null },
        { scene: [scene.id] },
      );
      return scene.id;
    },
    deleteScene(sceneId) {
      const s = get();
      const scene = s.scenes.find((x) => x.id === sceneId);
      if (!scene) return null;
      let scenes = s.scenes.filter((x) => x.id !== sceneId);
      if (scene.chapterId !== null) scenes = renumber(scenes, scene.chapterId);
      const activeSceneId =
        s.activeSceneId === sceneId ? (scenesOf(scenes, scene.chapterId)[0]?.id ?? null) : s.activeSceneId;
      const chapter = scene.chapterId === null ? undefined : s.chapters.find((c) => c.id === scene.chapterId);
      set({ scenes, activeSceneId, isDirty: true, dirtySceneIds: withRemoved(s.dirtySceneIds, [sceneId]) });
      return { dirname: chapter?._dirname ?? "_unassigned", filename: scene._filename };
    },
    updateScene(sceneId, updates) {
      const stamp = updates.modifiedAt ?? now();
      change(
        { scenes: get().scenes.map((x) => (x.id === sceneId ? { ...x, ...updates, modifiedAt: stamp } : x)) },
        { scene: [sceneId] },
      );
    },
    updateSceneContent(sceneId, content, wordCount) {
      change(
        { scenes: get().scenes.map((x) => (x.id === sceneId ? { ...x, content, wordCount, modifiedAt: now() } : x)) },
        { scene: [sceneId] },
      );
    },
    updateSceneCursorPos(sceneId, pos) {
      change(
        { scenes: get().scenes.map((x) => (x.id === sceneId ? { ...x, lastCursorPos: pos } : x)) },
        { scene: [sceneId] },
        "navDirty",
      );
    },
    reorderScenes(activeId, overId) {
      const s = get();
      const a = s.scenes.find((x) => x.id === activeId);
      const b = s.scenes.find((x) => x.id === overId);
      if (!a || !b || a === b || a.chapterId !== b.chapterId) return;
      const moved = moveInList(scenesOf(s.scenes, a.chapterId), activeId, overId);
      if (!moved) return;
      const order = new Map(moved.map((x, i) => [x.id, i]));
      const scenes = s.scenes.map((x) => {
        const o = order.get(x.id);
        return o === undefined || o === x.order ? x : { ...x, order: o };
      });
      change({ scenes }, { scene: moved.map((x) => x.id) });
    },
    moveSceneToChapter(sceneId, targetChapterId, insertIndex = null) {
      const s = get();
      const scene = s.scenes.find((x) => x.id === sceneId);
      if (!scene) return;
      const inTarget = s.scenes.filter((x) => x.chapterId === targetChapterId && x.id !== sceneId).length;
      const order = insertIndex ?? inTarget;
      let scenes = s.scenes.map((x) => {
        if (x.id === sceneId) return { ...x, chapterId: targetChapterId, order, modifiedAt: now() };
        if (x.chapterId === targetChapterId && x.order >= order) return { ...x, order: x.order + 1 };
        return x;
      });
      if (scene.chapterId !== null) scenes = renumber(scenes, scene.chapterId);
      change({ scenes }, { scene: [sceneId] });
    },

    replaceInManuscript(oldText, newText) {
      const result: ReplaceInManuscriptResult = { totalReplacements: 0, affectedScenes: 0 };
      if (!oldText) return result;
      const pattern = buildSearchPattern(oldText, { useRegex: false, wholeWord: true, caseSensitive: true })!;
      // Without characters that HTML escapes, a scene holding the text holds it verbatim.
      const verbatim = !/[&<>"'\u00a0]/.test(oldText);
      const s = get();
      const live = getLiveEditor();
      // The open scene lives in the editor's document; its next flush brings the change here.
      const openSceneId = live && !live.isDestroyed && s.activeSceneId && !s.activeSectionId ? s.activeSceneId : null;
      const changed = new Map<string, { content: string; wordCount: number }>();
      for (const scene of s.scenes) {
        if (scene.id === openSceneId) {
          const count = replaceInLiveEditor(live!, pattern, newText);
          if (count > 0) {
            result.totalReplacements += count;
            result.affectedScenes += 1;
          }
          continue;
        }
        if (!scene.content || (verbatim && !scene.content.includes(oldText))) continue;
        const { html, count } = replaceInHtml(scene.content, pattern, newText, { acrossFormatting: true });
        if (count === 0) continue;
        changed.set(scene.id, { content: html, wordCount: countWordsInHtml(html) });
        result.totalReplacements += count;
        result.affectedScenes += 1;
      }
      if (changed.size > 0) {
        const stamp = now();
        change(
          {
            scenes: get().scenes.map((x) => {
              const next = changed.get(x.id);
              return next ? { ...x, ...next, modifiedAt: stamp } : x;
            }),
          },
          { scene: changed.keys() },
        );
      }
      return result;
    },

    addPart() {
      const s = get();
      let parts = s.parts;
      let chapters = s.chapters;
      const markedParts: string[] = [];
      const markedChapters: string[] = [];
      let target: PartRecord;
      if (parts.length === 0) {
        const a = createPartRecord({ order: 0 });
        target = createPartRecord({ order: 1 });
        chapters = chapters.map((c) => {
          if (c.partId !== null) return c;
          markedChapters.push(c.id);
          return { ...c, partId: a.id };
        });
        parts = [a, target];
        markedParts.push(a.id, target.id);
      } else {
        target = createPartRecord({ order: parts.length });
        parts = [...parts, target];
        markedParts.push(target.id);
      }
      const { chapter, scene } = makeChapter(target.id, "chapter");
      change(
        {
          parts,
          chapters: [...chapters, chapter],
          scenes: [...s.scenes, scene],
          activeChapterId: chapter.id,
          activeSceneId: scene.id,
          activeSectionId: null,
          activeSectionCategory: null,
        },
        { scene: [scene.id], part: markedParts, chapter: [...markedChapters, chapter.id] },
      );
      return target.id;
    },
    deletePart(partId) {
      const s = get();
      if (!s.parts.some((p) => p.id === partId)) return [];
      const removed = s.chapters.filter((c) => c.partId === partId);
      const removedIds = new Set(removed.map((c) => c.id));
      const chapters = s.chapters.filter((c) => !removedIds.has(c.id));
      const removedScenes = s.scenes.filter((x) => x.chapterId !== null && removedIds.has(x.chapterId)).map((x) => x.id);
      const scenes = s.scenes.filter((x) => x.chapterId === null || !removedIds.has(x.chapterId));
      const activeChapterId =
        s.activeChapterId !== null && removedIds.has(s.activeChapterId) ? (chapters[0]?.id ?? null) : s.activeChapterId;
      set({
        parts: s.parts.filter((p) => p.id !== partId),
        chapters,
        scenes,
        activeChapterId,
        activeSceneId: firstSceneOf(scenes, activeChapterId),
        isDirty: true,
        dirtySceneIds: withRemoved(s.dirtySceneIds, removedScenes),
        dirtyChapterMetaIds: withRemoved(s.dirtyChapterMetaIds, removedIds),
        dirtyPartIds: withRemoved(s.dirtyPartIds, [partId]),
      });
      return removed.map((c) => c._dirname).filter((d): d is string => !!d);
    },
    updatePart(id, updates) {
      change({ parts: get().parts.map((p) => (p.id === id ? { ...p, ...updates, modifiedAt: now() } : p)) }, { part: [id] });
    },

    addSection(category, type = null) {
      const list = sectionList(category);
      const current = get()[list];
      const fallback = category === "front" ? FRONT_MATTER_TYPES[0] : BACK_MATTER_TYPES[0];
      const section = createSection(type || fallback, category, current.length);
      change(
        {
          [list]: [...current, section],
          activeSectionId: section.id,
          activeSectionCategory: category,
          activeChapterId: null,
          activeSceneId: null,
        } as Partial<State>,
        { section: [section.id] },
      );
      return section.id;
    },
    updateSection(id, updates) {
      const s = get();
      const apply = (list: SectionRecord[]) => list.map((x) => (x.id === id ? { ...x, ...updates, modifiedAt: now() } : x));
      change({ frontMatter: apply(s.frontMatter), backMatter: apply(s.backMatter) }, { section: [id] });
    },
    updateSectionContent(id, content, wordCount) {
      const s = get();
      const apply = (list: SectionRecord[]) =>
        list.map((x) => (x.id === id ? { ...x, content, wordCount, modifiedAt: now() } : x));
      change({ frontMatter: apply(s.frontMatter), backMatter: apply(s.backMatter) }, { section: [id] });
    },
    deleteSection(sectionId) {
      const s = get();
      const category: SectionCategory | null = s.frontMatter.some((x) => x.id === sectionId)
        ? "front"
        : s.backMatter.some((x) => x.id === sectionId)
          ? "back"
          : null;
      if (category === null) return null;
      const list = sectionList(category);
      const section = s[list].find((x) => x.id === sectionId)!;
      const remaining = s[list]
        .filter((x) => x.id !== sectionId)
        .map((x, i) => (x.order === i ? x : { ...x, order: i }));
      const open = s.activeSectionId === sectionId;
      set({
        [list]: remaining,
        ...(open ? { activeSectionId: remaining[0]?.id ?? null, activeSectionCategory: remaining[0] ? category : null } : {}),
        isDirty: true,
        dirtySectionIds: withRemoved(s.dirtySectionIds, [sectionId]),
      } as Partial<State>);
      return { category, filename: section._filename };
    },
    reorderSections(category, activeId, overId) {
      const list = sectionList(category);
      const moved = moveInList(get()[list], activeId, overId);
      if (!moved) return;
      const renumbered = moved.map((x, i) => (x.order === i ? x : { ...x, order: i }));
      change({ [list]: renumbered } as Partial<State>, { section: renumbered.map((x) => x.id) });
    },
    setActiveChapter(chapterId) {
      const first = chapterId === null ? undefined : scenesOf(get().scenes, chapterId)[0];
      set({
        activeChapterId: chapterId,
        activeSceneId: first?.id ?? null,
        activeView: "write",
        activeSectionId: null,
        activeSectionCategory: null,
        navDirty: true,
      });
    },
    setActiveScene(sceneId) {
      set({ activeSceneId: sceneId, navDirty: true });
    },
    setActiveSection(sectionId, category) {
      set({ activeSectionId: sectionId, activeSectionCategory: category, activeChapterId: null, activeSceneId: null });
    },

    markSceneDirty(id) {
      change({}, { scene: [id] });
    },
    markSceneClean: (id, revision) => clean("scene", "dirtySceneIds", id, revision),
    markChapterMetaClean: (id, revision) => clean("chapter", "dirtyChapterMetaIds", id, revision),
    markSectionClean: (id, revision) => clean("section", "dirtySectionIds", id, revision),
    markAllClean(taken) {
      if (!taken) {
        set(nothingDirty());
        return;
      }
      // Only what has not changed since the save read it.
      const s = get();
      const keep = (kind: DirtyKind, ids: ReadonlySet<string>) => {
        const seen = taken[kind];
        const next = new Set<string>();
        for (const id of ids) if (!seen || seen.get(id) !== recordRevision(kind, id)) next.add(id);
        return next;
      };
      const next = {
        dirtySceneIds: keep("scene", s.dirtySceneIds),
        dirtyChapterMetaIds: keep("chapter", s.dirtyChapterMetaIds),
        dirtyPartIds: keep("part", s.dirtyPartIds),
        dirtySectionIds: keep("section", s.dirtySectionIds),
      };
      set({ ...next, isDirty: anyDirty(next), navDirty: false });
    },
    recordRevision,
    clearAnalysisCache() {
      const s = get();
      change(
        {
          scenes: s.scenes.map((x) => ({ ...x, lastAnalyzedAt: null, lastAnalyzedContentHash: null })),
          chapters: s.chapters.map((c) => ({ ...c, lastAnalyzedAt: null })),
        },
        { scene: s.scenes.map((x) => x.id), chapter: s.chapters.map((c) => c.id) },
      );
    },
    setSceneFilename(id, filename) {
      set((s) => ({ scenes: s.scenes.map((x) => (x.id === id && x._filename !== filename ? { ...x, _filename: filename } : x)) }));
    },
    setSectionFilename(id, filename) {
      const apply = (list: SectionRecord[]) =>
        list.map((x) => (x.id === id && x._filename !== filename ? { ...x, _filename: filename } : x));
      set((s) => ({ frontMatter: apply(s.frontMatter), backMatter: apply(s.backMatter) }));
    },
    setChapterDirname(id, dirname) {
      set((s) => ({ chapters: s.chapters.map((c) => (c.id === id && c._dirname !== dirname ? { ...c, _dirname: dirname } : c)) }));
    },
    getScenesByChapter: (chapterId) => scenesOf(get().scenes, chapterId),
    getUnassignedScenes: () => scenesOf(get().scenes, null),
    getActiveScene: () => get().scenes.find((x) => x.id === get().activeSceneId),
    getActiveChapter: () => get().chapters.find((c) => c.id === get().activeChapterId),
    getActiveSection() {
      const s = get();
      if (!s.activeSectionCategory) return null;
      return s[sectionList(s.activeSectionCategory)].find((x) => x.id === s.activeSectionId) ?? null;
    },
    getChapterWordCount: (chapterId) =>
      get().scenes.reduce((sum, x) => sum + (x.chapterId === chapterId ? x.wordCount || 0 : 0), 0),
    getSectionGroupWordCount: (category) => get()[sectionList(category)].reduce((sum, x) => sum + (x.wordCount || 0), 0),
    getGlobalChapterIndex: (chapterId) => get().chapters.findIndex((c) => c.id === chapterId),
    getChaptersByPart() {
      const { chapters, parts } = get();
      const groups: { part: PartRecord | null; chapters: ChapterRecord[] }[] = [];
      let key: string | null | undefined;
      for (const chapter of chapters) {
        const k = chapter.partId ?? null;
        if (groups.length === 0 || k !== key) {
          groups.push({ part: parts.find((p) => p.id === k) ?? null, chapters: [] });
          key = k;
        }
        groups[groups.length - 1]!.chapters.push(chapter);
      }
      for (const part of parts) if (!groups.some((g) => g.part === part)) groups.push({ part, chapters: [] });
      return groups;
    },
    shouldShowParts: () => get().parts.length > 1,
    getEffectiveSceneContext(sceneId) {
      const out = { locationId: null as string | null, timelineDate: null as string | null, timelineLabel: null as string | null };
      const scene = get().scenes.find((x) => x.id === sceneId);
      if (!scene) return out;
      for (const x of scenesOf(get().scenes, scene.chapterId)) {
        if (x.locationId !== null) out.locationId = x.locationId;
        if (x.timelineDate !== null) out.timelineDate = x.timelineDate;
        if (x.timelineLabel !== null) out.timelineLabel = x.timelineLabel;
        if (x.id === sceneId) break;
      }
      return out;
    },
    getSectionById: (id) => get().frontMatter.find((s) => s.id === id) ?? get().backMatter.find((s) => s.id === id) ?? null,
    getTotalWordCount: () => get().scenes.reduce((sum, scene) => sum + (scene.wordCount || 0), 0),
    getGlobalSceneOrder() {
      const { chapters, scenes } = get();
      return chapters.flatMap((chapter) => scenesOf(scenes, chapter.id));
    },
  };
}
