// Where the author is, in words: the status bar's place and the context line above the text.
import type { StructuralLabels } from "../../services/displayPreferences";
import { getChapterHeading, getChapterLabel, getNumberedIndex, isNumberedType } from "../../services/import/labels/chapterLabels";
import { getSectionLabel } from "../../services/project/sceneFiles";

interface ChapterLike {
  id: string;
  title?: string | null;
  chapterType?: string | null;
}
interface SceneLike {
  id: string;
  chapterId: string | null;
  order: number;
  wordCount: number;
}
export interface PlaceState {
  chapters: readonly ChapterLike[];
  scenes: readonly SceneLike[];
  activeChapterId: string | null;
  activeSceneId: string | null;
  section: { type: string; category: string; wordCount: number } | null;
}

const words = (n: number) => `${n.toLocaleString()} words`;

/** The left end of the status bar. */
export function statusPlace(s: PlaceState, labels: StructuralLabels, focusMode: boolean): string {
  if (s.section) return `${getSectionLabel(s.section.type)} (${s.section.category === "front" ? "Front Matter" : "Back Matter"})`;
  const chapter = s.chapters.find((c) => c.id === s.activeChapterId);
  if (chapter) {
    const label = getChapterLabel(chapter, getNumberedIndex(s.chapters, chapter.id), labels);
    const numbered = isNumberedType(chapter.chapterType) ? ` of ${s.chapters.length}` : "";
    return `${label}${numbered}${focusMode && chapter.title ? ` (${chapter.title})` : ""}`;
  }
  if (s.chapters.length > 0) return `${s.chapters.length} ${s.chapters.length === 1 ? "chapter" : "chapters"}`;
  return "No project open";
}

/** The rail's name of a chapter under analysis: its label ("Chapter 3", "Prologue"); nothing once it is gone. */
export function analysisLabel(chapters: readonly ChapterLike[], chapterId: string, labels: StructuralLabels): string | undefined {
  const chapter = chapters.find((c) => c.id === chapterId);
  return chapter ? getChapterLabel(chapter, getNumberedIndex(chapters, chapter.id), labels) : undefined;
}

/** The status bar's name of a chapter under analysis: its heading, or "Chapter" once it is gone. */
export function analysisHeading(chapters: readonly ChapterLike[], chapterId: string, labels: StructuralLabels): string {
  const chapter = chapters.find((c) => c.id === chapterId);
  return chapter ? getChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels) : "Chapter";
}

export interface ContextLine {
  heading: string;
  words: string;
  /** "Scene 2 of 5 · 812 words", when the active scene is in the chapter. */
  scene: string | null;
}

/** The line above the writing surface; null when neither a section nor a chapter is open. */
export function contextLine(s: PlaceState, labels: StructuralLabels): ContextLine | null {
  if (s.section) return { heading: getSectionLabel(s.section.type), words: words(s.section.wordCount), scene: null };
  const chapter = s.chapters.find((c) => c.id === s.activeChapterId);
  if (!chapter) return null;
  const scenes = s.scenes.filter((x) => x.chapterId === chapter.id).sort((a, b) => a.order - b.order);
  const total = scenes.reduce((sum, x) => sum + (x.wordCount || 0), 0);
  const at = scenes.findIndex((x) => x.id === s.activeSceneId);
  const heading = getChapterHeading(chapter, getNumberedIndex(s.chapters, chapter.id), labels) || "Untitled";
  const scene = at < 0 ? null : `${labels.scene} ${at + 1} of ${scenes.length} · ${words(scenes[at]!.wordCount || 0)}`;
  return { heading, words: words(total), scene };
}
