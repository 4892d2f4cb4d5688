// Whether a scene, chapter or character needs analysing again, and the content hash that lets an
// unchanged scene count as analysed even after an edit that was undone.

/** The fields the rules read; anything missing counts as absent. */
export interface FreshnessScene {
  id?: string;
  chapterId?: string | null;
  content?: string | null;
  characters?: readonly string[] | null;
  modifiedAt?: string | null;
  lastAnalyzedAt?: string | null;
  lastAnalyzedContentHash?: string | null;
}

export interface FreshnessChapter {
  id: string;
  lastAnalyzedAt?: string | null;
}

export interface FreshnessCharacter {
  id: string;
  modifiedAt?: string | null;
  lastAnalyzedAt?: string | null;
}

/** djb2 with XOR over UTF-16 code units, unsigned 32-bit, in base 36. */
export function hashAnalyzedContent(text: string | null | undefined): string {
  const value = text ?? "";
  let hash = 5381;
  for (let i = 0; i < value.length; i++) hash = (Math.imul(hash, 33) ^ value.charCodeAt(i)) >>> 0;
  return hash.toString(36);
}

/**
 * The plain text of scene HTML: every tag a blank, white space collapsed, trimmed. One pass over
 * tags and white space together gives the same text as replacing them one after the other.
 */
export const plainTextOfHtml = (html: string): string => html.replace(/(?:<[^>]*>|\s)+/g, " ").trim();

// Records are replaced on every change, so a record's text and hash are computed once.
const derived = new WeakMap<object, { content: string; text: string; hash?: string }>();

function textOf(scene: FreshnessScene) {
  const content = scene.content ?? "";
  let entry = derived.get(scene);
  if (!entry || entry.content !== content) {
    entry = { content, text: plainTextOfHtml(content) };
    derived.set(scene, entry);
  }
  return entry;
}

export const scenePlainText = (scene: FreshnessScene): string => textOf(scene).text;

const currentHash = (scene: FreshnessScene): string => {
  const entry = textOf(scene);
  return (entry.hash ??= hashAnalyzedContent(entry.text));
};

/** ISO texts of one form compare like their instants; a missing stamp is never later. */
const later = (a: string | null | undefined, b: string | null | undefined): boolean => !!a && (!b || a > b);

export const MIN_SCENE_CHARS = 10;

export function needsAnalysis(scene: FreshnessScene): boolean {
  const text = scenePlainText(scene);
  if (text.trim().length < MIN_SCENE_CHARS) return false;
  if (!scene.lastAnalyzedAt) return true;
  if (scene.lastAnalyzedContentHash && scene.lastAnalyzedContentHash === currentHash(scene)) return false;
  if (!scene.modifiedAt) return true;
  return later(scene.modifiedAt, scene.lastAnalyzedAt);
}

export function needsChapterAnalysis(chapter: FreshnessChapter, allScenes: readonly FreshnessScene[]): boolean {
  const analyzedAt = chapter.lastAnalyzedAt;
  if (!analyzedAt) return true;
  const scenes = allScenes.filter((s) => s.chapterId === chapter.id);
  return scenes.some((scene) => {
    const seenByChapter =
      !!scene.lastAnalyzedContentHash &&
      !!scene.lastAnalyzedAt &&
      !later(scene.lastAnalyzedAt, analyzedAt) &&
      scene.lastAnalyzedContentHash === currentHash(scene);
    return !seenByChapter && later(scene.modifiedAt, analyzedAt);
  });
}

export function needsCharacterAnalysis(character: FreshnessCharacter, scenes: readonly FreshnessScene[]): boolean {
  const analyzedAt = character.lastAnalyzedAt;
  if (!analyzedAt) return true;
  if (later(character.modifiedAt, analyzedAt)) return true;
  return scenes.some((s) => (s.characters ?? []).includes(character.id) && later(s.modifiedAt, analyzedAt));
}
