// Small stand-in stores for features not built yet: each holds just the state the frame reads,
// until the feature's real store replaces it.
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

export { type SyncStatus, useSyncStore } from "./syncStore";

export { useFindReplaceStore } from "./findReplaceStore";

export { useSplitPaneStore } from "./splitPaneStore";

export { useWritingGoalsStore } from "./writingGoalsStore";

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

export const useSeriesStore = create<{
  seriesHandle: string | null;
  seriesTitle: string;
  books: { id: string; title: string; folderName: string; order: number }[];
  activeBookId: string | null;
}>()(() => ({ seriesHandle: null, seriesTitle: "", books: [], activeBookId: null }));

export const useRewriteStore = create<{ requestLineEdit(sceneId: string): void }>()(() => ({ requestLineEdit() {} }));

/** Other kinds of records with unsaved changes (styles, notebook, chat); filled by their stores. */
export const useOtherDirtyStore = create<{ dirtyKinds: Set<string> }>()(() => ({ dirtyKinds: new Set() }));

/** Keeps one kind of unsaved work in the close guard's set in step with `dirty`. */
export function setDirtyKind(kind: string, dirty: boolean): void {
  const { dirtyKinds } = useOtherDirtyStore.getState();
  if (dirty === dirtyKinds.has(kind)) return;
  const next = new Set(dirtyKinds);
  if (dirty) next.add(kind);
  else next.delete(kind);
  useOtherDirtyStore.setState({ dirtyKinds: next });
}
