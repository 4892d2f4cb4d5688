// In-memory records as the project files carry them. The editor store will own the
// full model; these hold the fields the files read and write.

export interface SceneRecord {
  id: string;
  chapterId: string | null;
  title: string;
  content: string;
  order: number;
  synopsis: string;
  status: string;
  pov: string | null;
  locationId: string | null;
  timelineDate: string | null;
  timelineLabel: string | null;
  characters: string[];
  purpose: string[];
  timelineType: string | null;
  chapterSubtitle: string | null;
  headerVisibility: Record<string, unknown> | null;
  headerOrder: unknown;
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
  wordCount: number;
  createdAt: string;
  modifiedAt: string;
  _filename: string | null;
}

export type SectionCategory = "front" | "back";

export interface SectionRecord {
  id: string;
  type: string;
  category: SectionCategory;
  content: string;
  wordCount: number;
  order: number;
  createdAt: string;
  modifiedAt: string;
  _filename: string | null;
}

export interface ChapterMeta {
  id: string;
  title: unknown;
  chapterType: string;
  synopsis: string;
  status: string;
  pov: string | null;
  timelineDate: string | null;
  arcSummary: string | null;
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
}

export interface ChapterRecord extends ChapterMeta {
  partId?: string | null;
  _dirname?: string | null;
}

/** The body converters a scene or section file needs (HTML in memory, Markdown on disk). */
export interface BodyCodec {
  htmlToMarkdown(html: string): string;
  markdownToHtml(markdown: string): string;
}
