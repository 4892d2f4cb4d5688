// Labels, counts, confirmation texts and drop rules of the manuscript tree. Pure functions
// over the editor store's records, so the tree component only draws and dispatches.
import { formatCount } from "../../utils/wordCount";
import { getChapterLabel, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { type StructuralLabels, pluralize } from "../../services/import/labels/structuralLabels";
import { useEditorStore } from "../../stores/editorStore";
import type { ChapterRecord, PartRecord, SceneRecord, SectionCategory } from "../../services/project/manuscript";

export const NBSP = "\u00a0";
/** Id prefix of the part headers as drop targets of chapters. */
export const PART_DROP_PREFIX = "part:";

export { formatCount };

/** A title that is set and says more than the label (trimmed, ignoring case). */
function extraTitle(title: string | null | undefined, label: string): string | null {
  const trimmed = (title ?? "").trim();
  if (trimmed === "" || trimmed.toLowerCase() === label.trim().toLowerCase()) return null;
  return title!.trim();
}

/** "Part 2", or "Part 2:" + no-break space + title. */
export function partHeaderLabel(part: Pick<PartRecord, "title">, n: number, labels: StructuralLabels): string {
  const label = `${labels.part} ${n}`;
  const title = extraTitle(part.title, label);
  return title === null ? label : `${label}:${NBSP}${title}`;
}

/** "Chapter 3", "Prologue", or either with ":" + no-break space + title. */
export function chapterRowLabel(
  chapter: Pick<ChapterRecord, "id" | "chapterType" | "title">,
  chapters: readonly Pick<ChapterRecord, "id" | "chapterType">[],
  labels: StructuralLabels,
): string {
  const label = getChapterLabel(chapter, getNumberedIndex(chapters, chapter.id), labels);
  const title = extraTitle(chapter.title, label);
  return title === null ? label : `${label}:${NBSP}${title}`;
}

/** "Scene 2" or "Scene 2: title"; n counts from 1 by ascending order. */
export function sceneRowLabel(scene: Pick<SceneRecord, "title">, n: number, labels: StructuralLabels): string {
  const label = `${labels.scene} ${n}`;
  const title = extraTitle(scene.title, label);
  return title === null ? label : `${label}: ${title}`;
}

export const sumWords = (scenes: readonly { wordCount: number }[]): number =>
  scenes.reduce((sum, x) => sum + (x.wordCount || 0), 0);

export const deleteMessage = (title: string): string =>
  `Are you sure you want to delete “${title}”? This action cannot be undone.`;

export const quotedDeleteMessage = (label: string): string =>
  `Are you sure you want to delete "${label}"? This action cannot be undone.`;

const ACK = "I understand this will permanently delete ";

/** The switch text of a chapter's delete dialog; null when the chapter has at most one scene. */
export function chapterDeleteAck(sceneCount: number, words: number, labels: StructuralLabels): string | null {
  if (sceneCount <= 1) return null;
  let text = `${ACK}${formatCount(sceneCount)} ${pluralize(labels.scene.toLowerCase())}`;
  if (words > 0) text += ` and ${formatCount(words)} words`;
  return text;
}

/** The switch text of a part's delete dialog; null when the part has no chapter. */
export function partDeleteAck(chapterCount: number, sceneCount: number, words: number, labels: StructuralLabels): string | null {
  if (chapterCount < 1) return null;
  const counted = (n: number, word: string) => `${formatCount(n)} ${n === 1 ? word : pluralize(word)}`;
  let text = ACK + counted(chapterCount, labels.chapter.toLowerCase());
  if (sceneCount > 0) text += `, ${counted(sceneCount, labels.scene.toLowerCase())}`;
  if (words > 0) text += `, and ${formatCount(words)} words`;
  return text;
}

// ---- drops ----

const chapterById = (id: string) => useEditorStore.getState().chapters.find((c) => c.id === id);

/**
 * A chapter dropped on a part header ("part:" + id) or on another chapter. A drop on its own
 * part's header, on itself, outside any row, or with ids the store does not hold changes nothing.
 */
export function dropChapter(activeId: string, overId: string | null | undefined): void {
  if (!overId || overId === activeId) return;
  const store = useEditorStore.getState();
  const dragged = chapterById(activeId);
  if (!dragged) return;
  if (overId.startsWith(PART_DROP_PREFIX)) {
    const partId = overId.slice(PART_DROP_PREFIX.length);
    if (!store.parts.some((p) => p.id === partId) || dragged.partId === partId) return;
    store.moveChapterToPartEnd(activeId, partId);
    return;
  }
  const target = chapterById(overId);
  if (!target) return;
  if ((dragged.partId ?? null) !== (target.partId ?? null)) store.moveChapterToPart(activeId, target.partId ?? null);
  useEditorStore.getState().reorderChapters(activeId, overId);
}

/** A scene dropped on another scene of the same chapter; anything else changes nothing. */
export function dropScene(activeId: string, overId: string | null | undefined): void {
  if (!overId || overId === activeId) return;
  const { scenes, reorderScenes } = useEditorStore.getState();
  const a = scenes.find((x) => x.id === activeId);
  const b = scenes.find((x) => x.id === overId);
  if (!a || !b || a.chapterId !== b.chapterId) return;
  reorderScenes(activeId, overId);
}

/** A section dropped on another section of the same group. */
export function dropSection(category: SectionCategory, activeId: string, overId: string | null | undefined): void {
  if (!overId || overId === activeId) return;
  const s = useEditorStore.getState();
  const list = category === "front" ? s.frontMatter : s.backMatter;
  if (!list.some((x) => x.id === activeId) || !list.some((x) => x.id === overId)) return;
  s.reorderSections(category, activeId, overId);
}

// ---- navigation state (kept in the editor store, saved with the project) ----

export const setExpandedNavGroup = (group: string | null) => useEditorStore.getState().setExpandedNavGroup(group);
export const togglePartCollapsed = (partId: string) => useEditorStore.getState().togglePartCollapsed(partId);
export const setActiveView = (view: string) => useEditorStore.getState().setActiveView(view);
