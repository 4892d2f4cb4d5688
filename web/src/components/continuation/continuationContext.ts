// Where the story stands before an empty scene, from the records in memory only.
import type { ChapterRecord, SceneRecord } from "../../services/project/manuscript";
import type { PassiveSceneMetadata } from "../../stores/passiveModeStore";

export interface PovContext {
  characterName: string;
  sceneTitle: string;
  chapterTitle: string;
  location: string | null;
  timelineDate: string | null;
  emotionalTone: string | null;
  scenesAgo: number;
}

export interface TimelineContext {
  previousSceneTitle: string;
  previousSceneNumber: number;
  previousChapterTitle: string;
  previousChapterNumber: number;
  previousDate: string | null;
  previousLocation: string | null;
}

export interface ContinuationContext {
  povContext: PovContext | null;
  activeBeats: string[];
  timelineContext: TimelineContext | null;
  continuityFlags: { text: string; sceneTitle: string }[];
}

export interface ContinuationSources {
  scenes: readonly SceneRecord[];
  chapters: readonly Pick<ChapterRecord, "id" | "title">[];
  characters: readonly { id: string; name: string }[];
  locations: readonly { id: string; name: string }[];
  sceneMetadata: Readonly<Record<string, PassiveSceneMetadata | undefined>>;
}

const MAX_THREAD_SCENES = 5;
const MAX_BEATS = 6;
const FLAG_SCENES = 3;
const MAX_FLAGS = 4;

/** A text, or the `description` of an entry that has one; null otherwise. */
function entryText(entry: unknown): string | null {
  if (typeof entry === "string") return entry;
  if (entry && typeof entry === "object" && typeof (entry as { description?: unknown }).description === "string")
    return (entry as { description: string }).description;
  return null;
}

export function buildContinuationContext(sceneId: string, src: ContinuationSources): ContinuationContext | null {
  // Story order: chapters in list order, each chapter's scenes by ascending order.
  const byChapter = new Map<string, SceneRecord[]>();
  for (const s of src.scenes) {
    if (s.chapterId === null) continue;
    const list = byChapter.get(s.chapterId) ?? [];
    list.push(s);
    byChapter.set(s.chapterId, list);
  }
  const story: SceneRecord[] = [];
  for (const c of src.chapters) story.push(...(byChapter.get(c.id) ?? []).sort((a, b) => a.order - b.order));
  const index = story.findIndex((s) => s.id === sceneId);
  if (index <= 0) return null;
  const prior = story.slice(0, index);
  const scene = story[index]!;
  const chapterOf = (s: SceneRecord) => src.chapters.find((c) => c.id === s.chapterId);
  const locationOf = (s: SceneRecord) =>
    (s.locationId ? src.locations.find((l) => l.id === s.locationId)?.name : undefined) ?? s.inferredLocation ?? null;
  const dateOf = (s: SceneRecord) => s.timelineDate ?? s.inferredDate ?? null;

  let povContext: PovContext | null = null;
  if (scene.pov) {
    for (let i = prior.length - 1; i >= 0; i--) {
      const p = prior[i]!;
      if (p.pov !== scene.pov) continue;
      povContext = {
        characterName: src.characters.find((c) => c.id === scene.pov)?.name ?? "",
        sceneTitle: p.title || "Untitled Scene",
        chapterTitle: chapterOf(p)?.title || "Untitled Chapter",
        location: locationOf(p),
        timelineDate: dateOf(p),
        emotionalTone: src.sceneMetadata[p.id]?.emotionalTone ?? null,
        scenesAgo: index - i,
      };
      break;
    }
  }

  const activeBeats: string[] = [];
  const seen = new Set<string>();
  for (let i = prior.length - 1; i >= 0 && i >= prior.length - MAX_THREAD_SCENES; i--) {
    const p = prior[i]!;
    if ((p.wordCount || 0) === 0) break;
    for (const thread of src.sceneMetadata[p.id]?.plotThreads ?? []) {
      if (typeof thread === "string" && !seen.has(thread)) {
        seen.add(thread);
        activeBeats.push(thread);
      }
    }
    for (const beat of p.narrativeBeats ?? []) {
      const text = entryText(beat);
      if (text === null || seen.has(text) || activeBeats.length >= MAX_BEATS) continue;
      seen.add(text);
      activeBeats.push(text);
    }
  }

  const previous = prior[prior.length - 1]!;
  const previousChapter = chapterOf(previous);
  const timelineContext: TimelineContext = {
    previousSceneTitle: previous.title || "untitled",
    previousSceneNumber: (byChapter.get(previous.chapterId!) ?? []).findIndex((s) => s.id === previous.id) + 1,
    previousChapterTitle: previousChapter?.title || "Untitled Chapter",
    previousChapterNumber: src.chapters.findIndex((c) => c.id === previous.chapterId) + 1,
    previousDate: dateOf(previous),
    previousLocation: locationOf(previous),
  };

  const continuityFlags: { text: string; sceneTitle: string }[] = [];
  for (let i = prior.length - 1; i >= 0 && i >= prior.length - FLAG_SCENES; i--) {
    const p = prior[i]!;
    for (const flag of p.continuityFlags ?? []) {
      const text = entryText(flag);
      if (text === null) continue;
      if (continuityFlags.length >= MAX_FLAGS) break;
      continuityFlags.push({ text, sceneTitle: p.title || "Untitled Scene" });
    }
  }

  return { povContext, activeBeats, timelineContext, continuityFlags };
}
