// The manuscript tension curve, its notable points, and the structural map: per-chapter
// structure data, the three-act division and the chapter transitions.
import { PACING_LABELS, type PacingClass, isAnalysed, mean, nonEmptyText, round1, storedPacing, tensionValues, titleOf } from "./common";

export interface TensionChapter {
  id: string;
  title?: string | null;
  lastAnalyzedAt?: string | null;
  tensionPlot?: unknown;
  pacing?: unknown;
  pacingClassification?: unknown;
  arcSummary?: unknown;
  synopsis?: unknown;
}

export interface TensionScene {
  id: string;
  chapterId: string | null;
  order: number;
}

export interface CurveBoundary {
  /** Index of the chapter's first point. */
  start: number;
  title: string;
  /** Position of the chapter in the whole list, from 1. */
  chapterNumber: number;
  chapterId: string;
}

export interface TensionCurve {
  points: number[];
  boundaries: CurveBoundary[];
}

export function buildTensionCurve(chapters: readonly TensionChapter[], scenes: readonly TensionScene[]): TensionCurve {
  const points: number[] = [];
  const boundaries: CurveBoundary[] = [];
  chapters.forEach((c, i) => {
    if (!Array.isArray(c.tensionPlot) || c.tensionPlot.length === 0) return;
    const sceneCount = scenes.filter((s) => s.chapterId === c.id).length;
    const values = tensionValues(sceneCount > 0 ? c.tensionPlot.slice(0, sceneCount) : c.tensionPlot);
    if (values.length === 0) return;
    boundaries.push({ start: points.length, title: titleOf(c), chapterNumber: i + 1, chapterId: c.id });
    points.push(...values);
  });
  return { points, boundaries };
}

/** Index, among the contributing chapters, of the chapter that holds the point. */
export function boundaryIndexOf(curve: TensionCurve, point: number): number {
  let found = 0;
  curve.boundaries.forEach((b, i) => {
    if (b.start <= point) found = i;
  });
  return found;
}

export const boundaryOf = (curve: TensionCurve, point: number): CurveBoundary => curve.boundaries[boundaryIndexOf(curve, point)]!;

export interface TensionExtreme {
  value: number;
  /** Per chapter holding such points, in ascending chapter number: 0-based point indices. */
  chapters: { chapter: CurveBoundary; points: number[] }[];
}

export interface TensionShift {
  size: number;
  /** 0-based indices of the two points. */
  from: number;
  to: number;
  /** The chapter of the second point. */
  chapter: CurveBoundary;
}

export interface TensionFigures {
  highest: TensionExtreme;
  lowest: TensionExtreme;
  average: number;
  pointCount: number;
  chapterCount: number;
  steepestRise: TensionShift | null;
  steepestFall: TensionShift | null;
}

function extreme(curve: TensionCurve, value: number): TensionExtreme {
  const chapters: TensionExtreme["chapters"] = [];
  curve.points.forEach((v, i) => {
    if (v !== value) return;
    const chapter = boundaryOf(curve, i);
    const last = chapters[chapters.length - 1];
    if (last && last.chapter === chapter) last.points.push(i);
    else chapters.push({ chapter, points: [i] });
  });
  return { value, chapters };
}

/** Null for an empty curve. */
export function tensionFigures(curve: TensionCurve): TensionFigures | null {
  const { points } = curve;
  if (points.length === 0) return null;
  let rise: TensionShift | null = null;
  let fall: TensionShift | null = null;
  for (let i = 1; i < points.length; i++) {
    const step = points[i]! - points[i - 1]!;
    if (step > 0 && (!rise || step > rise.size)) rise = { size: step, from: i - 1, to: i, chapter: boundaryOf(curve, i) };
    if (step < 0 && (!fall || -step > fall.size)) fall = { size: -step, from: i - 1, to: i, chapter: boundaryOf(curve, i) };
  }
  return {
    highest: extreme(curve, Math.max(...points)),
    lowest: extreme(curve, Math.min(...points)),
    average: round1(mean(points)),
    pointCount: points.length,
    chapterCount: curve.boundaries.length,
    steepestRise: rise,
    steepestFall: fall,
  };
}

/** The scene a point of the curve stands for: by its place in its chapter, else the chapter's last. */
export function sceneOfPoint<S extends TensionScene>(curve: TensionCurve, point: number, scenes: readonly S[]): S | null {
  if (curve.boundaries.length === 0) return null;
  const chapter = boundaryOf(curve, point);
  const own = scenes.filter((s) => s.chapterId === chapter.chapterId).sort((a, b) => a.order - b.order);
  if (own.length === 0) return null;
  return own[Math.min(point - chapter.start, own.length - 1)]!;
}

export type TensionDirection = "rising" | "falling" | "oscillating" | "flat";

export function tensionDirection(plot: unknown): TensionDirection {
  const v = tensionValues(plot);
  if (v.length < 2) return "flat";
  let changes = 0;
  for (let i = 2; i < v.length; i++) {
    const before = v[i - 1]! - v[i - 2]!;
    const after = v[i]! - v[i - 1]!;
    if ((before > 0 && after < 0) || (before < 0 && after > 0)) changes += 1;
  }
  if (changes >= 0.4 * v.length) return "oscillating";
  const change = v[v.length - 1]! - v[0]!;
  return change > 1 ? "rising" : change < -1 ? "falling" : "flat";
}

export interface ChapterStructure {
  id: string;
  /** Position in the whole list, from 1. */
  number: number;
  title: string;
  analysed: boolean;
  pacing: PacingClass;
  averageTension: number | null;
  direction: TensionDirection;
  arcSummary: string;
  synopsis: string;
}

export function chapterStructure(chapters: readonly TensionChapter[]): ChapterStructure[] {
  return chapters.map((c, i) => {
    const analysed = isAnalysed(c);
    const values = tensionValues(c.tensionPlot);
    return {
      id: c.id,
      number: i + 1,
      title: titleOf(c),
      analysed,
      pacing: analysed ? storedPacing(c) : "unknown",
      averageTension: analysed && values.length > 0 ? mean(values) : null,
      direction: analysed ? tensionDirection(c.tensionPlot) : "flat",
      arcSummary: typeof c.arcSummary === "string" ? c.arcSummary : "",
      synopsis: typeof c.synopsis === "string" ? c.synopsis : "",
    };
  });
}

export interface Act {
  name: string;
  /** Chapter numbers, from 1, both inclusive. */
  first: number;
  last: number;
  summary: string | null;
}

function actSummary(chapters: readonly ChapterStructure[]): string | null {
  const arcs = chapters.map((c) => c.arcSummary).filter(nonEmptyText);
  if (arcs.length === 0) return null;
  if (arcs.length === 1) return arcs[0]!;
  if (arcs.length === 2) return `${arcs[0]} → ${arcs[1]}`;
  return `${arcs[0]} → … → ${arcs[arcs.length - 1]}`;
}

/** The three acts; an act left without chapters (fewer than three in all) is not listed. */
export function divideActs(structure: readonly ChapterStructure[]): Act[] {
  const t = structure.length;
  const avg = structure.map((c) => c.averageTension);
  let act1End: number;
  let act2End: number;
  if (avg.filter((a) => a !== null).length >= 3) {
    let firstRise = Math.floor(0.25 * t);
    for (let i = 1; i < Math.floor(0.5 * t); i++) {
      const [a, b] = [avg[i - 1], avg[i]];
      if (a !== null && a !== undefined && b !== null && b !== undefined && b - a >= 1.5) {
        firstRise = i;
        break;
      }
    }
    const highest = Math.max(...avg.filter((a): a is number => a !== null));
    const peak = avg.indexOf(highest);
    act1End = Math.max(1, Math.min(firstRise, Math.floor(0.4 * t)));
    act2End = Math.max(act1End + 1, Math.min(peak + 1, t - 1));
  } else {
    act1End = Math.ceil(t / 3);
    act2End = Math.ceil((2 * t) / 3);
  }
  const ranges: [string, number, number][] = [
    ["Act I — Setup", 1, act1End],
    ["Act II — Confrontation", act1End + 1, act2End],
    ["Act III — Resolution", act2End + 1, t],
  ];
  return ranges
    .filter(([, first, last]) => first <= last)
    .map(([name, first, last]) => ({ name, first, last, summary: actSummary(structure.slice(first - 1, last)) }));
}

/** An act's summary as shown: the chapter becomes the act. */
export const actSummaryText = (summary: string): string => summary.replace(/\bThe chapter\b/g, "The act").replace(/\bthe chapter\b/g, "the act");

const ARC_WORDS = ["turning point", "reversal", "climax", "resolution", "crisis", "revelation"];

export interface Transition {
  chapter: ChapterStructure;
  reasons: string[];
}

export function findTransitions(structure: readonly ChapterStructure[]): Transition[] {
  const out: Transition[] = [];
  for (let i = 1; i < structure.length; i++) {
    const prev = structure[i - 1]!;
    const c = structure[i]!;
    if (!prev.analysed || !c.analysed) continue;
    const reasons: string[] = [];
    if (prev.pacing !== c.pacing && prev.pacing !== "unknown" && c.pacing !== "unknown") {
      reasons.push(`Pacing shifts from ${PACING_LABELS[prev.pacing]} to ${PACING_LABELS[c.pacing]}`);
    }
    if (prev.direction !== c.direction && prev.direction !== "flat" && c.direction !== "flat") {
      reasons.push(`Tension changes from ${prev.direction} to ${c.direction}`);
    }
    if (prev.averageTension !== null && c.averageTension !== null) {
      const diff = c.averageTension - prev.averageTension;
      if (Math.abs(diff) >= 2.5) reasons.push(diff > 0 ? `Tension jumps up by ${round1(diff)} points` : `Tension drops by ${round1(-diff)} points`);
    }
    const arc = c.arcSummary.toLowerCase();
    const word = ARC_WORDS.find((w) => arc.includes(w));
    if (word) reasons.push(`Arc indicates "${word}"`);
    if (reasons.length > 0) out.push({ chapter: c, reasons });
  }
  return out;
}
