// The project-level analysis records: built after a whole-manuscript chapter pass, kept by the
// editor store and saved in project.json under settings.ai ("voice", "continuityVerification",
// "insightsSummaries"). Files are read as they come, so older or foreign records may lack fields.

/** The voice fields of one analysed chapter. */
export interface ChapterVoiceEntry {
  narrative_voice: string;
  tone_classification: string[];
  style_consistency_flags: string[];
  stylistic_anomalies: string[];
  chapter_style_summary: string;
}

/** The project voice summary, built without AI from the chapters' voice fields. */
export interface ProjectVoiceMetadata {
  project_narrative_voice_summary: string;
  project_tone_summary: string;
  project_style_consistency_summary: string;
  project_stylistic_anomalies: string[];
  /** By chapter id, in manuscript order. */
  chapter_voice_map: Record<string, ChapterVoiceEntry>;
}

export type ContinuityCategory = "character" | "location" | "timeline" | "object" | "plot";
export type Confidence = "high" | "medium" | "low";

export interface ContinuityConflict {
  description: string;
  category: ContinuityCategory;
  /** At least two chapter numbers, from 1. */
  chapterIndices: number[];
  /** Each cites a chapter as "Ch N: " and the fact. */
  evidence: string[];
  confidence: Confidence;
}

/** The cross-chapter continuity verification. */
export interface ContinuityVerificationRecord {
  verifiedAt: string;
  conflicts: ContinuityConflict[];
  factCount: number;
  chapterCount: number;
}

export type InsightsDomain =
  | "dashboard"
  | "structureOverview"
  | "storyline"
  | "tensionPlot"
  | "pacingHeatmap"
  | "characterTracking"
  | "continuity"
  | "themesMotifs"
  | "voiceDashboard";

/** A domain's summary; older files hold a plain text, which counts as the description. */
export type InsightsDomainSummary = { description: string | null; guidance: string | null } | string;

export interface GuidanceCard {
  title: string;
  description: string;
  severity: "high" | "medium" | "low" | "strength";
  /** Counts among the analysed chapters in chapter-list order, from 1. */
  chapterIndex?: number;
}

export interface FollowUp {
  question: string;
  answer: string;
  generatedAt: string;
}

/** The AI narrative summaries of the insights views. */
export interface InsightsSummaries {
  generatedAt: string;
  domains: Partial<Record<InsightsDomain | string, InsightsDomainSummary>>;
  guidance?: Partial<Record<InsightsDomain | string, GuidanceCard[]>>;
  /** Per domain the follow-up thread, oldest first; older files may hold a single entry. */
  followUps?: Partial<Record<InsightsDomain | string, FollowUp[] | FollowUp>>;
}

/** The analysis records of the open project, each null until first built. */
export interface AnalysisRecords {
  projectVoiceMetadata: ProjectVoiceMetadata | null;
  projectInsightsSummaries: InsightsSummaries | null;
  projectContinuityVerification: ContinuityVerificationRecord | null;
}
