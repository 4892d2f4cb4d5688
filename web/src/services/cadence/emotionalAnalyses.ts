// The three emotional analyses: signal extraction, waveform normalisation and arc modelling.
import type { Finding } from "./advisoryEngine";
import { fixed2, hasNumber, percent, quote, runAnalysis, shortest } from "./analysisOpening";
import type { SignalScene } from "./ecm";

export const SIGNAL_EXTRACTION_RULES = ["Signals are derived from the scene text alone.", "Every finding cites the scenes it concerns."] as const;
export const SIGNAL_EXTRACTION_FORBIDDEN = ["Never rewrite or generate prose.", "Never invent signals a scene does not carry."] as const;
export const WAVEFORM_NORMALIZATION_RULES = ["The waveform is the sequence of scene intensities in manuscript order.", "Scenes without intensity are left out of the series."] as const;
export const WAVEFORM_NORMALIZATION_FORBIDDEN = ["Never change a scene's signals.", "Never judge a pattern as wrong; only describe it."] as const;
export const ARC_MODELING_RULES = ["The arc is judged over the scenes that carry an intensity."] as const;
export const ARC_MODELING_FORBIDDEN = ["Never prescribe a plot change."] as const;

const idOrNull = (s: SignalScene) => s.id ?? null;

function missingSignal(scenes: SignalScene[], field: "emotionalIntensity" | "emotionalValence", texts: { severity: string; confidence: string; label: string; adjustment: string; impact: string }): Finding[] {
  const missing = scenes.filter((s) => s[field] === null || s[field] === undefined);
  if (missing.length === 0 || scenes.length <= 2 || missing.length / scenes.length <= 0.5) return [];
  return [
    {
      severity: texts.severity,
      confidence: texts.confidence,
      description: `${missing.length} of ${scenes.length} scenes lack emotional ${texts.label} signals (${percent(missing.length, scenes.length)}%)`,
      evidence: missing.slice(0, 3).map((s, i) => ({ type: "missing_emotional_signal", sceneId: s.id ?? `scene-${i}`, chapterId: s.chapterId ?? null, missingField: field })),
      proposedAdjustment: texts.adjustment,
      impactSummary: texts.impact,
    },
  ];
}

export function executeEmotionalSignalExtraction(input: unknown) {
  return runAnalysis(
    input,
    {
      domain: "emotional",
      analysisType: "signal_extraction",
      invalidInput: "Emotional signal extraction received invalid input",
      missingMetadata: "Narrative Intelligence metadata is unavailable; signal extraction will produce limited results",
      noScenes: "No scene data found in scope; skipping signal extraction",
    },
    (scenes) => {
      const out: Finding[] = [
        ...missingSignal(scenes, "emotionalIntensity", {
          severity: "major",
          confidence: "high",
          label: "intensity",
          adjustment: "Enrich these scenes with more explicit emotional language — character reactions, interior thought, and sensory detail help the analyzer infer intensity.",
          impact: "Improves emotional cadence analysis coverage across the manuscript",
        }),
        ...missingSignal(scenes, "emotionalValence", {
          severity: "minor",
          confidence: "moderate",
          label: "valence",
          adjustment: "Strengthen the emotional direction of these scenes — make it clearer whether each scene lands on a hopeful, hurt, or mixed note.",
          impact: "Enables more accurate emotional waveform construction",
        }),
      ];
      for (const s of scenes) {
        const textures = Array.isArray(s.emotionalTextures) ? s.emotionalTextures : [];
        if (textures.length <= 3) continue;
        const id = quote(s.id ?? "unknown");
        out.push({
          severity: "minor",
          confidence: "low",
          description: `Scene ${id} has ${textures.length} competing emotional textures, which may indicate ambiguous emotional tone`,
          evidence: { type: "ambiguous_emotional_signal", sceneId: idOrNull(s), chapterId: s.chapterId ?? null, textureCount: textures.length, textures: textures.slice(0, 5) },
          proposedAdjustment: `Clarify the dominant emotional texture in scene ${id}`,
          impactSummary: "Reduces emotional ambiguity for clearer cadence mapping",
        });
      }
      for (const s of scenes) {
        const { emotionalIntensity: i, emotionalValence: v } = s;
        if (!hasNumber(i) || !hasNumber(v) || !(i > 0.8) || !(Math.abs(v) < 0.1)) continue;
        const id = quote(s.id ?? "unknown");
        out.push({
          severity: "info",
          confidence: "low",
          description: `Scene ${id} has high emotional intensity (${shortest(i)}) but near-neutral valence (${shortest(v)}), which may indicate contradictory signals`,
          evidence: { type: "signal_contradiction", sceneId: idOrNull(s), chapterId: s.chapterId ?? null, intensity: i, valence: v, texture: s.emotionalTexture ?? null },
          proposedAdjustment: `Review the emotional direction of scene ${id} to resolve intensity-valence mismatch`,
          impactSummary: "Resolves contradictory emotional signals for more coherent waveform",
        });
      }
      return out;
    },
  );
}

interface SeriesPoint {
  sceneId: string;
  chapterId: string | null;
  intensity: number;
}

export function executeEmotionalWaveformNormalization(input: unknown) {
  return runAnalysis(
    input,
    {
      domain: "emotional",
      analysisType: "waveform_normalization",
      invalidInput: "Waveform normalization received invalid input",
      missingMetadata: "Narrative Intelligence metadata is unavailable; waveform normalization will produce limited results",
      noScenes: "No scene data found in scope; skipping waveform normalization",
    },
    (scenes) => {
      const series: SeriesPoint[] = [];
      scenes.forEach((s, index) => {
        if (hasNumber(s.emotionalIntensity)) series.push({ sceneId: s.id ?? `scene-${index}`, chapterId: s.chapterId ?? null, intensity: s.emotionalIntensity });
      });
      const out: Finding[] = [];
      const at = (i: number) => series[i]!.intensity;
      if (series.length >= 3) {
        for (let i = 1; i < series.length - 1; i++) {
          const [p, c, n] = [at(i - 1), at(i), at(i + 1)];
          if (!(c > p + 0.3 && c > n + 0.3 && c > 0.7)) continue;
          let support = 0;
          for (const j of [i - 2, i - 1, i + 1, i + 2]) if (j >= 0 && j < series.length && at(j) > 0.6) support += 1;
          if (support > 0) continue;
          const id = quote(series[i]!.sceneId);
          out.push({
            severity: "info",
            confidence: "moderate",
            description: `Isolated emotional peak detected at scene ${id} (intensity: ${fixed2(c)}) with no surrounding emotional buildup`,
            evidence: { type: "isolated_peak", sceneId: series[i]!.sceneId, chapterId: series[i]!.chapterId, intensity: c, previousIntensity: p, nextIntensity: n, pattern: "peak" },
            proposedAdjustment: `Consider building emotional intensity gradually before scene ${id}`,
            impactSummary: "Smooths the emotional waveform by adding preparatory emotional beats",
          });
        }
      }
      if (series.length >= 4) {
        const report = (start: number, length: number) => {
          const run = series.slice(start, start + length);
          out.push({
            severity: "major",
            confidence: "high",
            description: `Emotional flatline detected across ${length} consecutive scenes (intensity ~${fixed2(run[0]!.intensity)})`,
            evidence: {
              type: "emotional_flatline",
              startSceneId: run[0]!.sceneId,
              endSceneId: run[length - 1]!.sceneId,
              sceneCount: length,
              averageIntensity: run[0]!.intensity,
              sceneIds: run.map((p) => p.sceneId),
              pattern: "plateau",
            },
            proposedAdjustment: `Introduce emotional variation across the ${length}-scene flatline region to restore cadence`,
            impactSummary: "Breaks emotional monotony and restores narrative rhythm",
          });
        };
        let start = 0;
        let length = 1;
        for (let i = 1; i < series.length; i++) {
          if (Math.abs(at(i) - at(i - 1)) < 0.05) length += 1;
          else {
            if (length >= 4) report(start, length);
            start = i;
            length = 1;
          }
        }
        if (length >= 4) report(start, length);

        let streak = 0;
        let streakStart = 0;
        const close = () => {
          if (streak >= 3) {
            const id = series[streakStart]!.sceneId;
            out.push({
              severity: "minor",
              confidence: "moderate",
              description: `Rapid emotional oscillation detected: ${streak} direction changes starting at scene ${quote(id)}`,
              evidence: { type: "emotional_oscillation", startSceneId: id, directionChanges: streak, pattern: "oscillation" },
              proposedAdjustment: "Smooth the emotional oscillation to create a more deliberate cadence pattern",
              impactSummary: "Reduces emotional whiplash and establishes a more controlled narrative rhythm",
            });
          }
          streak = 0;
        };
        for (let i = 1; i < series.length - 1; i++) {
          const [p, c, n] = [at(i - 1), at(i), at(i + 1)];
          const change = (c > p + 0.2 && n < c - 0.2) || (c < p - 0.2 && n > c + 0.2);
          if (change) {
            if (streak === 0) streakStart = i - 1;
            streak += 1;
          } else close();
        }
        close();
      }
      return out;
    },
  );
}

export function executeEmotionalArcModeling(input: unknown) {
  return runAnalysis(
    input,
    {
      domain: "arc",
      analysisType: "arc_modeling",
      invalidInput: "Emotional arc modeling received invalid input",
      missingMetadata: "Narrative Intelligence metadata is unavailable; arc modeling will produce limited results",
      noScenes: "No scene data found in scope; skipping arc modeling",
    },
    (scenes) => {
      const values = scenes.map((s) => s.emotionalIntensity).filter(hasNumber);
      if (values.length < 5) return [];
      const mean = (xs: number[]) => xs.reduce((a, b) => a + b, 0) / xs.length;
      const overall = mean(values);
      const final = values.slice(Math.floor(values.length * 0.67));
      const finalMean = mean(final);
      if (!(finalMean < 0.6 * overall && overall > 0.3)) return [];
      return [
        {
          severity: "major",
          confidence: "moderate",
          description: `Global emotional arc shows declining intensity in the final third (avg ${fixed2(finalMean)} vs overall ${fixed2(overall)})`,
          evidence: { type: "declining_global_arc", overallAvgIntensity: overall, finalThirdAvgIntensity: finalMean, totalScenes: values.length, finalThirdSceneCount: final.length },
          proposedAdjustment: "Strengthen emotional intensity in the final third to maintain reader engagement through the climax",
          impactSummary: "Ensures the emotional arc builds to a satisfying narrative conclusion",
        },
      ];
    },
  );
}
