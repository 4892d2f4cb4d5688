// The background analysis results per scene id, and its in-flight state. Storing a result writes
// its four inferred fields and the analysis time back into the scene.
import { create } from "zustand";
import type { PassiveSceneMetadata as PassiveRecord } from "../services/ai/validators/passiveMode";
import type { SceneRecord } from "../services/project/manuscript";
import { useEditorStore } from "./editorStore";

export type PassiveSceneMetadata = Partial<PassiveRecord> & { analyzedAt?: string; [field: string]: unknown };

export interface PassiveModeState {
  sceneMetadata: Record<string, PassiveSceneMetadata>;
  analyzingSceneId: string | null;
  isAnalyzing: boolean;
  analyzeError: string | null;
  lastAnalyzedAt: string | null;
  setAnalyzing(sceneId: string): void;
  setMetadata(sceneId: string, metadata: PassiveRecord): void;
  setAnalyzeError(message: string): void;
  clearAnalyzing(): void;
  getMetadataForScene(sceneId: string): PassiveSceneMetadata | null;
  setSceneMetadata(sceneId: string, metadata: PassiveSceneMetadata): void;
  clearSceneMetadata(): void;
}

/** The scene fields a result writes back: all four, null and empty values included. */
export function passiveWriteBack(metadata: PassiveRecord): Partial<SceneRecord> {
  const { inferredLocation, inferredDate, narrativeBeats, continuityFlags } = metadata;
  return { inferredLocation, inferredDate, narrativeBeats, continuityFlags };
}

export const usePassiveModeStore = create<PassiveModeState>()((set, get) => ({
  sceneMetadata: {},
  analyzingSceneId: null,
  isAnalyzing: false,
  analyzeError: null,
  lastAnalyzedAt: null,
  setAnalyzing: (sceneId) => set({ analyzingSceneId: sceneId, isAnalyzing: true, analyzeError: null }),
  setMetadata(sceneId, metadata) {
    const analyzedAt = new Date().toISOString();
    set((s) => ({
      sceneMetadata: { ...s.sceneMetadata, [sceneId]: { ...metadata, analyzedAt } },
      analyzingSceneId: null,
      isAnalyzing: false,
      analyzeError: null,
      lastAnalyzedAt: analyzedAt,
    }));
    const editor = useEditorStore.getState();
    // updateScene stamps the scene's modifiedAt with its own clock reading.
    if (editor.scenes.some((s) => s.id === sceneId)) editor.updateScene(sceneId, { ...passiveWriteBack(metadata), lastAnalyzedAt: analyzedAt });
  },
  setAnalyzeError: (message) => set({ analyzingSceneId: null, isAnalyzing: false, analyzeError: message }),
  clearAnalyzing: () => set({ analyzingSceneId: null, isAnalyzing: false }),
  getMetadataForScene: (sceneId) => get().sceneMetadata[sceneId] ?? null,
  setSceneMetadata: (sceneId, metadata) => set((s) => ({ sceneMetadata: { ...s.sceneMetadata, [sceneId]: metadata } })),
  clearSceneMetadata: () => set({ sceneMetadata: {} }),
}));
