// The ways a chapter is analysed: the chapter with its voice, the single-chapter orchestration
// (stale scenes first) and the chapter pass with the project-level steps after it.
import type { SceneRecord } from "../project/manuscript";
import { type ChapterFailure, runM3ChapterIntelligence } from "./chapterAnalysis";
import { runContinuityVerification } from "./continuityVerification";
import { MIN_SCENE_CHARS, needsAnalysis, needsChapterAnalysis, scenePlainText } from "./freshness";
import { generateInsightsSummaries } from "./insightsSummary";
import { type AnalysisPorts, nowIso, scenesOfChapter } from "./ports";
import { requestSceneAnalysis, writeM2Metadata } from "./sceneAnalysis";
import { aggregateProjectVoiceMetadata, runVoiceEngineAnalysis } from "./voiceEngine";

export interface OrchestrationResult {
  scenesAnalyzed: number;
  scenesSkipped: number;
  sceneErrors: { sceneId: string; error: string }[];
  chapterAnalyzed: boolean;
  chapterError: string | null;
  chapterErrorCode: string | null;
  voiceError: string | null;
  allSkipped: boolean;
  cancelled: boolean;
}

/** Any failure as a code and a message, with the step's default code. */
export function normalizeAIError(error: unknown, defaultCode: string): { code: string; message: string } {
  if (typeof error === "object" && error !== null && "code" in error && "message" in error && error.code && error.message) {
    return { code: String(error.code), message: String(error.message) };
  }
  if (error instanceof Error) return { code: defaultCode, message: error.message };
  if (typeof error === "string") return { code: defaultCode, message: error };
  if (typeof error === "object" && error !== null && "message" in error && typeof error.message === "string") return { code: defaultCode, message: error.message };
  return { code: defaultCode, message: "Unknown error during chapter analysis." };
}

export type PipelineResult = { ok: true; voiceError: string | null } | { ok: false; error: string; code?: string };

export async function runChapterAnalysis(chapterId: string, ports: AnalysisPorts, options: { signal?: AbortSignal } = {}): Promise<PipelineResult> {
  try {
    const chapter = await runM3ChapterIntelligence(chapterId, ports, options);
    if (!chapter.ok) {
      const e = normalizeAIError(chapter.error as ChapterFailure, "m3_intelligence_error");
      console.error("[ChapterAnalysis]", e.code, e.message);
      return { ok: false, error: e.message, code: e.code };
    }
  } catch (error) {
    return { ok: false, error: normalizeAIError(error, "m3_intelligence_error").message };
  }
  let voiceError: string | null = null;
  try {
    const voice = await runVoiceEngineAnalysis(chapterId, ports, options);
    if (!voice.ok) voiceError = normalizeAIError(voice.code ? { code: voice.code, message: voice.error } : voice.error, "voice_engine_error").message;
  } catch (error) {
    voiceError = normalizeAIError(error, "voice_engine_error").message;
  }
  return { ok: true, voiceError };
}

/** The scene request in its single-chapter form, then the write. */
export async function analyzeSceneInline(scene: SceneRecord, ports: AnalysisPorts, options: { signal?: AbortSignal } = {}): Promise<{ ok: true } | { ok: false; error: string }> {
  const text = scenePlainText(scene);
  if (text.trim().length < MIN_SCENE_CHARS) return { ok: false, error: "Scene has too little content to analyze." };
  const at = nowIso();
  const reply = await requestSceneAnalysis(scene, text, ports, { withSchema: true, requestFailed: "AI request failed.", signal: options.signal });
  if (!reply.ok) return { ok: false, error: reply.error || (reply.refused ? "Invalid response from AI." : "AI request failed.") };
  if (options.signal?.aborted) return { ok: false, error: "Request was cancelled." };
  writeM2Metadata(scene.id, reply.data, ports, { text, at });
  return { ok: true };
}

export async function orchestrateChapterAnalysis(chapterId: string, ports: AnalysisPorts, options: { force?: boolean; signal?: AbortSignal } = {}): Promise<OrchestrationResult> {
  const result: OrchestrationResult = {
    scenesAnalyzed: 0,
    scenesSkipped: 0,
    sceneErrors: [],
    chapterAnalyzed: false,
    chapterError: null,
    chapterErrorCode: null,
    voiceError: null,
    allSkipped: false,
    cancelled: false,
  };
  const chapter = ports.chapters().find((c) => c.id === chapterId);
  const scenesAtStart = ports.scenes();
  if (!chapter) return { ...result, chapterError: "Chapter not found." };
  const own = scenesOfChapter(ports, chapterId);
  const chosen = options.force ? own : own.filter(needsAnalysis);
  result.scenesSkipped = own.length - chosen.length;
  // The signal is tested before each scene and before the chapter step only: a request in flight
  // runs to its end and is written.
  const signal = options.signal;
  for (const scene of chosen) {
    if (signal?.aborted) return { ...result, cancelled: true };
    try {
      const done = await analyzeSceneInline(scene, ports);
      if (done.ok) result.scenesAnalyzed += 1;
      else result.sceneErrors.push({ sceneId: scene.id, error: done.error });
    } catch (error) {
      result.sceneErrors.push({ sceneId: scene.id, error: (error instanceof Error && error.message) || "Unexpected error during scene analysis." });
    }
  }
  const due = options.force || result.scenesAnalyzed > 0 || needsChapterAnalysis(chapter, scenesAtStart);
  if (!due) return { ...result, allSkipped: chosen.length === 0 };
  if (signal?.aborted) return { ...result, cancelled: true };
  try {
    const pipeline = await runChapterAnalysis(chapterId, ports);
    if (pipeline.ok) {
      result.chapterAnalyzed = true;
      result.voiceError = pipeline.voiceError;
    } else {
      result.chapterError = pipeline.error || "Chapter analysis failed.";
      result.chapterErrorCode = pipeline.code ?? null;
    }
  } catch (error) {
    result.chapterError = (error instanceof Error && error.message) || "Unexpected error during chapter analysis.";
  }
  return result;
}

export interface PassResult {
  completed: number;
  skipped: number;
  errors: { chapterId: string; error: string; code?: string }[];
}

export async function runChapterAnalysisPass(
  ports: AnalysisPorts,
  options: {
    signal?: AbortSignal;
    onProgress?: (p: { chapterId: string; index: number; total: number }) => void;
    onError?: (e: { chapterId: string; error: string; code?: string }) => void;
  } = {},
): Promise<PassResult> {
  const chapters = ports.chapters();
  const scenes = ports.scenes();
  const pass: PassResult = { completed: 0, skipped: 0, errors: [] };
  for (const [index, chapter] of chapters.entries()) {
    if (options.signal?.aborted) break;
    if (!needsChapterAnalysis(chapter, scenes)) pass.skipped += 1;
    else {
      const r = await runChapterAnalysis(chapter.id, ports, { signal: options.signal });
      if (r.ok) pass.completed += 1;
      else {
        const entry = { chapterId: chapter.id, error: r.error, ...(r.code ? { code: r.code } : {}) };
        pass.errors.push(entry);
        options.onError?.(entry);
      }
    }
    options.onProgress?.({ chapterId: chapter.id, index, total: chapters.length });
  }
  if (pass.completed + pass.skipped >= 1) {
    const steps: [string, () => Promise<{ ok: boolean; error?: string }> | { ok: boolean; error?: string }][] = [
      ["Project voice aggregation", () => aggregateProjectVoiceMetadata(ports)],
      ["Continuity verification", () => runContinuityVerification(ports, { signal: options.signal })],
      ["Insights summaries", () => generateInsightsSummaries(ports, { signal: options.signal })],
    ];
    for (const [name, step] of steps) {
      try {
        const r = await step();
        if (!r.ok) console.error(`[ChapterAnalysisPass] ${name} failed:`, r.error);
      } catch (error) {
        console.error(`[ChapterAnalysisPass] ${name} failed:`, error);
      }
    }
  }
  return pass;
}
