import { describe, expect, it } from "vitest";
import { executeAnalysis, registerAdvisory, resetAnalysisIdCounter, resetAnalysisRegistry } from "./advisoryEngine";
import { executeCadenceDiagnostics, executeShapingRecommendation } from "./cadenceDiagnostics";
import { dominantPattern } from "./cadencePattern";
import { runCadencePipeline } from "./cadenceRun";
import { generateEcm } from "./ecm";
import { executeEmotionalArcModeling, executeEmotionalSignalExtraction, executeEmotionalWaveformNormalization } from "./emotionalAnalyses";
import { resolveAnalysisScope } from "./scopeManager";
import { deriveEmotionalSignals, enrichSceneWithEmotionalSignals, tokenize } from "./signals";

const filler = (n: number) => Array.from({ length: n }, () => "table").join(" ");
const withIntensities = (values: number[]) => ({ narrativeMetadata: { scenes: values.map((v, i) => ({ id: `s${i + 1}`, emotionalIntensity: v })) } });
const descriptions = (outcome: { advisories: { description: string }[] }) => outcome.advisories.map((a) => a.description);

describe("emotional signals", () => {
  it.each([
    ["9 tokens", filler(9), { emotionalIntensity: null, emotionalValence: null, emotionalTexture: null, emotionalTextures: [] }],
    ["10 tokens, no lexicon word", filler(10), { emotionalIntensity: 0, emotionalValence: 0, emotionalTexture: "neutral", emotionalTextures: [] }],
    ["100 tokens, 2 hopeful words", `hope dream ${filler(98)}`, { emotionalIntensity: 0.4, emotionalValence: 0.7, emotionalTexture: "hopeful", emotionalTextures: ["hopeful"] }],
  ])("%s", (_, text, signals) => {
    const s = deriveEmotionalSignals(text);
    expect({ ...s, emotionalIntensity: s.emotionalIntensity === null ? null : Number(s.emotionalIntensity.toFixed(10)) }).toEqual(signals);
  });

  it("boosts intensity with intensifiers and breaks ties by lexicon order", () => {
    expect(deriveEmotionalSignals(`hope dream very very very very very ${filler(93)}`).emotionalIntensity).toBeCloseTo(0.48);
    const tie = deriveEmotionalSignals(`fear afraid hope dream ${filler(96)}`);
    expect(tie.emotionalTexture).toBe("hopeful");
    expect(tie.emotionalTextures).toEqual(["hopeful", "fearful"]);
    expect(tie.emotionalValence).toBeCloseTo(-0.05);
    expect(deriveEmotionalSignals(`hope hope hope hope hope hope fear ${filler(93)}`).emotionalTextures).toEqual(["hopeful"]);
  });

  it("tokenizes punctuation, apostrophes and accents as the lexicon expects", () => {
    expect(tokenize("Hope, don't café")).toEqual(["hope", "don't", "caf"]);
  });

  it("keeps signals a scene already carries", () => {
    const s = enrichSceneWithEmotionalSignals<Record<string, unknown>>({ content: `<p>sad ${filler(20)}</p>`, emotionalIntensity: 0.9 });
    expect(s.emotionalIntensity).toBe(0.9);
    expect(s.emotionalValence).toBe(-0.6);
  });
});

describe("emotional analyses", () => {
  it("reports a flatline of four scenes by the first scene's intensity", () => {
    expect(descriptions(executeEmotionalWaveformNormalization(withIntensities([0.5, 0.52, 0.54, 0.56, 0.9])))).toEqual(["Emotional flatline detected across 4 consecutive scenes (intensity ~0.50)"]);
    expect(descriptions(executeEmotionalWaveformNormalization(withIntensities([0.5, 0.52, 0.54, 0.9])))).toEqual([]);
  });

  it("finds isolated peaks and rapid oscillation", () => {
    expect(descriptions(executeEmotionalWaveformNormalization(withIntensities([0.2, 0.95, 0.2])))).toEqual(['Isolated emotional peak detected at scene "s2" (intensity: 0.95) with no surrounding emotional buildup']);
    expect(descriptions(executeEmotionalWaveformNormalization(withIntensities([0.65, 0.98, 0.2])))).toEqual([]);
    expect(descriptions(executeEmotionalWaveformNormalization(withIntensities([0.1, 0.5, 0.1, 0.5, 0.1, 0.5])))).toEqual(['Rapid emotional oscillation detected: 4 direction changes starting at scene "s1"']);
    expect(descriptions(executeEmotionalWaveformNormalization(withIntensities([0.1, 0.5, 0.1, 0.5])))).toEqual([]);
  });

  it("reports missing signals and a sagging final third", () => {
    const scenes = [{ id: "a", emotionalIntensity: 0.5, emotionalValence: 0.1 }, { id: "b", emotionalValence: 0.1 }, { id: "c" }, { id: "d" }, { id: "e", emotionalIntensity: 0.4, emotionalValence: 0 }];
    expect(descriptions(executeEmotionalSignalExtraction({ narrativeMetadata: { scenes } }))[0]).toBe("3 of 5 scenes lack emotional intensity signals (60%)");
    expect(executeEmotionalSignalExtraction({ narrativeMetadata: { scenes: scenes.slice(1, 3) } }).advisories).toEqual([]);
    expect(descriptions(executeEmotionalArcModeling(withIntensities([...Array(10).fill(0.8), ...Array(5).fill(0.1)])))).toEqual(["Global emotional arc shows declining intensity in the final third (avg 0.10 vs overall 0.57)"]);
  });

  it.each([
    ["an exact half of a percentage rounds up", Array.from({ length: 40 }, (_, i) => ({ id: `s${i}`, ...(i < 17 ? { emotionalIntensity: 0.5, emotionalValence: 0.5 } : {}) })), "23 of 40 scenes lack emotional intensity signals (58%)"],
    ["a tiny valence is written in full decimals", [{ id: "x", emotionalIntensity: 0.85, emotionalValence: 0.8 - 0.6 - 0.2 }], 'Scene "x" has high emotional intensity (0.85) but near-neutral valence (0.00000000000000005551115123125783), which may indicate contradictory signals'],
    ["a valence in shortest form", [{ id: "x", emotionalIntensity: 0.9, emotionalValence: 1 / 12 }], 'Scene "x" has high emotional intensity (0.9) but near-neutral valence (0.08333333333333333), which may indicate contradictory signals'],
  ])("signal extraction: %s", (_, scenes, description) => {
    expect(descriptions(executeEmotionalSignalExtraction({ narrativeMetadata: { scenes } }))[0]).toBe(description);
  });

  it("flags a bad input and an input without scenes", () => {
    expect(executeEmotionalArcModeling(null)).toMatchObject({ status: "halted", flags: [{ code: "invalid_input" }] });
    expect(executeEmotionalArcModeling({}).flags.map((f) => f.code)).toEqual(["missing_narrative_metadata", "no_scene_data"]);
  });
});

describe("cadence diagnostics and shaping", () => {
  const textured = (textures: string[]) => ({ narrativeMetadata: { scenes: textures.map((t, i) => ({ id: `s${i}`, emotionalTexture: t })) } });
  it("finds contradictions and overlong states", () => {
    const scenes = [{ id: "a", emotionalTexture: "hopeful", emotionalValence: -0.6 }, { id: "b", emotionalTexture: "fearful", emotionalValence: 0.7 }];
    expect(descriptions(executeCadenceDiagnostics({ narrativeMetadata: { scenes } }))).toEqual(['Scene "a" has positive emotional texture ("hopeful") but strongly negative valence (-0.60)']);
    expect(descriptions(executeCadenceDiagnostics(textured(Array(9).fill("neutral"))))).toEqual(['Emotional texture "neutral" sustained for 9 consecutive scenes without variation']);
    expect(executeCadenceDiagnostics(textured(Array(7).fill("somber"))).advisories).toEqual([]);
    expect(executeCadenceDiagnostics(textured([...Array(8).fill("a"), "b", ...Array(8).fill("a")])).advisories).toHaveLength(2);
  });

  it("names flat scenes by title or position and limits the preview to five", () => {
    const flat = (extra: Record<string, unknown>) => ({ chapterId: "c", emotionalIntensity: 0, emotionalValence: 0, wordCount: 250, ...extra });
    const one = executeShapingRecommendation({ narrativeMetadata: { scenes: [{ chapterId: "c" }, { chapterId: "c" }, flat({ id: "x" })] } });
    expect(one.advisories[0]!.description).toBe("1 scene reads as emotionally flat — no detectable emotional language");
    expect(one.advisories[0]!.proposedAdjustment).toMatch(/^Consider whether "3" should land/);
    expect(executeShapingRecommendation({ narrativeMetadata: { scenes: [flat({ wordCount: 150 })] } }).advisories).toEqual([]);
    const seven = executeShapingRecommendation({ narrativeMetadata: { scenes: Array.from({ length: 7 }, (_, i) => flat({ chapterId: `c${i}`, title: `S${i + 1}` })) } });
    expect(seven.advisories[0]!.proposedAdjustment).toMatch(/^Consider whether "S1", "S2", "S3", "S4", "S5" and 2 more should land/);
  });

  it("finds monotone chapters, flat chapter ranges and a flat global arc", () => {
    const chapter = (intensities: number[], texture = "somber") => ({ narrativeMetadata: { scenes: intensities.map((v, i) => ({ id: `s${i}`, chapterId: "c1", emotionalIntensity: v, emotionalTexture: texture })) } });
    expect(descriptions(executeShapingRecommendation(chapter([0.1, 0.5, 0.9])))).toEqual(['Chapter "c1" has uniform emotional texture ("somber") across all 3 scenes']);
    expect(descriptions(executeShapingRecommendation(chapter([0.4, 0.45, 0.5], "")))).toEqual(['Chapter "c1" has minimal emotional range (0.10) across 3 scenes']);
    expect(executeShapingRecommendation(chapter([0.4, 0.45], "")).advisories).toEqual([]);
    const global = (values: number[]) => ({ narrativeMetadata: { scenes: values.map((v, i) => ({ id: `s${i}`, emotionalIntensity: v })) } });
    expect(descriptions(executeShapingRecommendation(global(Array(9).fill(0.5))))).toEqual(["Global emotional arc shows minimal variation between narrative thirds (range: 0.00)"]);
    expect(executeShapingRecommendation(global(Array(8).fill(0.5))).advisories).toEqual([]);
    expect(executeShapingRecommendation(global([0.3, 0.3, 0.3, 0.3, 0.6, 0.6, 0.6, 0.6, 0.9, 0.9, 0.9, 0.9])).advisories).toEqual([]);
  });
});

describe("cadence pattern", () => {
  it.each([
    [[0.2, 0.4, 0.6, 0.8], "Rise"],
    [[0.8, 0.6, 0.4, 0.2], "Fall"],
    [[0.2, 0.8, 0.2], "Peak"],
    [[0.8, 0.2, 0.8], "Valley"],
    [[0.5, 0.5, 0.5, 0.5], "Plateau"],
    [[0.9, 0.1, 0.1, 0.9, 0.9, 0.1, 0.1, 0.9], "Oscillation"],
    [[0.5, 0.505], "Peak"],
  ])("%j reads %s", (values, label) => expect(dominantPattern(values.map((intensity) => ({ intensity })))?.label).toBe(label));

  it("needs two intensities", () => expect(dominantPattern([{ intensity: 0.4 }, { intensity: null }])).toBeNull());
});

describe("engine core", () => {
  it("skips unregistered analyses and numbers runs", () => {
    resetAnalysisRegistry();
    resetAnalysisIdCounter();
    const scope = resolveAnalysisScope({ scope: "full_manuscript", manuscriptData: {} });
    const run = executeAnalysis({ resolvedScope: scope, analyses: ["cadence_diagnostics"] });
    expect(run).toMatchObject({ analysisId: "m18-analysis-1", status: "completed", analysesSkipped: 1, analysisResults: [{ reason: "Analysis type not registered: cadence_diagnostics" }] });
    expect(executeAnalysis({ resolvedScope: scope, analyses: ["x"] }).analysisId).toBe("m18-analysis-2");
    expect(executeAnalysis({ analyses: ["x"] })).toMatchObject({ analysisId: null, status: "halted", error: { cause: "missing_resolved_scope" } });
  });

  it("resolves scopes", () => {
    expect(resolveAnalysisScope({ scope: "scene", scopeTarget: { sceneId: "zz" }, manuscriptData: {} })).toMatchObject({ resolved: true, sceneCount: 1, chapterCount: 0 });
    expect(resolveAnalysisScope({ scope: "custom_range", scopeTarget: { range: { sceneIds: "x" } } })).toMatchObject({ resolved: true, sceneIds: [] });
    expect(resolveAnalysisScope({ scope: "act", scopeTarget: {} })).toMatchObject({ resolved: false, error: { cause: "missing_act_id" } });
  });

  it("keeps severities as given and counts textures in first-met order", () => {
    expect(registerAdvisory({ description: "d", severity: "urgent" })).toMatchObject({ advisory: { severity: "urgent" } });
    const scope = resolveAnalysisScope({ scope: "full_manuscript", manuscriptData: {} });
    const scenes = [{ id: "a", emotionalTextures: ["hopeful"] }, { id: "b", chapterId: "c", emotionalTextures: ["anxious", "hopeful"] }, { id: "c", emotionalTextures: ["anxious"] }, { id: "d", emotionalTexture: "neutral", emotionalTextures: [] }];
    const map = generateEcm({ resolvedScope: scope, narrativeMetadata: { scenes } });
    expect(map.generated && map.emotionalTextures.map((t) => [t.texture, t.occurrences])).toEqual([["hopeful", 2], ["anxious", 2]]);
    expect(map.generated && Object.keys(map.chapterWaveforms)).toEqual(["c"]);
  });

  it("runs the whole pipeline in manuscript order with fresh ids", () => {
    const text = (w: string) => `<p>${w} ${filler(30)}</p>`;
    const chapters = [{ id: "c1" }, { id: "c2" }];
    const scenes = [
      { id: "b", chapterId: "c2", order: 0, content: text("hope hope") },
      { id: "a", chapterId: "c1", order: 0, content: text("fear") },
    ];
    const first = runCadencePipeline(chapters, scenes);
    const again = runCadencePipeline(chapters, scenes);
    expect(first.textures.map((t) => t.key)).toEqual(["fearful", "hopeful"]);
    expect(first.textures[0]).toMatchObject({ label: "Fearful", color: "#b91c1c", sceneCount: 1, intensity: 0.5 });
    expect(again.advisories.map((a) => a.advisoryId)).toEqual(first.advisories.map((a) => a.advisoryId));
    expect(runCadencePipeline([], [])).toEqual({ textures: [], cadencePattern: null, advisories: [] });
  });
});
