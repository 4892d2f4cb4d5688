// The analysis runs' view of the open project: the editor store's records and actions, and the
// character and location stores as they stand.
import { detectDuplicates, withLearnedAlias } from "../services/analysis/characterAliases";
import type { AnalysisCharacter, AnalysisPorts } from "../services/analysis/ports";
import { useEditorStore } from "./editorStore";
import { useCharacterStore, useLocationStore } from "./frameStubs";

const characters = () => useCharacterStore.getState().characters as unknown as AnalysisCharacter[];
const setCharacters = (list: AnalysisCharacter[]) =>
  useCharacterStore.setState({ characters: list as unknown as ReturnType<typeof useCharacterStore.getState>["characters"], isDirty: true });

export function editorAnalysisPorts(): AnalysisPorts {
  const editor = () => useEditorStore.getState();
  return {
    scenes: () => editor().scenes,
    chapters: () => editor().chapters,
    characters,
    locations: () => useLocationStore.getState().locations,
    updateScene: (id, patch) => editor().updateScene(id, patch),
    updateChapter: (id, patch) => editor().updateChapter(id, patch),
    updateCharacter: (id, patch) => setCharacters(characters().map((c) => (c.id === id ? { ...c, ...patch, modifiedAt: patch.modifiedAt ?? new Date().toISOString() } : c))),
    learnAliasForCharacter(name, alias) {
      const next = withLearnedAlias(characters(), name, alias, new Date().toISOString());
      if (next) setCharacters(next);
      return next !== null;
    },
    // The stand-in has no field for merge suggestions; they are kept beside its state for now.
    detectDuplicates: () => useCharacterStore.setState({ duplicateSuggestions: detectDuplicates(characters()) } as never),
    projectGenre: () => editor().projectGenre,
    projectVoiceMetadata: () => editor().projectVoiceMetadata,
    projectInsightsSummaries: () => editor().projectInsightsSummaries,
    setProjectVoiceMetadata: (v) => editor().setProjectVoiceMetadata(v),
    setProjectContinuityVerification: (v) => editor().setProjectContinuityVerification(v),
    setProjectInsightsSummaries: (v) => editor().setProjectInsightsSummaries(v),
  };
}
