// Figures of the manuscript's own text, without AI: scene lengths, chapter balance, dialogue
// against narration, points of view, sentence lengths and reading level.
import { round1, titleOf } from "./common";

export interface StatsScene {
  id: string;
  chapterId: string | null;
  wordCount?: number | null;
  content?: string | null;
  pov?: string | null;
}

export interface StatsChapter {
  id: string;
  title?: string | null;
}

export interface StatsCharacter {
  id: string;
  name: string;
}

export interface LengthBin {
  min: number;
  max: number;
  count: number;
  sceneIds: string[];
}

export interface SceneLengthDistribution {
  bins: LengthBin[];
  mean: number;
  median: number;
  min: number;
  max: number;
  total: number;
}

const words = (scene: StatsScene): number => scene.wordCount ?? 0;

export function computeSceneLengthDistribution(scenes: readonly StatsScene[]): SceneLengthDistribution {
  const kept = scenes.filter((s) => words(s) > 0);
  if (kept.length === 0) return { bins: [], mean: 0, median: 0, min: 0, max: 0, total: 0 };
  const sorted = kept.map(words).sort((a, b) => a - b);
  const n = sorted.length;
  const total = sorted.reduce((a, b) => a + b, 0);
  const middle = Math.floor(n / 2);
  const median = n % 2 === 1 ? sorted[middle]! : Math.round((sorted[middle - 1]! + sorted[middle]!) / 2);
  const min = sorted[0]!;
  const max = sorted[n - 1]!;
  const binCount = Math.min(8, n);
  const size = Math.max(1, Math.ceil((max - min + 1) / binCount));
  const bins: LengthBin[] = [];
  for (let i = 0; i < binCount && min + i * size <= max; i++) {
    bins.push({ min: min + i * size, max: min + (i + 1) * size - 1, count: 0, sceneIds: [] });
  }
  bins[bins.length - 1]!.max = max;
  for (const scene of kept) {
    const bin = bins.find((b) => words(scene) >= b.min && words(scene) <= b.max)!;
    bin.count += 1;
    bin.sceneIds.push(scene.id);
  }
  return { bins, mean: Math.round(total / n), median, min, max, total };
}

export function computeChapterBalance(chapters: readonly StatsChapter[], scenes: readonly StatsScene[]) {
  return {
    chapters: chapters.map((c) => {
      const own = scenes.filter((s) => s.chapterId === c.id);
      return { id: c.id, title: titleOf(c), wordCount: own.reduce((sum, s) => sum + words(s), 0), sceneCount: own.length };
    }),
  };
}

const ENTITIES: Record<string, string> = { nbsp: " ", amp: "&", lt: "<", gt: ">", quot: '"' };

/** Scene HTML with every tag replaced by a space and the common entities decoded. */
export const htmlToText = (html: string): string =>
  html.replace(/<[^>]*>/g, " ").replace(/&(nbsp|amp|lt|gt|quot);/g, (_, name: string) => ENTITIES[name]!);

// The white space of JavaScript's \s beyond ASCII: the space separators, the line and paragraph
// separators and U+FEFF.
const WIDE_SPACES = new Set([0xa0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff]);

const isWhiteSpaceCode = (code: number): boolean => (code < 0x80 ? code === 32 || (code >= 9 && code <= 13) : WIDE_SPACES.has(code));

/** Words inside double quotation marks count as dialogue, all others as narration. */
export function countDialogueWords(text: string): { dialogueWords: number; narrationWords: number } {
  let inside = false;
  let pending = false;
  let dialogueWords = 0;
  let narrationWords = 0;
  const flush = (asDialogue: boolean) => {
    if (!pending) return;
    if (asDialogue) dialogueWords += 1;
    else narrationWords += 1;
    pending = false;
  };
  // By UTF-16 unit: the marks and the spaces all lie in the basic plane.
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === 0x201c) inside = true;
    else if (code === 0x201d) {
      flush(true);
      inside = false;
    } else if (code === 0x22) {
      if (inside) {
        flush(true);
        inside = false;
      } else inside = true;
    } else if (isWhiteSpaceCode(code)) flush(inside);
    else pending = true;
  }
  flush(inside);
  return { dialogueWords, narrationWords };
}

export function computeDialogueNarrationRatio(scenes: readonly StatsScene[]) {
  return {
    scenes: scenes.map((s) => {
      const { dialogueWords, narrationWords } = countDialogueWords(htmlToText(s.content ?? ""));
      const all = dialogueWords + narrationWords;
      return { id: s.id, chapterId: s.chapterId, dialogueWords, narrationWords, ratio: all === 0 ? 0 : dialogueWords / all };
    }),
  };
}

export const NO_POV = "(none)";

export function computePovDistribution(scenes: readonly StatsScene[], characters: readonly StatsCharacter[] = []) {
  const groups = new Map<string, { pov: string; name: string; sceneCount: number; wordCount: number }>();
  const sequence = scenes.map((s) => {
    const pov = s.pov ? s.pov : null;
    const key = pov ?? NO_POV;
    let group = groups.get(key);
    if (!group) {
      const name = pov === null ? "Unassigned" : (characters.find((c) => c.id === pov)?.name ?? pov);
      group = { pov: key, name, sceneCount: 0, wordCount: 0 };
      groups.set(key, group);
    }
    group.sceneCount += 1;
    group.wordCount += words(s);
    return { sceneId: s.id, pov, chapterId: s.chapterId };
  });
  return { povs: [...groups.values()], sequence };
}

/** The chapter's scenes as one plain text, white space collapsed. */
function chapterPlainText(chapter: StatsChapter, scenes: readonly StatsScene[]): string {
  return scenes
    .filter((s) => s.chapterId === chapter.id)
    .map((s) => htmlToText(s.content ?? "").replace(/\s+/g, " ").trim())
    .join(" ");
}

export function splitSentences(text: string): string[] {
  return text
    .split(/(?<=[.!?])\s+/)
    .map((p) => p.trim())
    .filter((p) => p !== "" && /\w/.test(p));
}

const piecesOf = (text: string): string[] => text.split(/\s+/).filter((p) => p !== "");

/** Mean of the figures of chapters that have sentences, to one decimal; 0 with none. */
function meanOver<T extends { sentenceCount: number }>(rows: readonly T[], figure: (row: T) => number): number {
  const counted = rows.filter((r) => r.sentenceCount > 0);
  if (counted.length === 0) return 0;
  return round1(counted.reduce((sum, r) => sum + figure(r), 0) / counted.length);
}

export function computeSentenceLengthStats(chapters: readonly StatsChapter[], scenes: readonly StatsScene[]) {
  const rows = chapters.map((c) => {
    const sentences = splitSentences(chapterPlainText(c, scenes));
    const wordCount = sentences.reduce((sum, s) => sum + piecesOf(s).length, 0);
    const avgSentenceLength = sentences.length === 0 ? 0 : round1(wordCount / sentences.length);
    return { id: c.id, title: titleOf(c), avgSentenceLength, sentenceCount: sentences.length };
  });
  return { chapters: rows, mean: meanOver(rows, (r) => r.avgSentenceLength) };
}

/** Runs of vowels among the letters a–z, less a final silent "e"; at least 1. */
export function countSyllables(word: string): number {
  let count = 0;
  let inVowel = false;
  let last = 0;
  for (let i = 0; i < word.length; i++) {
    let code = word.charCodeAt(i);
    if (code >= 65 && code <= 90) code += 32;
    if (code < 97 || code > 122) continue;
    const vowel = code === 97 || code === 101 || code === 105 || code === 111 || code === 117 || code === 121;
    if (vowel && !inVowel) count += 1;
    inVowel = vowel;
    last = code;
  }
  if (last === 101 && count > 1) count -= 1;
  return Math.max(1, count);
}

const hasAsciiLetter = (word: string): boolean => {
  for (let i = 0; i < word.length; i++) {
    const code = word.charCodeAt(i) | 32;
    if (code >= 97 && code <= 122) return true;
  }
  return false;
};

export function computeReadingLevel(chapters: readonly StatsChapter[], scenes: readonly StatsScene[]) {
  const rows = chapters.map((c) => {
    const text = chapterPlainText(c, scenes);
    const sentences = splitSentences(text);
    const wordList = piecesOf(text).filter(hasAsciiLetter);
    if (sentences.length === 0 || wordList.length === 0) return { id: c.id, title: titleOf(c), gradeLevel: 0, sentenceCount: 0 };
    const syllables = wordList.reduce((sum, w) => sum + countSyllables(w), 0);
    const grade = 0.39 * (wordList.length / sentences.length) + 11.8 * (syllables / wordList.length) - 15.59;
    return { id: c.id, title: titleOf(c), gradeLevel: round1(Math.max(0, grade)), sentenceCount: sentences.length };
  });
  return { chapters: rows, mean: meanOver(rows, (r) => r.gradeLevel) };
}
