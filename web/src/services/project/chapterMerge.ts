// Chapters that arrive while a project opens, merged into the manuscript the author may already
// be working in: what is in memory wins (it may have been edited), new chapters take their place
// in the manifest's order, and the scenes follow their chapters.
import type { ChapterRecord, SceneRecord } from "./manuscript";

export interface Manuscript {
  chapters: ChapterRecord[];
  scenes: SceneRecord[];
}

/**
 * `loaded` merged into `current`. `rank` gives a chapter's place in the manifest (undefined for
 * chapters made since the open); a new chapter goes before the first chapter of a later place,
 * else after the last chapter that has a place. Chapters and scenes already in memory are kept
 * as they are; loaded ones with the same identifier are dropped.
 */
export function mergeLoadedChapters(current: Manuscript, loaded: Manuscript, rank: (chapterId: string) => number | undefined): Manuscript {
  const haveChapter = new Set(current.chapters.map((c) => c.id));
  const added = loaded.chapters.filter((c) => !haveChapter.has(c.id) && rank(c.id) !== undefined);
  const chapters = [...current.chapters];
  for (const chapter of added.sort((a, b) => rank(a.id)! - rank(b.id)!)) {
    const place = rank(chapter.id)!;
    let at = chapters.findIndex((c) => (rank(c.id) ?? -1) > place);
    if (at < 0) {
      at = 0;
      chapters.forEach((c, i) => {
        if (rank(c.id) !== undefined) at = i + 1;
      });
    }
    chapters.splice(at, 0, chapter);
  }
  const kept = new Set(chapters.map((c) => c.id));
  const haveScene = new Set(current.scenes.map((s) => s.id));
  const fresh = loaded.scenes.filter((s) => !haveScene.has(s.id) && s.chapterId !== null && kept.has(s.chapterId));
  // Scenes grouped in the order of their chapters; unassigned ones (and any of no chapter) last.
  const position = new Map(chapters.map((c, i) => [c.id, i]));
  const place = (s: SceneRecord) => (s.chapterId === null ? chapters.length : (position.get(s.chapterId) ?? chapters.length));
  const scenes = [...current.scenes, ...fresh]
    .map((scene, index) => ({ scene, index, place: place(scene) }))
    .sort((a, b) => a.place - b.place || a.index - b.index)
    .map((x) => x.scene);
  return { chapters, scenes };
}
