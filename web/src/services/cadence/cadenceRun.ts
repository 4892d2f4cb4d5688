// One run of the emotional cadence engine over a manuscript: derive the scene signals, build the
// map, run the five analyses and shape the result the cadence view shows.
import { executeCadenceDiagnostics, executeShapingRecommendation } from "./cadenceDiagnostics";
import { dominantPattern } from "./cadencePattern";
import {
  type CadenceAdvisory,
  executeAnalysis,
  getAllAdvisories,
  registerAnalysis,
  resetAdvisoryIdCounter,
  resetAdvisoryStore,
  resetAnalysisIdCounter,
  resetAnalysisRegistry,
} from "./advisoryEngine";
import { type SignalScene, generateEcm, resetEcmIdCounter, resetEcmStore } from "./ecm";
import { executeEmotionalArcModeling, executeEmotionalSignalExtraction, executeEmotionalWaveformNormalization } from "./emotionalAnalyses";
import { resolveAnalysisScope } from "./scopeManager";
import { enrichScenesWithEmotionalSignals } from "./signals";

const TEXTURES: Record<string, [string, string]> = {
  hopeful: ["Hopeful", "#22c55e"],
  anxious: ["Anxious", "#ef4444"],
  melancholic: ["Melancholic", "#6366f1"],
  triumphant: ["Triumphant", "#f59e0b"],
  ironic: ["Ironic", "#8b5cf6"],
  somber: ["Somber", "#64748b"],
  playful: ["Playful", "#06b6d4"],
  joyful: ["Joyful", "#facc15"],
  loving: ["Loving", "#ec4899"],
  fearful: ["Fearful", "#b91c1c"],
  angry: ["Angry", "#dc2626"],
  neutral: ["Neutral", "#94a3b8"],
};

export interface TextureEntry {
  key: string;
  label: string;
  color: string;
  intensity: number;
  sceneCount: number;
}

export interface CadenceResult {
  textures: TextureEntry[];
  cadencePattern: { key: string; label: string } | null;
  advisories: readonly CadenceAdvisory[];
}

export interface CadenceScene extends SignalScene {
  id: string;
  chapterId: string | null;
  order: number;
  content?: string;
}

const ANALYSES = [
  ["signal_extraction", "Emotional Signal Extraction", executeEmotionalSignalExtraction],
  ["waveform_normalization", "Emotional Waveform Normalization", executeEmotionalWaveformNormalization],
  ["arc_modeling", "Emotional Arc Modeling", executeEmotionalArcModeling],
  ["cadence_diagnostics", "Cadence Diagnostics", executeCadenceDiagnostics],
  ["shaping_recommendation", "Shaping Recommendation", executeShapingRecommendation],
] as const;

/** Scenes by their chapter's position (unassigned first), then by order. */
export function manuscriptOrder<T extends { chapterId: string | null; order: number }>(chapters: readonly { id: string }[], scenes: readonly T[]): T[] {
  const position = new Map(chapters.map((c, i) => [c.id, i]));
  const pos = (s: T) => (s.chapterId === null ? -1 : (position.get(s.chapterId) ?? -1));
  return scenes
    .map((s, i) => ({ s, i }))
    .sort((a, b) => pos(a.s) - pos(b.s) || a.s.order - b.s.order || a.i - b.i)
    .map((x) => x.s);
}

export function runCadencePipeline(chapters: readonly { id: string; actId?: string | null; partId?: string | null }[], scenes: readonly CadenceScene[]): CadenceResult {
  const ordered = enrichScenesWithEmotionalSignals<CadenceScene>(manuscriptOrder(chapters, scenes));
  resetAdvisoryIdCounter();
  resetAdvisoryStore();
  resetAnalysisRegistry();
  resetAnalysisIdCounter();
  resetEcmIdCounter();
  resetEcmStore();
  for (const [analysisType, label, executeFn] of ANALYSES) registerAnalysis({ analysisType, label, executeFn });
  const scope = resolveAnalysisScope({ scope: "full_manuscript", manuscriptData: { chapters, scenes: ordered } });
  if (!scope.resolved) throw new Error("Failed to resolve analysis scope");
  const narrativeMetadata = { scenes: ordered };
  const ecm = generateEcm({ resolvedScope: scope, manuscriptData: { chapters, scenes: ordered }, narrativeMetadata });
  if (!ecm.generated) throw new Error("Failed to generate the emotional cadence map");
  executeAnalysis({ resolvedScope: scope, analyses: ANALYSES.map(([t]) => t), manuscriptData: { chapters, scenes: ordered }, narrativeMetadata, ecm });
  return {
    textures: ecm.emotionalTextures.map((t) => {
      const [label, color] = TEXTURES[t.texture] ?? [t.texture, "#888"];
      return { key: t.texture, label, color, intensity: t.ratio ?? 0, sceneCount: t.occurrences ?? 0 };
    }),
    cadencePattern: dominantPattern(ecm.globalWaveform),
    advisories: getAllAdvisories(),
  };
}
