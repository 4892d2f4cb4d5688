// What the cards and the outline share: chapter labels, part headers, emptiness, the drop rules
// and the texts of the delete dialogs.
import { formatCount } from "../../utils/wordCount";
import type { StructuralLabels } from "../../services/import/labels/structuralLabels";
import { getChapterLabel, getChapterShortLabel, getNumberedIndex } from "../../services/import/labels/chapterLabels";
import { htmlToPlainText } from "../../services/project/htmlText";
import type { ChapterRecord, PartRecord, SceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";

export const shortLabel = (chapters: readonly ChapterRecord[], chapter: ChapterRecord, labels: StructuralLabels) =>
  getChapterShortLabel(chapter, getNumberedIndex(chapters, chapter.id), labels);

export const fullLabel = (chapters: readonly ChapterRecord[], chapter: ChapterRecord, labels: StructuralLabels) =>
  getChapterLabel(chapter, getNumberedIndex(chapters, chapter.id), labels);

export const words = formatCount;

/** "the word" plus "s" unless the count is 1, lower case. */
export const counted = (n: number, word: string) => `${n} ${n === 1 ? word.toLowerCase() : `${word.toLowerCase()}s`}`;

export function isSceneEmpty(s: SceneRecord): boolean {
  return !s.title && !s.synopsis && htmlToPlainText(s.content ?? "") === "" && !s.pov && !s.locationId && s.characters.length === 0 && s.purpose.length === 0;
}

export const isChapterEmpty = (c: ChapterRecord, scenes: readonly SceneRecord[]) =>
  !c.title && !c.synopsis && scenes.filter((s) => s.chapterId === c.id).every(isSceneEmpty);

/** A part header: the part word and its position, then ":" and a title that differs from that label. */
export function partHeader(part: PartRecord | null, position: number, labels: StructuralLabels): { label: string; title: string | null } {
  const label = `${labels.part} ${position}`;
  const title = part?.title?.trim() ?? "";
  return { label, title: title && title !== label ? part!.title : null };
}

/** A chapter dropped on another: into the target's part first, then to the target's position. */
export function dropChapter(movedId: string, targetId: string): void {
  const s = useEditorStore.getState();
  if (movedId === targetId) return;
  const moved = s.chapters.find((c) => c.id === movedId);
  const target = s.chapters.find((c) => c.id === targetId);
  if (!moved || !target) return;
  if ((moved.partId ?? null) !== (target.partId ?? null)) s.moveChapterToPart(movedId, target.partId ?? null);
  useEditorStore.getState().reorderChapters(movedId, targetId);
}

/** A scene dropped on another: reordered within a chapter, else moved in at the target's index. */
export function dropScene(movedId: string, targetId: string): void {
  const s = useEditorStore.getState();
  if (movedId === targetId) return;
  const moved = s.scenes.find((x) => x.id === movedId);
  const target = s.scenes.find((x) => x.id === targetId);
  if (!moved || !target || target.chapterId === null) return;
  if (moved.chapterId === target.chapterId) {
    s.reorderScenes(movedId, targetId);
    return;
  }
  const index = s.scenes.filter((x) => x.chapterId === target.chapterId).sort((a, b) => a.order - b.order).findIndex((x) => x.id === targetId);
  s.moveSceneToChapter(movedId, target.chapterId, index);
}

export { openChapter } from "../../stores/navigationStore";

export const deleteMessage = (name: string) => `Are you sure you want to delete ${name}? This action cannot be undone.`;
export const quoted = (text: string) => `\u201c${text}\u201d`;
