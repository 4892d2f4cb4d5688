// Cuts the manuscript into the passages the retrieval index embeds, and hashes it so that an
// unchanged manuscript skips all embedding work.
import { getChapterHeading, getNumberedIndex, type LabelledChapter } from "../../import/labels/chapterLabels";
import type { StructuralLabels } from "../../displayPreferences";
import { htmlToPlainTextPreserveParas } from "../../text/plainText";

export const MAX_CHUNK_WORDS = 400;
export const MIN_CHUNK_WORDS = 20;

export interface SceneChunk {
  id: string;
  sceneId: string;
  chapterId: string;
  /** The context label, a line break and the chunk's text: what is embedded and quoted. */
  text: string;
  /** The first 200 characters of the chunk's text, without the label. */
  preview: string;
}

export interface HashableScene {
  id?: string | null;
  content?: string | null;
  wordCount?: number | null;
}

/** A 32-bit rolling hash over every scene's id, content and word count, in manuscript order. */
export function computeContentHash(scenes: readonly HashableScene[]): string {
  let h = 0;
  for (const scene of scenes) {
    const text = `${scene.id ?? ""}${scene.content ?? ""}${scene.wordCount ?? 0}`;
    for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  }
  return String(h);
}

const countWords = (text: string) => (text.match(/\S+/g) ?? []).length;

export function chunkScene(text: string, sceneId: string, chapterId: string, label: string): SceneChunk[] {
  const body = text.trim();
  if (!body) return [];
  const pieces: string[] = [];
  if (countWords(body) <= MAX_CHUNK_WORDS) {
    if (countWords(body) >= MIN_CHUNK_WORDS) pieces.push(body);
  } else {
    let current = "";
    let currentWords = 0;
    for (const paragraph of body.split(/\n\s*\n/).map((p) => p.trim()).filter(Boolean)) {
      const n = countWords(paragraph);
      if (current && currentWords + n > MAX_CHUNK_WORDS) {
        pieces.push(current);
        current = paragraph;
        currentWords = n;
      } else {
        current = current ? `${current}\n\n${paragraph}` : paragraph;
        currentWords += n;
      }
    }
    if (currentWords >= MIN_CHUNK_WORDS) pieces.push(current);
  }
  return pieces.map((piece, i) => {
    const trimmed = piece.trim();
    return { id: `${sceneId}::${i}`, sceneId, chapterId, text: `${label}\n${trimmed}`, preview: trimmed.slice(0, 200) };
  });
}

export interface ManuscriptForChunks {
  chapters: readonly (LabelledChapter & { id: string })[];
  scenes: readonly { id: string; chapterId: string | null; title?: string | null; content?: string | null; wordCount?: number | null }[];
  labels: StructuralLabels;
}

/**
 * The passages of every scene, in manuscript order. `pause` gives the turn to wait for when the
 * page is due one (see `timeSlicer`): a long manuscript is cut in slices, not in one task.
 */
export async function chunkManuscript(
  { chapters, scenes, labels }: ManuscriptForChunks,
  pause: () => Promise<void> | null = () => null,
): Promise<SceneChunk[]> {
  const out: SceneChunk[] = [];
  const byId = new Map(chapters.map((c) => [c.id, c]));
  for (const scene of scenes) {
    for (let turn = pause(); turn; turn = pause()) await turn;
    const chapter = scene.chapterId === null ? undefined : byId.get(scene.chapterId);
    if (!chapter) continue;
    const text = htmlToPlainTextPreserveParas(scene.content ?? "");
    if (!text.trim()) continue;
    const heading = getChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels);
    const label = `[${heading} — ${scene.title || "Untitled scene"}]`;
    out.push(...chunkScene(text, scene.id, chapter.id, label));
  }
  return out;
}
