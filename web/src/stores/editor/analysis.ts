// The analysis slice of the editor store: the project-level analysis records.
import type { AnalysisRecords, ContinuityVerificationRecord, InsightsSummaries, ProjectVoiceMetadata } from "../../services/analysis/records";
import { type SetState, projectChange } from "./slice";

export interface AnalysisActions {
  setProjectVoiceMetadata(value: ProjectVoiceMetadata | null): void;
  setProjectInsightsSummaries(value: InsightsSummaries | null): void;
  setProjectContinuityVerification(value: ContinuityVerificationRecord | null): void;
}

export const analysisDefaults = (): AnalysisRecords => ({
  projectVoiceMetadata: null,
  projectInsightsSummaries: null,
  projectContinuityVerification: null,
});

export function analysisSlice(set: SetState<AnalysisRecords & { isDirty: boolean }>): AnalysisRecords & AnalysisActions {
  const project = projectChange(set);
  return {
    ...analysisDefaults(),
    setProjectVoiceMetadata: (value) => project({ projectVoiceMetadata: value }),
    setProjectInsightsSummaries: (value) => project({ projectInsightsSummaries: value }),
    setProjectContinuityVerification: (value) => project({ projectContinuityVerification: value }),
  };
}
