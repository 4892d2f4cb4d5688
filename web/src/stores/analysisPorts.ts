// The analysis runs' view of the open project: the editor store's records and actions, and the
// character and location stores as they stand.
import type { AnalysisCharacter, AnalysisPorts } from "../services/analysis/ports";
import { useEditorStore } from "./editorStore";
import { type CharacterRecord, useCharacterStore } from "./characterStore";
import { useLocationStore } from "./locationStore";

const characters = () => useCharacterStore.getState().characters as unknown as AnalysisCharacter[];

export function editorAnalysisPorts(): AnalysisPorts {
  const editor = () => useEditorStore.getState();
  return {
    scenes: () => editor().scenes,
    chapters: () => editor().chapters,
    characters,
    locations: () => useLocationStore.getState().locations,
    updateScene: (id, patch) => editor().updateScene(id, patch),
    updateChapter: (id, patch) => editor().updateChapter(id, patch),
    updateCharacter: (id, patch) => useCharacterStore.getState().updateCharacter(id, patch as Partial<CharacterRecord>),
    learnAliasForCharacter: (name, alias) => useCharacterStore.getState().learnAliasForCharacter(name, alias),
    detectDuplicates: () => useCharacterStore.getState().detectDuplicates(),
    projectGenre: () => editor().projectGenre,
    projectVoiceMetadata: () => editor().projectVoiceMetadata,
    projectInsightsSummaries: () => editor().projectInsightsSummaries,
    setProjectVoiceMetadata: (v) => editor().setProjectVoiceMetadata(v),
    setProjectContinuityVerification: (v) => editor().setProjectContinuityVerification(v),
    setProjectInsightsSummaries: (v) => editor().setProjectInsightsSummaries(v),
  };
}
