// What the reference pane lists and names: target names, scene groups of the picker and the
// scenes a character or location appears in.
import { getChapterLabel, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import type { StructuralLabels } from "../../services/displayPreferences";
import type { ChapterRecord, SceneRecord } from "../../services/project/manuscript";
import { REF_TYPE, type RefType, type ReferenceTarget } from "../../stores/splitPaneStore";
import type { NotebookItemView } from "./notebookSource";

export interface CharacterView {
  id: string;
  name: string;
  role?: unknown;
  aliases?: unknown;
  description?: unknown;
  notes?: unknown;
}

export interface LocationView {
  id: string;
  name: string;
  description?: unknown;
  notes?: unknown;
}

export interface ReferenceData {
  scenes: readonly SceneRecord[];
  chapters: readonly ChapterRecord[];
  characters: readonly CharacterView[];
  locations: readonly LocationView[];
  notebookItems: readonly NotebookItemView[];
}

export const TYPE_WORDS: Record<RefType, string> = {
  [REF_TYPE.SCENE]: "Scene",
  [REF_TYPE.CHARACTER]: "Character",
  [REF_TYPE.NOTEBOOK]: "Notebook",
  [REF_TYPE.LOCATION]: "Location",
};

export const text = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

/** The name of a target, or null when the target no longer exists. */
export function targetName(target: ReferenceTarget, data: ReferenceData): string {
  switch (target.type) {
    case REF_TYPE.SCENE:
      return data.scenes.find((s) => s.id === target.id)?.title || "Untitled scene";
    case REF_TYPE.CHARACTER:
      return data.characters.find((c) => c.id === target.id)?.name || "Unknown character";
    case REF_TYPE.NOTEBOOK:
      return text(data.notebookItems.find((n) => n.id === target.id)?.title) ?? "Untitled note";
    case REF_TYPE.LOCATION:
      return data.locations.find((l) => l.id === target.id)?.name || "Unknown location";
  }
}

export const chapterLabel = (chapter: ChapterRecord, chapters: readonly ChapterRecord[], labels: StructuralLabels): string =>
  getChapterLabel(chapter, getNumberedIndex(chapters, chapter.id), labels);

const scenesOfChapter = (scenes: readonly SceneRecord[], chapterId: string) =>
  scenes.filter((s) => s.chapterId === chapterId).sort((a, b) => a.order - b.order);

export interface SceneGroup {
  chapterId: string;
  label: string;
  scenes: SceneRecord[];
}

/** Scenes under their chapter labels in list order; a search keeps scenes whose title or chapter label contains it. */
export function sceneGroups(data: Pick<ReferenceData, "scenes" | "chapters">, labels: StructuralLabels, query: string): SceneGroup[] {
  const q = query.toLowerCase();
  const groups: SceneGroup[] = [];
  for (const chapter of data.chapters) {
    const label = chapterLabel(chapter, data.chapters, labels);
    const labelHit = label.toLowerCase().includes(q);
    const scenes = scenesOfChapter(data.scenes, chapter.id).filter((s) => labelHit || (s.title ?? "").toLowerCase().includes(q));
    if (scenes.length > 0) groups.push({ chapterId: chapter.id, label, scenes });
  }
  return groups;
}

/** Scenes that pass the test, by their chapter's position in the list and then by order. */
export function sceneAppearances(
  data: Pick<ReferenceData, "scenes" | "chapters">,
  test: (scene: SceneRecord) => boolean,
): SceneRecord[] {
  const position = new Map(data.chapters.map((c, i) => [c.id, i]));
  const rank = (s: SceneRecord) => (s.chapterId !== null && position.has(s.chapterId) ? position.get(s.chapterId)! : Number.MAX_SAFE_INTEGER);
  return data.scenes.filter(test).sort((a, b) => rank(a) - rank(b) || a.order - b.order);
}

/** "Chapter 2 › Title", or the label alone for an untitled scene; "Unknown chapter" outside any chapter. */
export function appearanceLine(scene: SceneRecord, data: Pick<ReferenceData, "chapters">, labels: StructuralLabels): string {
  const chapter = scene.chapterId ? data.chapters.find((c) => c.id === scene.chapterId) : undefined;
  const label = chapter ? chapterLabel(chapter, data.chapters, labels) : "Unknown chapter";
  return scene.title ? `${label} › ${scene.title}` : label;
}
