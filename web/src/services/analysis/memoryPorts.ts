// The analysis ports over plain arrays: for runs outside the page (tests, benchmarks).
import { type ChapterRecord, type SceneRecord, createChapterRecord, createSceneRecord } from "../project/manuscript";
import type { AnalysisCharacter, AnalysisPorts } from "./ports";
import type { ContinuityVerificationRecord, InsightsSummaries, ProjectVoiceMetadata } from "./records";

export function memoryPorts(init: { scenes?: Partial<SceneRecord>[]; chapters?: Partial<ChapterRecord>[]; characters?: AnalysisCharacter[]; locations?: { id: string; name: string }[] } = {}) {
  const state = {
    scenes: (init.scenes ?? []).map((s) => createSceneRecord(s)),
    chapters: (init.chapters ?? []).map((c) => createChapterRecord(c)),
    characters: [...(init.characters ?? [])],
    locations: [...(init.locations ?? [])],
    voice: null as ProjectVoiceMetadata | null,
    continuity: null as ContinuityVerificationRecord | null,
    insights: null as InsightsSummaries | null,
    duplicateRuns: 0,
  };
  const ports: AnalysisPorts = {
    scenes: () => state.scenes,
    chapters: () => state.chapters,
    characters: () => state.characters,
    locations: () => state.locations,
    updateScene: (id, patch) => {
      state.scenes = state.scenes.map((s) => (s.id === id ? { ...s, ...patch, modifiedAt: patch.modifiedAt ?? new Date().toISOString() } : s));
    },
    updateChapter: (id, patch) => {
      state.chapters = state.chapters.map((c) => (c.id === id ? { ...c, ...patch, modifiedAt: patch.modifiedAt ?? new Date().toISOString() } : c));
    },
    updateCharacter: (id, patch) => {
      state.characters = state.characters.map((c) => (c.id === id ? { ...c, ...patch } : c));
    },
    learnAliasForCharacter: (name, alias) => {
      const c = state.characters.find((x) => x.name.trim().toLowerCase() === name.trim().toLowerCase());
      const k = alias.trim().toLowerCase();
      if (!c || [c.name, ...(c.aliases ?? []), ...(c.aiAliases ?? [])].some((a) => a.trim().toLowerCase() === k)) return false;
      ports.updateCharacter(c.id, { aiAliases: [...(c.aiAliases ?? []), alias.trim()], modifiedAt: new Date().toISOString() });
      return true;
    },
    detectDuplicates: () => {
      state.duplicateRuns += 1;
    },
    projectGenre: () => null,
    projectVoiceMetadata: () => state.voice,
    projectInsightsSummaries: () => state.insights,
    setProjectVoiceMetadata: (v) => {
      state.voice = v;
    },
    setProjectContinuityVerification: (v) => {
      state.continuity = v;
    },
    setProjectInsightsSummaries: (v) => {
      state.insights = v;
    },
  };
  return { state, ports };
}
