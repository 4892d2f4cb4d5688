// The background analysis results that the continuation card reads, per scene id. The
// background analysis itself fills `sceneMetadata`; until it runs, the map stays empty.
import { create } from "zustand";

export interface PassiveSceneMetadata {
  plotThreads?: string[];
  /** "neutral" when the model gave none. */
  emotionalTone?: string;
  [field: string]: unknown;
}

export interface PassiveModeState {
  sceneMetadata: Record<string, PassiveSceneMetadata>;
  setSceneMetadata(sceneId: string, metadata: PassiveSceneMetadata): void;
  clearSceneMetadata(): void;
}

export const usePassiveModeStore = create<PassiveModeState>()((set) => ({
  sceneMetadata: {},
  setSceneMetadata: (sceneId, metadata) => set((s) => ({ sceneMetadata: { ...s.sceneMetadata, [sceneId]: metadata } })),
  clearSceneMetadata: () => set({ sceneMetadata: {} }),
}));
