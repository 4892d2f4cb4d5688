// How a chapter's latest analysis differs from the one before it.

// What the chapter inspector shows for a consistent and an inconsistent chapter.
export { UNIFIED_CONSISTENCY_FLAG, UNIFIED_NO_ISSUES } from "./styleVocabulary";

export type CountDirection = "up" | "down" | "same";

export interface CountDelta {
  direction: CountDirection;
  current: number;
  previous: number;
  /** |current − previous| */
  diff: number;
}

export interface TensionDelta {
  direction: CountDirection;
  current: number | null;
  previous: number | null;
  /** |current − previous| to one decimal; 0 when either average is missing */
  diff: number;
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

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);

/** Continuity facts, or the older flags when there are no facts. */
export function continuityCount(record: { continuityFacts?: unknown; continuityFlags?: unknown }): number {
  const facts = listLength(record.continuityFacts);
  return facts > 0 ? facts : listLength(record.continuityFlags);
}

export function characterCount(tracking: unknown): number {
  return tracking && typeof tracking === "object" && !Array.isArray(tracking) ? Object.keys(tracking).length : 0;
}

/** Mean of the numeric entries (NaN left out); null for a plot without any. */
export function averageTension(plot: unknown): number | null {
  if (!Array.isArray(plot)) return null;
  const values = plot.filter((v): v is number => typeof v === "number" && !Number.isNaN(v));
  if (values.length === 0) return null;
  return values.reduce((a, b) => a + b, 0) / values.length;
}

export function deltaCount(current: number, previous: number): CountDelta {
  return { direction: current > previous ? "up" : current < previous ? "down" : "same", current, previous, diff: Math.abs(current - previous) };
}

/** Pacing changed when the two values differ ignoring case; an absent value counts as empty. */
export function deltaPacing(current: unknown, previous: unknown): AnalysisDeltas["pacing"] {
  const now = text(current);
  const before = text(previous);
  return { changed: (now ?? "").toLowerCase() !== (before ?? "").toLowerCase(), current: now, previous: before };
}

/** A style-consistency result against the one before; true is good, and a change to null is "same". */
export function deltaBoolean(current: unknown, previous: unknown): AnalysisDeltas["styleConsistency"] {
  if (current === previous) return { direction: "same" };
  if (current === true && (previous === false || previous == null)) return { direction: "improved" };
  if (current === false && (previous === true || previous == null)) return { direction: "regressed" };
  return { direction: "same" };
}

/** Tension averages closer than this count as unchanged. */
export const TENSION_THRESHOLD = 0.2;

const oneDecimal = (value: number): number => Math.round(value * 10) / 10;

/** Two tension averages compared: same below the threshold, the values and the distance to one decimal. */
export function compareTension(current: number | null, previous: number | null): TensionDelta {
  if (current === null || previous === null) return { direction: "same", current, previous, diff: 0 };
  const d = current - previous;
  const direction = Math.abs(d) < TENSION_THRESHOLD ? "same" : d > 0 ? "up" : "down";
  return { direction, current: oneDecimal(current), previous: oneDecimal(previous), diff: oneDecimal(Math.abs(d)) };
}

export function deltaTension(currentPlot: unknown, previousPlot: unknown): TensionDelta {
  return compareTension(averageTension(currentPlot), averageTension(previousPlot));
}

/** Null for a chapter analysed once (no previous analysis, or one without its time). */
export function computeAnalysisDeltas(chapter: AnalysedChapter): AnalysisDeltas | null {
  const prev = chapter.previousAnalysis;
  if (!prev || typeof prev !== "object") return null;
  const previousAnalyzedAt = prev.lastAnalyzedAt;
  if (typeof previousAnalyzedAt !== "string" || previousAnalyzedAt === "") return null;
  return {
    pacing: deltaPacing(chapter.pacing, prev.pacing),
    continuityFlags: deltaCount(continuityCount(chapter), continuityCount(prev)),
    characterCount: deltaCount(characterCount(chapter.characterTracking), characterCount(prev.characterTracking)),
    anomalyCount: deltaCount(listLength(chapter.anomalies), listLength(prev.anomalies)),
    styleConsistency: deltaBoolean(chapter.styleConsistency, prev.styleConsistency),
    averageTension: deltaTension(chapter.tensionPlot, prev.tensionPlot),
    previousAnalyzedAt,
  };
}
