// The emotional cadence of the open manuscript, computed locally when its view first needs it.
import { create } from "zustand";
import { type CadenceResult, runCadencePipeline } from "../services/cadence/cadenceRun";
import { useEditorStore } from "./editorStore";

interface CadenceState {
  analysisRunning: boolean;
  analysisError: string | null;
  analysisResult: CadenceResult | null;
  runCadenceAnalysis(): void;
  resetCadence(): void;
}

// Each run carries its generation, so a reset while a run waits drops that run.
let generation = 0;

export const useEmotionalCadenceStore = create<CadenceState>()((set, get) => ({
  analysisRunning: false,
  analysisError: null,
  analysisResult: null,
  runCadenceAnalysis() {
    if (get().analysisRunning) return;
    set({ analysisRunning: true, analysisError: null });
    const mine = ++generation;
    // The next turn of the event loop, so the running state is drawn first.
    setTimeout(() => {
      if (mine !== generation) return;
      try {
        const { chapters, scenes } = useEditorStore.getState();
        const result = runCadencePipeline(chapters, scenes);
        set({ analysisRunning: false, analysisResult: result });
      } catch (error) {
        set({ analysisRunning: false, analysisError: (error instanceof Error && error.message) || "Emotional cadence analysis failed" });
      }
    }, 0);
  },
  resetCadence() {
    generation += 1;
    set({ analysisRunning: false, analysisError: null, analysisResult: null });
  },
}));
