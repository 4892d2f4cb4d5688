// The manuscript as the editor store holds it: parts, chapters, scenes and front- and
// back-matter sections as plain records. Content is the editor's HTML subset.
import { createId, isoNow } from "./format";
import type { KeptFields } from "./keptFields";

/** HTML of a scene or section as the editor produces and reads it. */
export type SceneHtml = string;

export interface SceneRecord {
  id: string;
  chapterId: string | null;
  title: string;
  content: SceneHtml;
  synopsis: string;
  wordCount: number;
  status: string;
  pov: string | null;
  locationId: string | null;
  timelineDate: string | null;
  timelineLabel: string | null;
  characters: string[];
  purpose: string[];
  timelineType: string | null;
  chapterSubtitle: string | null;
  headerOrder: unknown[] | null;
  headerVisibility: Record<string, unknown> | null;
  tensionLevel: number | null;
  narrativeBeats: unknown[];
  continuityFlags: unknown[];
  continuityFacts: unknown[];
  inferredLocation: string | null;
  inferredDate: string | null;
  inferredTimelinePosition: string | null;
  lastAnalyzedAt: string | null;
  lastAnalyzedContentHash: string | null;
  lastCursorPos: number | null;
  order: number;
  createdAt: string;
  modifiedAt: string;
  _filename: string | null;
  /** Header fields of the file that this program does not write, written back in their places. */
  _kept?: KeptFields;
}

/** Chapter fields kept in "_meta.yaml". */
export interface ChapterMeta {
  id: string;
  title: unknown;
  chapterType: string;
  synopsis: string;
  status: string;
  pov: string | null;
  timelineDate: string | null;
  arcSummary: unknown;
  tensionPlot: unknown[];
  pacing: unknown;
  continuityFlags: unknown[];
  continuityFacts: unknown[];
  characterTracking: Record<string, unknown>;
  narrativeVoice: unknown;
  tone: unknown[];
  pacingClassification: unknown;
  styleConsistency: unknown;
  anomalies: unknown[];
  chapterStyleSummary: unknown;
  lastAnalyzedAt: string | null;
  previousAnalysis: Record<string, unknown> | null;
  ornamentOverrides: Record<string, unknown> | null;
  createdAt: string;
  modifiedAt: string;
  /** Fields of "_meta.yaml" that this program does not write, written back in their places. */
  _kept?: KeptFields;
}

export interface ChapterRecord extends ChapterMeta {
  title: string;
  partId: string | null;
  _dirname: string | null;
}

export interface PartRecord {
  id: string;
  title: string;
  order: number;
  createdAt: string;
  modifiedAt: string;
}

export type SectionCategory = "front" | "back";

export interface SectionRecord {
  id: string;
  type: string;
  category: SectionCategory;
  content: SceneHtml;
  wordCount: number;
  order: number;
  createdAt: string;
  modifiedAt: string;
  _filename: string | null;
  /** Header fields of the file that this program does not write, written back in their places. */
  _kept?: KeptFields;
}

/** The body converters a scene or section file needs (HTML in memory, Markdown on disk). */
export interface BodyCodec {
  htmlToMarkdown(html: string): string;
  markdownToHtml(markdown: string): string;
}

export function createSceneRecord(fields: Partial<SceneRecord> = {}): SceneRecord {
  const now = isoNow();
  return {
    id: createId(),
    chapterId: null,
    title: "",
    content: "",
    synopsis: "",
    wordCount: 0,
    status: "draft",
    pov: null,
    locationId: null,
    timelineDate: null,
    timelineLabel: null,
    characters: [],
    purpose: [],
    timelineType: null,
    chapterSubtitle: null,
    headerOrder: null,
    headerVisibility: null,
    tensionLevel: null,
    narrativeBeats: [],
    continuityFlags: [],
    continuityFacts: [],
    inferredLocation: null,
    inferredDate: null,
    inferredTimelinePosition: null,
    lastAnalyzedAt: null,
    lastAnalyzedContentHash: null,
    lastCursorPos: null,
    order: 0,
    createdAt: now,
    modifiedAt: now,
    _filename: null,
    ...fields,
  };
}

export function createChapterRecord(fields: Partial<ChapterRecord> = {}): ChapterRecord {
  const now = isoNow();
  return {
    id: createId(),
    partId: null,
    title: "",
    chapterType: "chapter",
    synopsis: "",
    status: "draft",
    pov: null,
    timelineDate: null,
    arcSummary: null,
    tensionPlot: [],
    pacing: null,
    continuityFlags: [],
    continuityFacts: [],
    characterTracking: {},
    narrativeVoice: null,
    tone: [],
    pacingClassification: null,
    styleConsistency: null,
    anomalies: [],
    chapterStyleSummary: null,
    lastAnalyzedAt: null,
    previousAnalysis: null,
    ornamentOverrides: null,
    createdAt: now,
    modifiedAt: now,
    _dirname: null,
    ...fields,
  };
}

export function createPartRecord(fields: Partial<PartRecord> = {}): PartRecord {
  const now = isoNow();
  return { id: createId(), title: "", order: 0, createdAt: now, modifiedAt: now, ...fields };
}

export const byOrder = <T extends { order: number }>(a: T, b: T): number => a.order - b.order;

/** The chapter's scenes (null: the unassigned ones) sorted by order. */
export const scenesOf = <S extends Pick<SceneRecord, "chapterId" | "order">>(scenes: readonly S[], chapterId: string | null): S[] =>
  scenes.filter((s) => s.chapterId === chapterId).sort(byOrder);
