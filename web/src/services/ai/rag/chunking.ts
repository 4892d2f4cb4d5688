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

/** Passages of paragraphs, one added at a time: each as many whole paragraphs as fit in `MAX_CHUNK_WORDS`, the last only when it has `MIN_CHUNK_WORDS`. */
function passageBuilder() {
  const pieces: string[] = [];
  let current = "";
  let currentWords = 0;
  return {
    add(paragraph: string, n = countWords(paragraph)) {
      if (current && currentWords + n > MAX_CHUNK_WORDS) {
        pieces.push(current);
        current = paragraph;
        currentWords = n;
      } else {
        current = current ? `${current}\n\n${paragraph}` : paragraph;
        currentWords += n;
      }
    },
    done(): string[] {
      if (currentWords >= MIN_CHUNK_WORDS) pieces.push(current);
      return pieces;
    },
  };
}

const paragraphsOfText = (body: string) => body.split(/\n\s*\n/).map((p) => p.trim()).filter(Boolean);

function chunksOf(pieces: readonly string[], sceneId: string, chapterId: string, label: string): SceneChunk[] {
  return pieces.map((piece, i) => {
    const trimmed = piece.trim();
    return { id: `${sceneId}::${i}`, sceneId, chapterId, text: `${label}\n${trimmed}`, preview: trimmed.slice(0, 200) };
  });
}

export function chunkScene(text: string, sceneId: string, chapterId: string, label: string): SceneChunk[] {
  const body = text.trim();
  if (!body) return [];
  const pieces: string[] = [];
  if (countWords(body) <= MAX_CHUNK_WORDS) {
    if (countWords(body) >= MIN_CHUNK_WORDS) pieces.push(body);
  } else {
    const passages = passageBuilder();
    for (const paragraph of paragraphsOfText(body)) passages.add(paragraph);
    pieces.push(...passages.done());
  }
  return chunksOf(pieces, sceneId, chapterId, label);
}

// A scene of megabytes is read in pieces of its HTML cut between two paragraphs, and its passages
// made a few hundred paragraphs at a time, with the page's turns between them: the same passages
// as the whole text gives, since a cut between "</p>" and "<p" is a paragraph break there too.
const LONG_SCENE_CHARS = 64 * 1024;
const PIECE_CHARS = 32 * 1024;
const PARAGRAPHS_PER_TURN = 256;
const PARAGRAPH_BREAK = /<\/p>(?=<p[\s>])/g;

/** The HTML cut after a paragraph that is followed by another, about every `PIECE_CHARS`. */
export function paragraphPieces(html: string): string[] {
  const pieces: string[] = [];
  let start = 0;
  PARAGRAPH_BREAK.lastIndex = PIECE_CHARS;
  for (let m = PARAGRAPH_BREAK.exec(html); m; m = PARAGRAPH_BREAK.exec(html)) {
    pieces.push(html.slice(start, PARAGRAPH_BREAK.lastIndex));
    start = PARAGRAPH_BREAK.lastIndex;
    PARAGRAPH_BREAK.lastIndex = start + PIECE_CHARS;
  }
  pieces.push(html.slice(start));
  return pieces;
}

async function chunkLongScene(html: string, sceneId: string, chapterId: string, label: string, pause: () => Promise<void> | null): Promise<SceneChunk[]> {
  const passages = passageBuilder();
  let words = 0;
  let counted = 0;
  for (const piece of paragraphPieces(html)) {
    for (let turn = pause(); turn; turn = pause()) await turn;
    for (const paragraph of paragraphsOfText(htmlToPlainTextPreserveParas(piece))) {
      if (++counted % PARAGRAPHS_PER_TURN === 0) for (let turn = pause(); turn; turn = pause()) await turn;
      const n = countWords(paragraph);
      passages.add(paragraph, n);
      words += n;
    }
  }
  // A short text of long markup keeps its passage as the whole text has it.
  if (words <= MAX_CHUNK_WORDS) return chunkScene(htmlToPlainTextPreserveParas(html), sceneId, chapterId, label);
  return chunksOf(passages.done(), sceneId, chapterId, label);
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
    const html = scene.content ?? "";
    const heading = getChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels);
    const label = `[${heading} — ${scene.title || "Untitled scene"}]`;
    if (html.length > LONG_SCENE_CHARS) {
      out.push(...(await chunkLongScene(html, scene.id, chapter.id, label, pause)));
      continue;
    }
    const text = htmlToPlainTextPreserveParas(html);
    if (!text.trim()) continue;
    out.push(...chunkScene(text, scene.id, chapter.id, label));
  }
  return out;
}
