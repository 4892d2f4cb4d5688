// Continuity: the verified cross-chapter conflicts or the chapters' own continuity details,
// their counts by category and chapter, and the check of the chapters' timeline dates.
import type { ContinuityCategory, ContinuityConflict, ContinuityVerificationRecord } from "../analysis/records";
import { isAnalysed, isRecord, nonEmptyText, titleOf } from "./common";

export interface ContinuityChapter {
  id: string;
  title?: string | null;
  lastAnalyzedAt?: string | null;
  timelineDate?: string | null;
  characterTracking?: unknown;
  continuityFacts?: unknown;
  continuityFlags?: unknown;
}

export const CONTINUITY_CATEGORIES: readonly { key: ContinuityCategory; label: string; guidance: string; colour: string }[] = [
  { key: "character", label: "Character", guidance: "Traits, relationships, and dialogue patterns across chapters.", colour: "#3b82f6" },
  { key: "location", label: "Location", guidance: "Spatial details, distances, and geography.", colour: "#14b8a6" },
  { key: "timeline", label: "Timeline", guidance: "Dates, elapsed time, and chronological sequence.", colour: "#eab308" },
  { key: "object", label: "Object", guidance: "Items, possessions, and physical states.", colour: "#a855f7" },
  { key: "plot", label: "Plot", guidance: "Cause-and-effect, established rules, and story mechanics.", colour: "#f43f5e" },
];

const CATEGORY_KEYS = new Set<string>(CONTINUITY_CATEGORIES.map((c) => c.key));
const isCategory = (v: unknown): v is ContinuityCategory => typeof v === "string" && CATEGORY_KEYS.has(v);

export const LEGACY_KEYWORDS: readonly [ContinuityCategory, readonly string[]][] = [
  ["character", ["character", "person", "name", "who", "protagonist", "antagonist", "dialogue", "voice"]],
  ["location", ["location", "place", "setting", "room", "building", "city", "where", "geography"]],
  ["timeline", ["time", "timeline", "date", "when", "chronolog", "sequence", "before", "after", "day", "night", "hour", "year", "month", "season"]],
];

export function categorizeLegacyFlag(text: string): ContinuityCategory {
  const lower = text.toLowerCase();
  return LEGACY_KEYWORDS.find(([, words]) => words.some((w) => lower.includes(w)))?.[0] ?? "plot";
}

export interface ContinuityDetail {
  text: string;
  chapterIndex: number;
  chapterTitle: string;
  category: ContinuityCategory;
}

const factsOf = (c: ContinuityChapter): unknown[] => (Array.isArray(c.continuityFacts) ? c.continuityFacts : []);
const flagsOf = (c: ContinuityChapter): unknown[] => (Array.isArray(c.continuityFlags) ? c.continuityFlags : []);

/** The details of all chapters, each text once (ignoring case), under its first chapter. */
export function aggregateContinuityData(chapters: readonly ContinuityChapter[]) {
  const seen = new Set<string>();
  const details: ContinuityDetail[] = [];
  const collect = (text: string, chapterIndex: number, chapter: ContinuityChapter, category: ContinuityCategory | null) => {
    if (text === "" || seen.has(text.toLowerCase())) return;
    seen.add(text.toLowerCase());
    details.push({ text, chapterIndex, chapterTitle: titleOf(chapter), category: category ?? categorizeLegacyFlag(text) });
  };
  chapters.forEach((chapter, i) => {
    const facts = factsOf(chapter);
    if (facts.length > 0) {
      for (const fact of facts) {
        if (!isRecord(fact) || typeof fact.detail !== "string") continue;
        collect(fact.detail.trim(), i, chapter, isCategory(fact.category) ? fact.category : null);
      }
    } else {
      for (const flag of flagsOf(chapter)) if (typeof flag === "string") collect(flag.trim(), i, chapter, null);
    }
  });
  const byCategory = new Map<ContinuityCategory, ContinuityDetail[]>(CONTINUITY_CATEGORIES.map((c) => [c.key, []]));
  for (const d of details) byCategory.get(d.category)!.push(d);
  return { details, byCategory, total: details.length, analyzedCount: chapters.filter(isAnalysed).length };
}

/** A chapter's own continuity texts: its facts' details, or its flags when it has no facts. */
export function chapterContinuityTexts(chapter: ContinuityChapter): string[] {
  const facts = factsOf(chapter);
  const texts = facts.length > 0 ? facts.map((f) => (isRecord(f) ? f.detail : null)) : flagsOf(chapter);
  return texts.filter(nonEmptyText).map((t) => t.trim());
}

/** Distinct trimmed names among the tracking keys of all chapters. */
export function trackedNameCount(chapters: readonly ContinuityChapter[]): number {
  const names = new Set<string>();
  for (const c of chapters) if (isRecord(c.characterTracking)) for (const k of Object.keys(c.characterTracking)) if (k.trim() !== "") names.add(k.trim());
  return names.size;
}

export type ContinuityMode = "verified" | "details" | "none";

export interface ContinuityOverview {
  mode: ContinuityMode;
  conflicts: (ContinuityConflict & { category: ContinuityCategory })[];
  details: ContinuityDetail[];
  categoryCounts: Record<ContinuityCategory, number>;
  /** Per chapter position of the manuscript. */
  chapterCounts: number[];
  total: number;
}

/** Verified conflicts when there are any, else the chapters' details. */
export function continuityOverview(chapters: readonly ContinuityChapter[], verification: ContinuityVerificationRecord | null | undefined): ContinuityOverview {
  const categoryCounts = Object.fromEntries(CONTINUITY_CATEGORIES.map((c) => [c.key, 0])) as Record<ContinuityCategory, number>;
  const chapterCounts = chapters.map(() => 0);
  const stored = Array.isArray(verification?.conflicts) ? verification!.conflicts : [];
  if (stored.length > 0) {
    const conflicts = stored.map((c) => ({ ...c, category: isCategory(c.category) ? c.category : ("plot" as const) }));
    for (const c of conflicts) {
      categoryCounts[c.category] += 1;
      for (const k of Array.isArray(c.chapterIndices) ? c.chapterIndices : []) if (Number.isInteger(k) && k >= 1 && k <= chapters.length) chapterCounts[k - 1]! += 1;
    }
    return { mode: "verified", conflicts, details: [], categoryCounts, chapterCounts, total: conflicts.length };
  }
  const { details } = aggregateContinuityData(chapters);
  for (const d of details) {
    categoryCounts[d.category] += 1;
    chapterCounts[d.chapterIndex]! += 1;
  }
  const hasDetails = chapters.some((c) => factsOf(c).length > 0 || flagsOf(c).length > 0);
  return { mode: hasDetails ? "details" : "none", conflicts: [], details, categoryCounts, chapterCounts, total: details.length };
}

export type HeatLevel = "clean" | "low" | "high";
export const HEAT_COLOURS: Record<HeatLevel, string> = { clean: "#22c55e", low: "#eab308", high: "#ef4444" };
export const heatLevel = (count: number): HeatLevel => (count === 0 ? "clean" : count <= 2 ? "low" : "high");

export interface TimelineWarning {
  chapterIndex: number;
  chapterTitle: string;
  type: "missing" | "backward" | "jump";
  message: string;
}

const DAY_MS = 86_400_000;
const dateText = (c: ContinuityChapter): string | null => (nonEmptyText(c.timelineDate) ? c.timelineDate : null);

/**
 * Warnings over the analysed chapters' dates: a missing date, a move backward (of at least one
 * day once rounded) and a jump of more than a year, each against the chapter before.
 */
export function computeTimelineWarnings(chapters: readonly ContinuityChapter[]): TimelineWarning[] {
  const warnings: TimelineWarning[] = [];
  chapters.forEach((chapter, i) => {
    if (!isAnalysed(chapter)) return;
    const warn = (type: TimelineWarning["type"], message: string) => warnings.push({ chapterIndex: i, chapterTitle: titleOf(chapter), type, message });
    const current = dateText(chapter);
    if (current === null) {
      warn("missing", "No timeline date set");
      return;
    }
    const previous = i > 0 ? dateText(chapters[i - 1]!) : null;
    if (previous === null) return;
    const [a, b] = [Date.parse(previous), Date.parse(current)];
    if (Number.isNaN(a) || Number.isNaN(b)) return;
    const days = (b - a) / DAY_MS;
    if (days < 0) {
      const n = Math.abs(Math.round(days));
      // A move that rounds to 0 days still goes backward and is said.
      warn("backward", `Timeline moves backward by ${n} ${n === 1 ? "day" : "days"}`);
    } else if (days > 365) {
      warn("jump", `Large time jump of ${Math.round(days)} days from previous chapter`);
    }
  });
  return warnings;
}

/** The closing note of the date-sequence list, when examined chapters lack a date. */
export function missingDatesNote(warnings: readonly TimelineWarning[]): string | null {
  const m = warnings.filter((w) => w.type === "missing").length;
  if (m === 0) return null;
  return m === 1 ? "NOTE: 1 chapter does not explicitly specify timeline dates." : `NOTE: ${m} chapters do not explicitly specify timeline dates.`;
}
