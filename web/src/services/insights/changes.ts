// What changed since the previous analysis, summed over the chapters that have one, and the
// lines the key findings show for it.
import { type AnalysedChapter, type CountDelta, computeAnalysisDeltas, deltaCount } from "../analysis/deltas";

export interface ManuscriptDeltas {
  chaptersCompared: number;
  /** `diff` is the absolute difference. */
  continuityFlags: CountDelta;
  anomalyCount: CountDelta;
  styleImproved: number;
  styleRegressed: number;
  pacingChanged: number;
}

/** Null when no chapter has a previous analysis. */
export function computeManuscriptDeltas(chapters: readonly AnalysedChapter[]): ManuscriptDeltas | null {
  const deltas = chapters.map(computeAnalysisDeltas).filter((d) => d !== null);
  if (deltas.length === 0) return null;
  const sum = (pick: (d: (typeof deltas)[number]) => number) => deltas.reduce((n, d) => n + pick(d), 0);
  return {
    chaptersCompared: deltas.length,
    continuityFlags: deltaCount(sum((d) => d.continuityFlags.current), sum((d) => d.continuityFlags.previous)),
    anomalyCount: deltaCount(sum((d) => d.anomalyCount.current), sum((d) => d.anomalyCount.previous)),
    styleImproved: deltas.filter((d) => d.styleConsistency.direction === "improved").length,
    styleRegressed: deltas.filter((d) => d.styleConsistency.direction === "regressed").length,
    pacingChanged: deltas.filter((d) => d.pacing.changed).length,
  };
}

export interface ChangeLine {
  text: string;
  /** The bracketed change of a count, "(↓2)" or "(↑1)". */
  change?: string;
  tone: "success" | "warning" | "plain";
}

const chapters = (n: number) => `${n} ${n === 1 ? "chapter" : "chapters"}`;

function countLine(label: string, d: CountDelta): ChangeLine | null {
  if (d.direction === "same") return null;
  const fell = d.direction === "down";
  return { text: `${label}: ${d.previous} → ${d.current}`, change: `(${fell ? "↓" : "↑"}${d.diff})`, tone: fell ? "success" : "warning" };
}

/** The heading and lines of the change summary; null when nothing applies. */
export function changeSummary(deltas: ManuscriptDeltas | null): { heading: string; compared: string; lines: ChangeLine[] } | null {
  if (!deltas) return null;
  const lines = [
    countLine("Continuity flags", deltas.continuityFlags),
    countLine("Style anomalies", deltas.anomalyCount),
    deltas.styleImproved > 0 ? { text: `Style consistency improved in ${chapters(deltas.styleImproved)}`, tone: "success" as const } : null,
    deltas.styleRegressed > 0 ? { text: `Style consistency regressed in ${chapters(deltas.styleRegressed)}`, tone: "warning" as const } : null,
    deltas.pacingChanged > 0 ? { text: `Pacing classification changed in ${chapters(deltas.pacingChanged)}`, tone: "plain" as const } : null,
  ].filter((l): l is ChangeLine => l !== null);
  if (lines.length === 0) return null;
  return { heading: "Since last analysis", compared: `(${chapters(deltas.chaptersCompared)} compared)`, lines };
}

/** The incomplete-analysis bar's text. */
export const incompleteAnalysisMessage = (unanalysed: number, total: number): string =>
  `${unanalysed} of ${total} ${unanalysed === 1 ? "chapter has" : "chapters have"} not been analyzed yet — run a full analysis for the complete picture.`;
