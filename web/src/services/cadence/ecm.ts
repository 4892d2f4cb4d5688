// The emotional cadence map: intensity, valence and texture as waveforms at manuscript, chapter
// and scene level, kept in a module-wide store by id.
import { type RewriteError, engineError } from "../analysis/rewriteError";
import type { ResolvedAnalysisScope } from "./scopeManager";

export interface SignalScene {
  id?: string | null;
  chapterId?: string | null;
  title?: string | null;
  wordCount?: number | null;
  emotionalIntensity?: number | null;
  emotionalValence?: number | null;
  emotionalTexture?: string | null;
  emotionalTextures?: readonly string[] | null;
}

export interface SignalVector {
  intensity?: number | null;
  valence?: number | null;
  dominantTexture?: string | null;
  textures?: readonly string[];
}

export interface WaveformPoint {
  index: number;
  sceneId: string;
  intensity: number | null;
  valence: number | null;
  dominantTexture: string | null;
}

export interface ChapterPoint {
  sceneId: string | null;
  intensity: number | null;
  valence: number | null;
  dominantTexture: string | null;
}

export interface EmotionalCadenceMap {
  readonly ecmId: string;
  readonly generated: true;
  readonly scope: ResolvedAnalysisScope;
  readonly globalWaveform: readonly WaveformPoint[];
  readonly chapterWaveforms: Readonly<Record<string, readonly ChapterPoint[]>>;
  readonly sceneWaveforms: Readonly<Record<string, unknown>>;
  readonly emotionalTextures: readonly { texture: string; occurrences: number; ratio: number }[];
  readonly valenceMap: readonly { index: number; sceneId: string; valence: number | null }[];
  readonly intensityMap: readonly { index: number; sceneId: string; intensity: number | null }[];
  readonly pointCounts: { globalPoints: number; chapterCount: number; sceneCount: number; textureCount: number };
  readonly timing: { startTime: number; endTime: number; durationMs: number };
  readonly error: null;
}

const maps = new Map<string, EmotionalCadenceMap>();
let counter = 0;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function signalsOf(scene: SignalScene, vectors: Record<string, SignalVector>) {
  const v = (scene.id != null ? vectors[scene.id] : undefined) ?? {};
  const num = (own: number | null | undefined, key: "intensity" | "valence") =>
    own !== null && own !== undefined ? own : key in v && v[key] !== undefined ? (v[key] as number | null) : null;
  const dominant = scene.emotionalTexture ? scene.emotionalTexture : v.dominantTexture ? v.dominantTexture : null;
  const textures = Array.isArray(scene.emotionalTextures) ? scene.emotionalTextures : Array.isArray(v.textures) ? v.textures : dominant ? [dominant] : [];
  return { intensity: num(scene.emotionalIntensity, "intensity"), valence: num(scene.emotionalValence, "valence"), dominantTexture: dominant, textures };
}

export function generateEcm(options: unknown): EmotionalCadenceMap | { ecmId: null; generated: false; error: RewriteError } {
  if (!isRecord(options)) return { ecmId: null, generated: false, error: engineError("missing_input", "ECM generation options must be a non-null object", "invalid_options") };
  const scope = options.resolvedScope as ResolvedAnalysisScope | undefined;
  if (!isRecord(scope) || scope.resolved !== true) return { ecmId: null, generated: false, error: engineError("missing_input", "ECM generation requires a resolved scope", "missing_resolved_scope") };
  counter += 1;
  const ecmId = `m18-ecm-${counter}`;
  const startTime = Date.now();
  const meta = isRecord(options.narrativeMetadata) ? options.narrativeMetadata : {};
  const scenes = (Array.isArray(meta.scenes) ? meta.scenes : []).filter(isRecord) as SignalScene[];
  const vectors = (isRecord(options.signalVectors) ? options.signalVectors : {}) as Record<string, SignalVector>;
  const signals = scenes.map((s) => signalsOf(s, vectors));

  const sceneIds = new Set(scope.sceneIds ?? []);
  const chapterIds = new Set(scope.chapterIds ?? []);
  const inScope = scenes.map((s, i) => ({ s, sig: signals[i]! })).filter(({ s }) => sceneIds.size === 0 || (s.id != null && sceneIds.has(s.id)));

  const globalWaveform = inScope.map(({ s, sig }, index) => ({
    index,
    sceneId: s.id ?? `scene-${index}`,
    intensity: sig.intensity,
    valence: sig.valence,
    dominantTexture: sig.dominantTexture,
  }));
  const chapterWaveforms: Record<string, ChapterPoint[]> = {};
  scenes.forEach((s, i) => {
    if (!s.chapterId || (chapterIds.size > 0 && !chapterIds.has(s.chapterId))) return;
    const sig = signals[i]!;
    (chapterWaveforms[s.chapterId] ??= []).push({ sceneId: s.id ?? null, intensity: sig.intensity, valence: sig.valence, dominantTexture: sig.dominantTexture });
  });
  const sceneWaveforms: Record<string, unknown> = {};
  for (const { s, sig } of inScope) {
    sceneWaveforms[s.id ?? "scene-unknown"] = { sceneId: s.id ?? null, chapterId: s.chapterId ?? null, intensity: sig.intensity, valence: sig.valence, dominantTexture: sig.dominantTexture, textures: sig.textures };
  }
  const textureCounts = new Map<string, number>();
  for (const sig of signals) for (const t of sig.textures) textureCounts.set(t, (textureCounts.get(t) ?? 0) + 1);
  // A stable sort keeps equal counts in the order first met.
  const emotionalTextures = [...textureCounts.entries()]
    .sort((a, b) => b[1] - a[1])
    .map(([texture, occurrences]) => ({ texture, occurrences, ratio: scenes.length ? occurrences / scenes.length : 0 }));
  const valenceMap = scenes.map((s, index) => ({ index, sceneId: s.id ?? `scene-${index}`, valence: signals[index]!.valence }));
  const intensityMap = scenes.map((s, index) => ({ index, sceneId: s.id ?? `scene-${index}`, intensity: signals[index]!.intensity }));
  const endTime = Date.now();
  const map = Object.freeze({
    ecmId,
    generated: true as const,
    scope,
    globalWaveform,
    chapterWaveforms,
    sceneWaveforms,
    emotionalTextures,
    valenceMap,
    intensityMap,
    pointCounts: { globalPoints: globalWaveform.length, chapterCount: Object.keys(chapterWaveforms).length, sceneCount: Object.keys(sceneWaveforms).length, textureCount: emotionalTextures.length },
    timing: { startTime, endTime, durationMs: endTime - startTime },
    error: null,
  }) as unknown as EmotionalCadenceMap;
  maps.set(ecmId, map);
  return map;
}

export const getStoredEcm = (ecmId: string): EmotionalCadenceMap | null => maps.get(ecmId) ?? null;
export const getAllEcms = (): EmotionalCadenceMap[] => [...maps.values()];
export const resetEcmStore = (): void => maps.clear();
export const resetEcmIdCounter = (): void => {
  counter = 0;
};
