// The project voice record turned into what the voice dashboard shows: summaries split into a
// lead and bullets, voice and tone counts, categorised anomalies, the inconsistent chapters.
import type { ChapterVoiceEntry, ProjectVoiceMetadata } from "../analysis/records";
import { isRecord, nonEmptyText, titleOf } from "./common";

export interface VoiceChapter {
  id: string;
  title?: string | null;
}

const MARKERS = /Dominant voice:|Variations:|Tone patterns:/g;

/** Null for an empty text; else the lead paragraph and the bullets of the marked sections. */
export function splitStructuredSummary(text: string | null | undefined): { lead: string; bullets: string[] } | null {
  if (!text) return null;
  const marks = [...text.matchAll(MARKERS)];
  if (marks.length === 0) return { lead: text, bullets: [] };
  const bullets = marks.flatMap((m, i) => {
    const end = i + 1 < marks.length ? marks[i + 1]!.index : text.length;
    const section = text.slice(m.index + m[0].length, end).trim().replace(/\.$/, "");
    return section.split(",").map((p) => p.trim()).filter((p) => p !== "");
  });
  return { lead: text.slice(0, marks[0]!.index).trim(), bullets };
}

/** The map's entries; files are read as they come, so fields may be missing. */
const entriesOf = (record: ProjectVoiceMetadata | null | undefined): [string, Partial<ChapterVoiceEntry>][] =>
  record && isRecord(record.chapter_voice_map) ? Object.entries(record.chapter_voice_map as Record<string, unknown>).filter((e) => isRecord(e[1])).map(([id, e]) => [id, e as Partial<ChapterVoiceEntry>]) : [];

const listOf = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

export interface InconsistentChapter {
  /** Position in the manuscript, from 1. */
  number: number;
  id: string;
  title: string;
}

export function styleConsistencySection(record: ProjectVoiceMetadata | null | undefined, chapters: readonly VoiceChapter[]): { lead: string; chapters: InconsistentChapter[] } {
  const summary = typeof record?.project_style_consistency_summary === "string" ? record.project_style_consistency_summary : "";
  const marker = summary.indexOf("Chapters with inconsistencies:");
  const lead = (marker >= 0 ? summary.slice(0, marker) : summary).trim();
  const map = new Map(entriesOf(record));
  const flagged = chapters
    .map((c, i) => ({ number: i + 1, id: c.id, title: titleOf(c), entry: map.get(c.id) }))
    .filter((c) => c.entry !== undefined && listOf(c.entry.style_consistency_flags).length > 0)
    .map(({ number, id, title }) => ({ number, id, title }));
  return { lead, chapters: flagged };
}

/** Counts per exact text, highest first, ties in order of first appearance. */
function countTexts(values: readonly string[]): { label: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const v of values) counts.set(v, (counts.get(v) ?? 0) + 1);
  return [...counts].map(([label, count]) => ({ label, count })).sort((a, b) => b.count - a.count);
}

export const voiceCounts = (record: ProjectVoiceMetadata | null | undefined) =>
  countTexts(entriesOf(record).map(([, e]) => (typeof e.narrative_voice === "string" ? e.narrative_voice.trim() : "")).filter((v) => v !== ""));

export const toneCounts = (record: ProjectVoiceMetadata | null | undefined) =>
  countTexts(entriesOf(record).flatMap(([, e]) => listOf(e.tone_classification).filter((t): t is string => typeof t === "string").map((t) => t.trim()).filter((t) => t !== "")));

export const analysedVoiceCount = (record: ProjectVoiceMetadata | null | undefined): number => entriesOf(record).length;

/** Whether the record holds anything to show. */
export function hasVoiceData(record: ProjectVoiceMetadata | null | undefined): boolean {
  if (!record) return false;
  return (
    nonEmptyText(record.project_narrative_voice_summary) ||
    nonEmptyText(record.project_tone_summary) ||
    nonEmptyText(record.project_style_consistency_summary) ||
    listOf(record.project_stylistic_anomalies).length > 0 ||
    entriesOf(record).length > 0
  );
}

/** Anomalies with a short "Category: description" prefix grouped by it; the rest as "Other". */
export function categorizeAnomalies(anomalies: readonly unknown[]): { categories: { name: string; descriptions: string[] }[]; other: string[] } {
  const categories = new Map<string, string[]>();
  const other: string[] = [];
  for (const anomaly of anomalies) {
    if (typeof anomaly !== "string") continue;
    const colon = anomaly.indexOf(":");
    if (colon > 0 && colon < 40) {
      const name = anomaly.slice(0, colon).trim();
      categories.set(name, [...(categories.get(name) ?? []), anomaly.slice(colon + 1).trim()]);
    } else other.push(anomaly);
  }
  return { categories: [...categories].map(([name, descriptions]) => ({ name, descriptions })), other };
}

export interface VoiceRow {
  number: number;
  id: string;
  title: string;
  voice: string;
  tones: string[];
  /** Flags then anomalies joined by "; ", or empty. */
  flags: string;
}

/** One row per chapter of the manuscript that has an entry, in manuscript order. */
export function chapterVoiceRows(record: ProjectVoiceMetadata | null | undefined, chapters: readonly VoiceChapter[]): VoiceRow[] {
  const map = new Map(entriesOf(record));
  return chapters.flatMap((c, i) => {
    const e = map.get(c.id);
    if (!e) return [];
    const texts = [...listOf(e.style_consistency_flags), ...listOf(e.stylistic_anomalies)].filter((t): t is string => typeof t === "string");
    return [{
      number: i + 1,
      id: c.id,
      title: titleOf(c),
      voice: typeof e.narrative_voice === "string" ? e.narrative_voice : "",
      tones: listOf(e.tone_classification).filter((t): t is string => typeof t === "string"),
      flags: texts.join("; "),
    }];
  });
}
