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
  // Each part hashed where it lies: the hash of the three joined, without a copy of a long scene.
  const add = (text: string) => {
    for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  };
  for (const scene of scenes) {
    add(scene.id ?? "");
    add(scene.content ?? "");
    add(String(scene.wordCount ?? 0));
  }
  return String(h);
}

// The characters of `\s`.
const isSpace = (c: number) =>
  c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;

/** The runs of `\S` in `text`, counted where they start (no list of the words is made). */
const countWords = (text: string) => {
  let n = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const space = isSpace(text.charCodeAt(i));
    if (!space && !inWord) n += 1;
    inWord = !space;
  }
  return n;
};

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
// A piece ends at a break chosen by the text just before it (or at the first break past the
// longest piece), so that after an edit the pieces beyond it are cut as before and known again.
const LONG_SCENE_CHARS = 64 * 1024;
const MIN_PIECE_CHARS = 8 * 1024;
const MAX_PIECE_CHARS = 32 * 1024;
const PARAGRAPHS_PER_TURN = 256;
const BREAK = "</p><p";

/** Whether a piece may end at the paragraph break at `at` (its "</p>"): one break in four, by the eight characters before it. */
function cutsHere(html: string, at: number): boolean {
  let h = 0;
  for (let i = Math.max(0, at - 8); i < at; i++) h = (Math.imul(h, 31) + html.charCodeAt(i)) | 0;
  return (h & 3) === 0;
}

/** The HTML cut after paragraphs that are followed by another, a piece every 8–32 KB. */
export function paragraphPieces(html: string): string[] {
  const pieces: string[] = [];
  let start = 0;
  for (let at = html.indexOf(BREAK, MIN_PIECE_CHARS); at >= 0; at = html.indexOf(BREAK, at + 1)) {
    const next = html.charCodeAt(at + BREAK.length);
    if (next !== 62 && !isSpace(next)) continue;
    const cut = at + 4;
    if (cut - start < MIN_PIECE_CHARS || (!cutsHere(html, at) && cut - start < MAX_PIECE_CHARS)) continue;
    pieces.push(html.slice(start, cut));
    start = cut;
    at = Math.max(at, start + MIN_PIECE_CHARS - BREAK.length);
  }
  pieces.push(html.slice(start));
  return pieces;
}

interface PieceReading {
  paragraphs: string[];
  counts: number[];
}

/** A passage of a long scene: its paragraphs from `start` to before `end`, and the chunk last made of it with its place. */
interface Passage {
  start: number;
  end: number;
  text: string;
  chunk?: SceneChunk;
  index?: number;
}

/** A long scene as the last build read it: its pieces, its paragraphs and their passages (the last kept even when too short). */
interface LongReading {
  pieces: Map<string, PieceReading>;
  paragraphs: string[];
  passages: Passage[];
}

interface KeptScene {
  html: string;
  chapterId: string;
  label: string;
  chunks: SceneChunk[];
  long: LongReading | null;
}

/**
 * What a build of the passages keeps for the next one: each scene's passages, and a long scene's
 * pieces and paragraphs, so that after an edit only the pieces it changed are read again and only
 * the passages around it made again.
 */
export class ChunkMemo {
  readonly scenes = new Map<string, KeptScene>();
  /** Pieces of long scenes read since the memo was made (tests read it). */
  piecesRead = 0;
  /** Paragraphs put into passages since the memo was made (tests read it). */
  paragraphsPlaced = 0;
}

/**
 * The passages of `paragraphs`, as the builder makes them one after another; a passage of the
 * last build that starts with the same paragraphs and is ended by the same next one (or by the
 * end of both) is taken as it was.
 */
function buildPassages(paragraphs: readonly string[], counts: readonly number[], kept: LongReading | null, memo: ChunkMemo | null): Passage[] {
  const out: Passage[] = [];
  const was = kept?.paragraphs ?? [];
  const old = kept?.passages ?? [];
  // The old passage starting at each old paragraph (its index + 1), and the old index where
  // new paragraph i is looked for (moved by the paragraphs an edit added or took away).
  const startAt = new Int32Array(was.length);
  old.forEach((p, k) => (startAt[p.start] = k + 1));
  let moved = 0;
  let byFirst: Map<string, Passage[]> | null = null;
  const alike = (p: Passage, i: number) => {
    const length = p.end - p.start;
    if (i + length > paragraphs.length) return false;
    for (let k = 0; k < length; k++) if (paragraphs[i + k] !== was[p.start + k]) return false;
    return p.end === was.length ? i + length === paragraphs.length : i + length < paragraphs.length && paragraphs[i + length] === was[p.end];
  };
  const oldAt = (i: number): Passage | null => {
    if (old.length === 0) return null;
    const j = i - moved;
    const expected = j >= 0 && j < was.length && startAt[j] ? old[startAt[j]! - 1]! : null;
    if (expected && alike(expected, i)) return expected;
    if (!byFirst) {
      byFirst = new Map();
      for (const p of old) {
        const list = byFirst.get(was[p.start]!);
        if (list) list.push(p);
        else byFirst.set(was[p.start]!, [p]);
      }
    }
    for (const p of byFirst.get(paragraphs[i]!) ?? []) if (alike(p, i)) return p;
    return null;
  };
  let i = 0;
  while (i < paragraphs.length) {
    const same = oldAt(i);
    if (same) {
      moved = i - same.start;
      out.push(moved === 0 ? same : { ...same, start: same.start + moved, end: same.end + moved });
      i += same.end - same.start;
      continue;
    }
    let text = paragraphs[i]!;
    let words = counts[i]!;
    let end = i + 1;
    while (end < paragraphs.length && words + counts[end]! <= MAX_CHUNK_WORDS) {
      text = `${text}\n\n${paragraphs[end]!}`;
      words += counts[end]!;
      end++;
    }
    if (memo) memo.paragraphsPlaced += end - i;
    out.push({ start: i, end, text });
    i = end;
  }
  return out;
}

async function chunkLongScene(
  html: string,
  sceneId: string,
  chapterId: string,
  label: string,
  pause: () => Promise<void> | null,
  memo: ChunkMemo | null,
): Promise<SceneChunk[]> {
  const kept = memo?.scenes.get(sceneId)?.long ?? null;
  const pieces = new Map<string, PieceReading>();
  const paragraphs: string[] = [];
  const counts: number[] = [];
  let words = 0;
  let counted = 0;
  for (const piece of paragraphPieces(html)) {
    let reading = kept?.pieces.get(piece) ?? pieces.get(piece);
    if (!reading) {
      for (let turn = pause(); turn; turn = pause()) await turn;
      reading = { paragraphs: [], counts: [] };
      for (const paragraph of paragraphsOfText(htmlToPlainTextPreserveParas(piece))) {
        if (++counted % PARAGRAPHS_PER_TURN === 0) for (let turn = pause(); turn; turn = pause()) await turn;
        reading.paragraphs.push(paragraph);
        reading.counts.push(countWords(paragraph));
      }
      if (memo) memo.piecesRead += 1;
    }
    pieces.set(piece, reading);
    for (let i = 0; i < reading.paragraphs.length; i++) {
      paragraphs.push(reading.paragraphs[i]!);
      counts.push(reading.counts[i]!);
      words += reading.counts[i]!;
    }
  }
  // A short text of long markup keeps its passage as the whole text has it.
  if (words <= MAX_CHUNK_WORDS) {
    if (memo) memo.scenes.delete(sceneId);
    return chunkScene(htmlToPlainTextPreserveParas(html), sceneId, chapterId, label);
  }
  const passages = buildPassages(paragraphs, counts, kept, memo);
  const last = passages.at(-1)!;
  let lastWords = 0;
  for (let i = last.start; i < last.end; i++) lastWords += counts[i]!;
  const shown = lastWords >= MIN_CHUNK_WORDS ? passages : passages.slice(0, -1);
  // A passage kept at its place keeps its chunk.
  const before = memo?.scenes.get(sceneId);
  const same = !!before && before.label === label && before.chapterId === chapterId;
  const chunks = shown.map((p, i) => {
    if (same && p.chunk && p.index === i) return p.chunk;
    p.chunk = { id: `${sceneId}::${i}`, sceneId, chapterId, text: `${label}\n${p.text}`, preview: p.text.slice(0, 200) };
    p.index = i;
    return p.chunk;
  });
  if (memo) memo.scenes.set(sceneId, { html, chapterId, label, chunks, long: { pieces, paragraphs, passages } });
  return chunks;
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
  memo: ChunkMemo | null = null,
): Promise<SceneChunk[]> {
  const out: SceneChunk[] = [];
  const byId = new Map(chapters.map((c) => [c.id, c]));
  const seen = new Set<string>();
  for (const scene of scenes) {
    for (let turn = pause(); turn; turn = pause()) await turn;
    const chapter = scene.chapterId === null ? undefined : byId.get(scene.chapterId);
    if (!chapter) continue;
    const html = scene.content ?? "";
    const heading = getChapterHeading(chapter, getNumberedIndex(chapters, chapter.id), labels);
    const label = `[${heading} — ${scene.title || "Untitled scene"}]`;
    seen.add(scene.id);
    const kept = memo?.scenes.get(scene.id);
    if (kept && kept.html === html && kept.label === label && kept.chapterId === chapter.id) {
      for (const chunk of kept.chunks) out.push(chunk);
      continue;
    }
    if (html.length > LONG_SCENE_CHARS) {
      for (const chunk of await chunkLongScene(html, scene.id, chapter.id, label, pause, memo)) out.push(chunk);
      continue;
    }
    const text = htmlToPlainTextPreserveParas(html);
    const chunks = text.trim() ? chunkScene(text, scene.id, chapter.id, label) : [];
    memo?.scenes.set(scene.id, { html, chapterId: chapter.id, label, chunks, long: null });
    for (const chunk of chunks) out.push(chunk);
  }
  if (memo) for (const id of [...memo.scenes.keys()]) if (!seen.has(id)) memo.scenes.delete(id);
  return out;
}
