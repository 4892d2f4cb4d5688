// How a chapter's latest analysis differs from the one before it.

// What the chapter inspector shows for a consistent and an inconsistent chapter.
export { UNIFIED_CONSISTENCY_FLAG, UNIFIED_NO_ISSUES } from "./styleVocabulary";

export type CountDirection = "up" | "down" | "same";

export interface CountDelta {
  direction: CountDirection;
  current: number;
  previous: number;
  /** current − previous */
  diff: number;
}

export interface TensionDelta {
  direction: CountDirection;
  current: number | null;
  previous: number | null;
  /** current − previous, one decimal; null when either average is missing */
  diff: number | null;
}

export interface AnalysisDeltas {
  pacing: { changed: boolean; current: string | null; previous: string | null };
  continuityFlags: CountDelta;
  characterCount: CountDelta;
  anomalyCount: CountDelta;
  styleConsistency: { direction: "improved" | "regressed" | "same" };
  averageTension: TensionDelta;
  previousAnalyzedAt: string;
}

/** The analysis fields of a chapter (and of its `previousAnalysis`) that the changes are taken from. */
export interface AnalysedChapter {
  pacing?: unknown;
  continuityFacts?: unknown;
  continuityFlags?: unknown;
  characterTracking?: unknown;
  styleConsistency?: unknown;
  anomalies?: unknown;
  tensionPlot?: unknown;
  lastAnalyzedAt?: unknown;
  previousAnalysis?: Record<string, unknown> | null;
}

const listLength = (value: unknown): number => (Array.isArray(value) ? value.length : 0);

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** Continuity facts, or the older flags when there are no facts. */
export function continuityCount(record: { continuityFacts?: unknown; continuityFlags?: unknown }): number {
  const facts = listLength(record.continuityFacts);
  return facts > 0 ? facts : listLength(record.continuityFlags);
}

export function characterCount(tracking: unknown): number {
  return tracking && typeof tracking === "object" && !Array.isArray(tracking) ? Object.keys(tracking).length : 0;
}

/** Mean of the numeric entries rounded to one decimal; null for a plot without any. */
export function averageTension(plot: unknown): number | null {
  if (!Array.isArray(plot)) return null;
  const values = plot.filter((v): v is number => typeof v === "number" && Number.isFinite(v));
  if (values.length === 0) return null;
  return Math.round((values.reduce((a, b) => a + b, 0) / values.length) * 10) / 10;
}

/** Pacing changed when there was an earlier value and it differs from the current one, ignoring case. */
export function pacingChanged(current: unknown, previous: unknown): boolean {
  const before = text(previous);
  if (before === null) return false;
  return before.toLowerCase() !== (text(current) ?? "").toLowerCase();
}

/** The direction of a style-consistency result against the one before. */
export function styleDirection(current: unknown, previous: unknown): "improved" | "regressed" | "same" {
  if (current === true && previous !== true) return "improved";
  if (current === false && previous !== false) return "regressed";
  return "same";
}

/** Tension averages closer than this count as unchanged. */
export const TENSION_THRESHOLD = 0.2;

/**
 * The change of two averages already rounded to one decimal, computed in tenths so that
 * 5.2 − 5.0 is exactly 0.2.
 */
export function tensionDelta(current: number | null, previous: number | null): TensionDelta {
  if (current === null || previous === null) return { direction: "same", current, previous, diff: null };
  const tenths = Math.round(current * 10) - Math.round(previous * 10);
  const diff = tenths / 10;
  const direction = Math.abs(tenths) < TENSION_THRESHOLD * 10 ? "same" : tenths > 0 ? "up" : "down";
  return { direction, current, previous, diff };
}

function countDelta(current: number, previous: number): CountDelta {
  const diff = current - previous;
  return { direction: diff > 0 ? "up" : diff < 0 ? "down" : "same", current, previous, diff };
}

/** Null for a chapter analysed once (no previous analysis, or one without its time). */
export function computeAnalysisDeltas(chapter: AnalysedChapter): AnalysisDeltas | null {
  const prev = chapter.previousAnalysis;
  if (!prev || typeof prev !== "object") return null;
  const previousAnalyzedAt = text(prev.lastAnalyzedAt);
  if (previousAnalyzedAt === null) return null;
  return {
    pacing: { changed: pacingChanged(chapter.pacing, prev.pacing), current: text(chapter.pacing), previous: text(prev.pacing) },
    continuityFlags: countDelta(continuityCount(chapter), continuityCount(prev)),
    characterCount: countDelta(characterCount(chapter.characterTracking), characterCount(prev.characterTracking)),
    anomalyCount: countDelta(listLength(chapter.anomalies), listLength(prev.anomalies)),
    styleConsistency: { direction: styleDirection(chapter.styleConsistency, prev.styleConsistency) },
    averageTension: tensionDelta(averageTension(chapter.tensionPlot), averageTension(prev.tensionPlot)),
    previousAnalyzedAt,
  };
}
