// Small helpers shared by the insights figures: titles, rounding, pacing classes, tension values.

export const UNTITLED = "Untitled";

/** The chapter's title, or "Untitled" when it has none. */
export const titleOf = (chapter: { title?: unknown }): string =>
  typeof chapter.title === "string" && chapter.title !== "" ? chapter.title : UNTITLED;

export const isAnalysed = (chapter: { lastAnalyzedAt?: unknown }): boolean => !!chapter.lastAnalyzedAt;

/** Nearest integer, halves toward positive infinity. */
export const roundHalfUp = (x: number): number => Math.round(x);

/** Rounded to one decimal, halves up. */
export const round1 = (x: number): number => Math.round(x * 10) / 10;

/** count ÷ total × 100 rounded, 0 for no total. */
// Multiplied first, so that an exact half (23 of 40) stays exact and rounds up.
export const percent = (count: number, total: number): number => (total > 0 ? Math.round((count * 100) / total) : 0);

export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export const nonEmptyText = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

export const mean = (values: readonly number[]): number => values.reduce((a, b) => a + b, 0) / values.length;

/** The finite numbers of a list (anything else yields none). */
export const numbersOf = (list: unknown): number[] =>
  Array.isArray(list) ? list.filter((v): v is number => typeof v === "number" && Number.isFinite(v)) : [];

/** The entries of a tension curve that lie on its scale, 0 to 10. */
export const tensionValues = (list: unknown): number[] => numbersOf(list).filter((v) => v >= 0 && v <= 10);

export type PacingClass = "slow" | "moderate" | "fast" | "variable" | "unknown";

/** The known classes in their fixed order. */
export const KNOWN_PACING: readonly PacingClass[] = ["slow", "moderate", "fast", "variable"];
export const PACING_CLASSES: readonly PacingClass[] = [...KNOWN_PACING, "unknown"];

export const PACING_LABELS: Record<PacingClass, string> = { slow: "Slow", moderate: "Medium", fast: "Fast", variable: "Variable", unknown: "Unknown" };

/** Colours of the classes; unknown takes the border colour. */
export const PACING_COLOURS: Record<PacingClass, string> = { slow: "#14b8a6", moderate: "#eab308", fast: "#ef4444", variable: "#8b5cf6", unknown: "var(--color-border)" };

const PACING_WORDS: Record<string, PacingClass> = { slow: "slow", moderate: "moderate", medium: "moderate", fast: "fast", high_intensity: "fast", variable: "variable" };

export function normalizePacing(value: unknown): PacingClass {
  if (typeof value !== "string") return "unknown";
  return PACING_WORDS[value.trim().toLowerCase()] ?? "unknown";
}

/** The chapter's stored pacing: `pacing`, or `pacingClassification` when `pacing` is empty. */
export function storedPacing(chapter: { pacing?: unknown; pacingClassification?: unknown }): PacingClass {
  return normalizePacing(nonEmptyText(chapter.pacing) ? chapter.pacing : chapter.pacingClassification);
}

/** Stable sort by a numeric key, highest first. */
export const byCountDescending = <T>(items: readonly T[], count: (item: T) => number): T[] => [...items].sort((a, b) => count(b) - count(a));
