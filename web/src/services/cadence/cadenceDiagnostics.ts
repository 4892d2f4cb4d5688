// The two diagnostics analyses: cadence diagnostics and shaping recommendations.
import type { Finding } from "./advisoryEngine";
import { fixed2, hasNumber, quote, runAnalysis } from "./analysisOpening";
import type { SignalScene } from "./ecm";

export const CADENCE_DIAGNOSTICS_RULES = ["Findings describe the emotional signals as they are."] as const;
export const CADENCE_DIAGNOSTICS_FORBIDDEN = ["Never rewrite or generate prose."] as const;
export const SHAPING_RECOMMENDATION_RULES = ["Recommendations are advice the author may take or leave."] as const;
export const SHAPING_RECOMMENDATION_FORBIDDEN = ["Never change the manuscript."] as const;

const POSITIVE = new Set(["hopeful", "triumphant", "playful"]);
const NEGATIVE = new Set(["anxious", "melancholic", "somber"]);

export function executeCadenceDiagnostics(input: unknown) {
  return runAnalysis(
    input,
    {
      domain: "cadence",
      analysisType: "cadence_diagnostics",
      invalidInput: "Cadence diagnostics received invalid input",
      missingMetadata: "Narrative Intelligence metadata is unavailable; cadence diagnostics will produce limited results",
      noScenes: "No scene data found in scope; skipping cadence diagnostics",
    },
    (scenes) => {
      const out: Finding[] = [];
      for (const s of scenes) {
        const texture = s.emotionalTexture;
        const valence = s.emotionalValence;
        if (!texture || valence === null || valence === undefined) continue;
        const polarity = POSITIVE.has(texture) && valence < -0.5 ? ["positive", "negative"] : NEGATIVE.has(texture) && valence > 0.5 ? ["negative", "positive"] : null;
        if (!polarity) continue;
        const id = quote(s.id ?? "unknown");
        out.push({
          severity: "minor",
          confidence: "moderate",
          description: `Scene ${id} has ${polarity[0]} emotional texture (${quote(texture)}) but strongly ${polarity[1]} valence (${fixed2(valence)})`,
          evidence: { type: "emotional_contradiction", sceneId: s.id ?? null, chapterId: s.chapterId ?? null, texture, valence },
          proposedAdjustment: `Resolve the emotional contradiction in scene ${id} by aligning texture with valence`,
          impactSummary: "Eliminates confusing emotional signals for the reader",
        });
      }
      const textured = scenes.filter((s) => typeof s.emotionalTexture === "string" && s.emotionalTexture !== "");
      if (textured.length >= 8) {
        const report = (start: number, length: number) => {
          const texture = textured[start]!.emotionalTexture!;
          out.push({
            severity: "major",
            confidence: "high",
            description: `Emotional texture ${quote(texture)} sustained for ${length} consecutive scenes without variation`,
            evidence: { type: "overlong_emotional_state", startSceneId: textured[start]!.id ?? null, endSceneId: textured[start + length - 1]!.id ?? null, texture, sceneCount: length },
            proposedAdjustment: `Introduce emotional variation or contrast within the ${length}-scene ${quote(texture)} region`,
            impactSummary: "Prevents emotional fatigue by introducing needed variation",
          });
        };
        let current: string | null = null;
        let start = 0;
        let length = 0;
        textured.forEach((s, i) => {
          if (s.emotionalTexture === current) {
            length += 1;
            return;
          }
          if (length >= 8) report(start, length);
          current = s.emotionalTexture!;
          start = i;
          length = 1;
        });
        if (length >= 8) report(start, length);
      }
      return out;
    },
  );
}

export function executeShapingRecommendation(input: unknown) {
  return runAnalysis(
    input,
    {
      domain: "cadence",
      analysisType: "shaping_recommendation",
      invalidInput: "Shaping recommendation engine received invalid input",
      missingMetadata: "Narrative Intelligence metadata is unavailable; shaping recommendations will be limited",
      noScenes: "No scene data found in scope; skipping shaping recommendations",
    },
    (scenes) => [...flatScenes(scenes), ...chapterRebalancing(scenes), ...globalContrast(scenes)],
  );
}

function flatScenes(scenes: SignalScene[]): Finding[] {
  const positions = new Map<string | null, number>();
  const candidates: { scene: SignalScene; name: string }[] = [];
  for (const s of scenes) {
    const key = s.chapterId ?? null;
    const position = positions.get(key) ?? 0;
    positions.set(key, position + 1);
    if (s.emotionalIntensity === null || s.emotionalIntensity === undefined) continue;
    const words = typeof s.wordCount === "number" ? s.wordCount : 0;
    const valenceFlat = s.emotionalValence === 0 || s.emotionalValence === null || s.emotionalValence === undefined;
    if (s.emotionalIntensity !== 0 || !valenceFlat || words < 200) continue;
    const title = typeof s.title === "string" ? s.title.trim() : "";
    candidates.push({ scene: s, name: title !== "" ? title : String(position + 1) });
  }
  if (candidates.length === 0) return [];
  const n = candidates.length;
  const preview = candidates.slice(0, 5).map((c) => quote(c.name)).join(", ");
  const more = n > 5 ? ` and ${n - 5} more` : "";
  return [
    {
      severity: "minor",
      confidence: "low",
      description: n === 1 ? "1 scene reads as emotionally flat — no detectable emotional language" : `${n} scenes read as emotionally flat — no detectable emotional language`,
      evidence: candidates.map(({ scene }) => ({ type: "scene_emotionally_flat", sceneId: scene.id ?? null, chapterId: scene.chapterId ?? null, scope: "scene" })),
      proposedAdjustment: `Consider whether ${preview}${more} should land with more emotional weight. Adding character reactions, interior thought, sensory detail, or dialogue cues can give neutral passages a clearer emotional shape.`,
      impactSummary: "Gives neutral passages a stronger contribution to the emotional waveform",
    },
  ];
}

function chapterRebalancing(scenes: SignalScene[]): Finding[] {
  const chapters = new Map<string, SignalScene[]>();
  for (const s of scenes) if (s.chapterId) (chapters.get(s.chapterId) ?? chapters.set(s.chapterId, []).get(s.chapterId)!).push(s);
  const out: Finding[] = [];
  for (const [chapterId, list] of chapters) {
    const intensities = list.map((s) => s.emotionalIntensity).filter(hasNumber);
    if (list.length < 2 || intensities.length < 2) continue;
    const id = quote(chapterId);
    const textures = list.map((s) => s.emotionalTexture).filter((t): t is string => typeof t === "string" && t !== "");
    if (textures.length > 0 && textures.every((t) => t === textures[0]) && list.length >= 3) {
      out.push({
        severity: "minor",
        confidence: "moderate",
        description: `Chapter ${id} has uniform emotional texture (${quote(textures[0])}) across all ${textures.length} scenes`,
        evidence: { type: "chapter_monotone", chapterId, texture: textures[0], sceneCount: list.length, scope: "chapter" },
        proposedAdjustment: `Introduce emotional contrast within chapter ${id} to create internal cadence`,
        impactSummary: "Creates emotional dynamics within the chapter for better pacing",
      });
    }
    const max = Math.max(...intensities);
    const min = Math.min(...intensities);
    const range = max - min;
    if (range < 0.15 && intensities.length >= 3) {
      out.push({
        severity: "info",
        confidence: "low",
        description: `Chapter ${id} has minimal emotional range (${fixed2(range)}) across ${intensities.length} scenes`,
        evidence: { type: "chapter_flat_range", chapterId, range, maxIntensity: max, minIntensity: min, sceneCount: intensities.length, scope: "chapter" },
        proposedAdjustment: `Consider introducing at least one emotional peak or valley within chapter ${id}`,
        impactSummary: "Adds emotional texture and cadence to the chapter",
      });
    }
  }
  return out;
}

function globalContrast(scenes: SignalScene[]): Finding[] {
  const values = scenes.map((s) => s.emotionalIntensity).filter(hasNumber);
  if (values.length < 6) return [];
  const t = Math.floor(values.length / 3);
  const avg = (xs: number[]) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : 0);
  const thirds = [avg(values.slice(0, t)), avg(values.slice(t, 2 * t)), avg(values.slice(2 * t))];
  const range = Math.max(...thirds) - Math.min(...thirds);
  if (!(range < 0.1 && values.length >= 9)) return [];
  return [
    {
      severity: "major",
      confidence: "moderate",
      description: `Global emotional arc shows minimal variation between narrative thirds (range: ${fixed2(range)})`,
      evidence: { type: "flat_global_arc", firstThirdAvg: thirds[0], middleThirdAvg: thirds[1], lastThirdAvg: thirds[2], totalScenes: values.length, scope: "global" },
      proposedAdjustment: "Differentiate emotional intensity across the three narrative thirds to create a stronger global emotional arc",
      impactSummary: "Establishes a clear emotional trajectory across the full manuscript",
    },
  ];
}
