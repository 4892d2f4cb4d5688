// The analysis state belongs to the open project: closing it (also before another is opened or
// created) ends its runs and drops the consistency findings and the emotional cadence result.
import { useAIStore } from "../aiStore";
import { useConsistencyStore } from "../consistencyStore";
import { useEmotionalCadenceStore } from "../emotionalCadenceStore";
import { registerProjectHooks } from "../persistenceStore";

export function clearAnalysisStores(): void {
  useAIStore.getState().resetForProject();
  useConsistencyStore.getState().resetConsistency();
  useEmotionalCadenceStore.getState().resetCadence();
}

export function registerAnalysisStores(): void {
  registerProjectHooks({ clearProjectStores: clearAnalysisStores });
}
