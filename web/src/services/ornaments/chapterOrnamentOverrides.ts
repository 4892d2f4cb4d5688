// A chapter's own ornaments around its title and at its scene breaks: a sparse record per target
// laid over the book's resolved ornamentation group when that chapter is drawn or exported.

export type ChapterOrnamentTarget = "chapter_title" | "scene_break";
export type ChapterOrnamentValue = string | number | boolean;
export type ChapterOrnamentOverrides = Partial<Record<ChapterOrnamentTarget, Record<string, ChapterOrnamentValue>>>;

const TARGETS: ChapterOrnamentTarget[] = ["chapter_title", "scene_break"];

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The stored record in the shape above; anything else reads as null. */
export function readChapterOrnamentOverrides(stored: unknown): ChapterOrnamentOverrides | null {
  if (!isRecord(stored)) return null;
  const out: ChapterOrnamentOverrides = {};
  for (const target of TARGETS) {
    const record = stored[target];
    if (!isRecord(record)) continue;
    const fields: Record<string, ChapterOrnamentValue> = {};
    for (const [key, value] of Object.entries(record))
      if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") fields[key] = value;
    out[target] = fields;
  }
  return out;
}

/** Whether any target record holds a field. */
export function hasChapterOrnamentFields(overrides: ChapterOrnamentOverrides | null | undefined): boolean {
  return !!overrides && TARGETS.some((t) => Object.keys(overrides[t] ?? {}).length > 0);
}

/**
 * The record after setting one field (a null value removes it); null when neither target record
 * holds a field any more. Records are copied, never changed in place.
 */
export function setChapterOrnamentOverride(
  current: ChapterOrnamentOverrides | null | undefined,
  target: ChapterOrnamentTarget,
  field: string,
  value: ChapterOrnamentValue | null,
): ChapterOrnamentOverrides | null {
  const next: ChapterOrnamentOverrides = { ...(current ?? {}) };
  const record = { ...(next[target] ?? {}) };
  if (value === null || value === undefined) delete record[field];
  else record[field] = value;
  next[target] = record;
  return hasChapterOrnamentFields(next) ? next : null;
}

/** The book's ornamentation group of a target with the chapter's fields laid over it. */
export function applyChapterOrnamentOverrides<G extends Record<string, unknown>>(
  bookGroup: G,
  overrides: ChapterOrnamentOverrides | null | undefined,
  target: ChapterOrnamentTarget,
): G {
  const record = overrides?.[target];
  return record ? { ...bookGroup, ...record } : bookGroup;
}
