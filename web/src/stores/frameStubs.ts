// Stand-ins for the stores of features not built yet: each holds just the state the frame reads,
// and no logic, until the feature's real store replaces it.
import { create } from "zustand";

export const useAIStore = create<{
  analyzingChapterIds: Set<string>;
  batchRunning: boolean;
  batchCompleted: number;
  batchTotal: number;
  chapterBatchRunning: boolean;
  chapterBatchCompleted: number;
  chapterBatchTotal: number;
  characterBatchRunning: boolean;
  characterBatchCompleted: number;
  characterBatchTotal: number;
  cancelBatch(): void;
  cancelChapterBatch(): void;
  cancelCharacterBatch(): void;
  cancelChapterAnalysis(chapterId?: string): void;
}>()(() => ({
  analyzingChapterIds: new Set(),
  batchRunning: false,
  batchCompleted: 0,
  batchTotal: 0,
  chapterBatchRunning: false,
  chapterBatchCompleted: 0,
  chapterBatchTotal: 0,
  characterBatchRunning: false,
  characterBatchCompleted: 0,
  characterBatchTotal: 0,
  cancelBatch() {},
  cancelChapterBatch() {},
  cancelCharacterBatch() {},
  cancelChapterAnalysis() {},
}));

export const useCharacterStore = create<{
  characters: { id: string; name: string; role?: string }[];
  isDirty: boolean;
  setActiveCharacter(id: string): void;
}>()(() => ({ characters: [], isDirty: false, setActiveCharacter() {} }));

export const useLocationStore = create<{
  locations: { id: string; name: string; type?: string }[];
  isDirty: boolean;
  setActiveLocation(id: string): void;
}>()(() => ({ locations: [], isDirty: false, setActiveLocation() {} }));

export const useRewriteStore = create<{ requestLineEdit(sceneId: string): void }>()(() => ({ requestLineEdit() {} }));
