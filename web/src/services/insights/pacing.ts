// The pacing sequence of the chapters, its class counts and dominant class, the trends along it
// (sustained runs, abrupt shifts, rapid runs) and the patterns over the stored paces.
import { KNOWN_PACING, PACING_CLASSES, PACING_LABELS, type PacingClass, isAnalysed, storedPacing, titleOf } from "./common";

export interface PacingChapter {
  title?: string | null;
  lastAnalyzedAt?: string | null;
  pacing?: unknown;
  pacingClassification?: unknown;
  arcSummary?: unknown;
  synopsis?: unknown;
}

export interface PacingEntry {
  index: number;
  chapterNumber: number;
  title: string;
  pacing: PacingClass;
  synopsis: string;
  arcSummary: string;
  hasAnalysis: boolean;
}

export interface TrendInsight {
  type: "sustained" | "shift" | "rapid";
  pacing: PacingClass;
  chapterRange: string;
  description: string;
}

export interface PatternFinding {
  title: string;
  description: string;
  suggestion: string;
}

export interface PacingAggregate {
  sequence: PacingEntry[];
  counts: Record<PacingClass, number>;
  dominant: PacingClass;
  trendInsights: TrendInsight[];
  analyzedCount: number;
  totalChapters: number;
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");

/** Maximal runs of equal values: [first index, last index, value]. */
function runsOf<T>(values: readonly T[]): [number, number, T][] {
  const runs: [number, number, T][] = [];
  values.forEach((v, i) => {
    const last = runs[runs.length - 1];
    if (last && last[2] === v) last[1] = i;
    else runs.push([i, i, v]);
  });
  return runs;
}

const range = (a: number, b: number) => `Ch ${a + 1}–${b + 1}`;

export function detectTrends(classes: readonly PacingClass[]): TrendInsight[] {
  if (classes.filter((c) => c !== "unknown").length < 2) return [];
  const runs = runsOf(classes);
  const sustained: TrendInsight[] = runs
    .filter(([a, b, c]) => c !== "unknown" && b - a + 1 >= 3)
    .map(([a, b, c]) => ({ type: "sustained", pacing: c, chapterRange: range(a, b), description: `Sustained ${PACING_LABELS[c].toLowerCase()}-paced sequence across ${b - a + 1} chapters.` }));
  const shifts: TrendInsight[] = [];
  for (let i = 1; i < classes.length; i++) {
    const [before, after] = [classes[i - 1], classes[i]];
    if (before === "slow" && after === "fast") shifts.push({ type: "shift", pacing: after, chapterRange: `Ch ${i + 1}`, description: "Major pacing acceleration — slow to fast." });
    if (before === "fast" && after === "slow") shifts.push({ type: "shift", pacing: after, chapterRange: `Ch ${i + 1}`, description: "Major pacing slowdown — fast to slow." });
  }
  const rapid: TrendInsight[] = runs
    .filter(([a, b, c]) => c === "fast" && b - a + 1 >= 2)
    .filter(([a, b]) => !sustained.some((s) => s.pacing === "fast" && s.chapterRange === range(a, b)))
    .map(([a, b]) => ({ type: "rapid", pacing: "fast", chapterRange: range(a, b), description: `Rapid pacing sequence across ${b - a + 1} chapters.` }));
  return [...sustained, ...shifts, ...rapid];
}

/** The class with the most chapters among the known ones, the earlier on a tie; unknown with none. */
export function dominantPacing(counts: Record<PacingClass, number>): PacingClass {
  let best: PacingClass = "unknown";
  for (const c of KNOWN_PACING) if (counts[c] > 0 && (best === "unknown" || counts[c] > counts[best])) best = c;
  return best;
}

/** Null when no chapter is analysed; a chapter never analysed is unknown whatever it stores. */
export function aggregatePacingData(chapters: readonly PacingChapter[]): PacingAggregate | null {
  const analyzedCount = chapters.filter(isAnalysed).length;
  if (analyzedCount === 0) return null;
  const sequence = chapters.map((c, i): PacingEntry => ({
    index: i,
    chapterNumber: i + 1,
    title: titleOf(c),
    pacing: isAnalysed(c) ? storedPacing(c) : "unknown",
    synopsis: text(c.synopsis),
    arcSummary: text(c.arcSummary),
    hasAnalysis: isAnalysed(c),
  }));
  const counts = Object.fromEntries(PACING_CLASSES.map((p) => [p, 0])) as Record<PacingClass, number>;
  for (const e of sequence) counts[e.pacing] += 1;
  return { sequence, counts, dominant: dominantPacing(counts), trendInsights: detectTrends(sequence.map((e) => e.pacing)), analyzedCount, totalChapters: chapters.length };
}

/** Patterns over every chapter's stored pace, analysed or not. */
export function detectPacingPatterns(chapters: readonly PacingChapter[]): PatternFinding[] {
  const classes = chapters.map(storedPacing);
  const known = classes.filter((c) => c !== "unknown");
  if (known.length === 0) return [];
  const out: PatternFinding[] = [];
  for (const [a, b, c] of runsOf(classes)) {
    if (c !== "slow" || b - a + 1 < 3) continue;
    out.push({
      title: "Sustained slow stretch",
      description: `Chapters ${a + 1}–${b + 1} are all classified as slow pacing`,
      suggestion: "Consider adding a moment of tension, conflict, or revelation to break up the slower pace. Even a brief action scene or a tense conversation can prevent readers from disengaging.",
    });
  }
  const q = Math.max(1, Math.floor(classes.length * 0.25));
  const tail = classes.slice(-q).filter((c) => c !== "unknown");
  if (tail.length > 0 && tail.filter((c) => c === "slow").length > tail.filter((c) => c === "fast").length) {
    out.push({
      title: "Energy decline toward climax",
      description: "Your manuscript\u2019s pacing slows in the final quarter",
      suggestion: "Most genres need escalating pace in the final act. Consider tightening prose, increasing dialogue, or shortening scenes to build momentum toward the climax.",
    });
  }
  if (!known.includes("fast")) {
    out.push({
      title: "No high-energy sections",
      description: "No chapters are classified with fast pacing",
      suggestion: "Even literary fiction benefits from occasional bursts of energy. Short, punchy scenes with rapid dialogue or action can create welcome variety.",
    });
  }
  if (new Set(known).size === 1) {
    out.push({
      title: "Uniform pacing throughout",
      description: `Every chapter is classified as ${PACING_LABELS[known[0]!].toLowerCase()} pacing`,
      suggestion: "Pacing variety keeps readers engaged. Alternate between slower, reflective passages and faster, plot-driven scenes to create rhythm.",
    });
  }
  return out;
}
