// The background analysis results per scene id, and its in-flight state. Storing a result writes
// its non-empty inferred fields back into the scene.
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

/**
 * The inferred fields a result fills in: only those it has a value for, so an empty answer of the
 * light pass never erases what a scene analysis found; and never a time stamp, so the light pass
 * never counts as a scene analysis for the freshness rules.
 */
export function passiveWriteBack(metadata: PassiveRecord): Partial<SceneRecord> {
  const patch: Partial<SceneRecord> = {};
  if (metadata.inferredLocation) patch.inferredLocation = metadata.inferredLocation;
  if (metadata.inferredDate) patch.inferredDate = metadata.inferredDate;
  if (metadata.narrativeBeats.length) patch.narrativeBeats = metadata.narrativeBeats;
  if (metadata.continuityFlags.length) patch.continuityFlags = metadata.continuityFlags;
  return patch;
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
    const patch = passiveWriteBack(metadata);
    const editor = useEditorStore.getState();
    const scene = editor.scenes.find((s) => s.id === sceneId);
    // The scene's own modification time stays, so the write-back never makes it look edited.
    if (scene && Object.keys(patch).length > 0) editor.updateScene(sceneId, { ...patch, modifiedAt: scene.modifiedAt });
  },
  setAnalyzeError: (message) => set({ analyzingSceneId: null, isAnalyzing: false, analyzeError: message }),
  clearAnalyzing: () => set({ analyzingSceneId: null, isAnalyzing: false }),
  getMetadataForScene: (sceneId) => get().sceneMetadata[sceneId] ?? null,
  setSceneMetadata: (sceneId, metadata) => set((s) => ({ sceneMetadata: { ...s.sceneMetadata, [sceneId]: metadata } })),
  clearSceneMetadata: () => set({ sceneMetadata: {} }),
}));
