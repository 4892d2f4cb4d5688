// What the analysis runs read and write, handed in by their caller: the manuscript's records and
// their update actions. The runs never reach a store themselves.
import type { ChapterRecord, SceneRecord } from "../project/manuscript";
import type { ContinuityVerificationRecord, InsightsSummaries, ProjectVoiceMetadata } from "./records";

export interface AnalysisCharacter {
  id: string;
  name: string;
  aliases?: string[] | null;
  aiAliases?: string[] | null;
  profile?: { description?: string | null } | null;
  modifiedAt?: string | null;
  lastAnalyzedAt?: string | null;
  aiSummary?: string | null;
  aiObservations?: unknown;
}

export interface AnalysisPorts {
  scenes(): readonly SceneRecord[];
  chapters(): readonly ChapterRecord[];
  characters(): readonly AnalysisCharacter[];
  locations(): readonly { id: string; name: string }[];
  updateScene(id: string, patch: Partial<SceneRecord>): void;
  updateChapter(id: string, patch: Partial<ChapterRecord>): void;
  updateCharacter(id: string, patch: Partial<AnalysisCharacter>): void;
  /** Adds `alias` to the learned aliases of the character named `name`; true when added. */
  learnAliasForCharacter(name: string, alias: string): boolean;
  detectDuplicates(): void;
  projectGenre(): string | null;
  projectVoiceMetadata(): ProjectVoiceMetadata | null;
  projectInsightsSummaries(): InsightsSummaries | null;
  setProjectVoiceMetadata(value: ProjectVoiceMetadata): void;
  setProjectContinuityVerification(value: ContinuityVerificationRecord): void;
  setProjectInsightsSummaries(value: InsightsSummaries): void;
}

export const projectMetadata = (ports: AnalysisPorts) => ({
  knownCharacters: ports.characters().map((c) => c.name),
  knownLocations: ports.locations().map((l) => l.name),
});

/** Scenes of a chapter by ascending order. */
export const scenesOfChapter = (ports: AnalysisPorts, chapterId: string): SceneRecord[] =>
  ports
    .scenes()
    .filter((s) => s.chapterId === chapterId)
    .sort((a, b) => a.order - b.order);

export const nowIso = (): string => new Date().toISOString();
