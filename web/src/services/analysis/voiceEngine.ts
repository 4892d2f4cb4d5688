// The voice engine pass over one chapter, and the project voice summary built from all chapters
// without any AI call.
import { buildVoiceEnginePrompt, getVoiceEngineSystemPrompt } from "../ai/prompts/voiceEngine";
import { VOICE_ENGINE_SCHEMA } from "../ai/schemas/analysisSchemas";
import { type VoiceEngineResult, checkVoiceEngineValue, validateVoiceEngineResponse } from "../ai/validators/voiceEngine";
import type { ChapterRecord } from "../project/manuscript";
import { requestAnalysis } from "./analysisRequest";
import { chapterText } from "./chapterAnalysis";
import { type AnalysisPorts, nowIso, projectMetadata, scenesOfChapter } from "./ports";
import type { ChapterVoiceEntry, ProjectVoiceMetadata } from "./records";
import { UNIFIED_CONSISTENCY_FLAG, harmonize } from "./styleVocabulary";

const EMPTY_VOICE: VoiceEngineResult = { narrative_voice: null, tone_classification: [], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: null };

/** The service has validated its reply: keys it left out stay empty, but wrong types are still refused. */
const checkHostedVoiceReply = (data: unknown) =>
  checkVoiceEngineValue(typeof data === "object" && data !== null && !Array.isArray(data) ? { ...EMPTY_VOICE, ...data } : data);

export async function runVoiceEngineAnalysis(chapterId: string, ports: AnalysisPorts, options: { signal?: AbortSignal } = {}): Promise<{ ok: true } | { ok: false; error: string; code?: string }> {
  try {
    const chapter = ports.chapters().find((c) => c.id === chapterId);
    if (!chapter) return { ok: false, error: "Chapter not found." };
    const text = chapterText(ports, chapterId);
    if (text.trim().length < 50) return { ok: false, error: "Chapter has too little content for voice analysis." };
    const chapterScenes = scenesOfChapter(ports, chapterId).map((s) => ({ title: s.title, synopsis: s.synopsis }));
    const project = projectMetadata(ports);
    const reply = await requestAnalysis({
      kind: "voice_engine",
      payload: () => ({ chapterText: text, chapterScenes, projectMetadata: project }),
      systemPrompt: getVoiceEngineSystemPrompt,
      userPrompt: () => buildVoiceEnginePrompt(text, chapterScenes, project),
      options: { maxTokens: 8192, schema: VOICE_ENGINE_SCHEMA },
      signal: options.signal,
      validateText: validateVoiceEngineResponse,
      checkHosted: checkHostedVoiceReply,
      usageLabel: "voice_engine",
      hostedUsage: false,
      requestFailed: "Voice Engine AI request failed.",
    });
    if (!reply.ok) return { ok: false, error: reply.error || "Invalid Voice Engine response from AI.", ...(reply.code ? { code: reply.code } : {}) };
    writeVoiceEngineMetadata(chapterId, reply.data, ports);
    return { ok: true };
  } catch (error) {
    return { ok: false, error: (error instanceof Error && error.message) || "Unexpected error during Voice Engine analysis." };
  }
}

export function writeVoiceEngineMetadata(chapterId: string, data: VoiceEngineResult, ports: AnalysisPorts): void {
  const chapter = ports.chapters().find((c) => c.id === chapterId);
  if (!chapter) return;
  const now = nowIso();
  const styleConsistency = typeof chapter.styleConsistency === "boolean" ? chapter.styleConsistency : null;
  const merged = harmonize(data, { styleConsistency, anomalies: chapter.anomalies ?? [] });
  ports.updateChapter(chapterId, { ...merged, modifiedAt: now, lastAnalyzedAt: now });
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
// Multiplied first, so that an exact half (23 of 40) stays exact and rounds up.
const pct = (n: number, d: number) => Math.floor((n * 100) / d + 0.5);

/** Counts by lower-cased, trimmed text; most first, ties in order of first appearance. */
function ranked(values: readonly string[]): { text: string; count: number }[] {
  const counts = new Map<string, { text: string; count: number }>();
  for (const v of values) {
    const k = v.trim().toLowerCase();
    if (k === "") continue;
    const entry = counts.get(k);
    if (entry) entry.count += 1;
    else counts.set(k, { text: v, count: 1 });
  }
  return [...counts.values()].sort((a, b) => b.count - a.count);
}

export function buildProjectVoiceMetadata(chapters: readonly ChapterRecord[]): ProjectVoiceMetadata {
  const map: Record<string, ChapterVoiceEntry> = {};
  const titles: Record<string, string> = {};
  for (const c of chapters) {
    const tone = strings(c.tone);
    const has = (c.narrativeVoice !== null && c.narrativeVoice !== undefined) || (c.chapterStyleSummary !== null && c.chapterStyleSummary !== undefined) || tone.length > 0;
    if (!has) continue;
    titles[c.id] = c.title || "Untitled";
    map[c.id] = {
      narrative_voice: str(c.narrativeVoice),
      tone_classification: tone,
      style_consistency_flags: c.styleConsistency === false ? [UNIFIED_CONSISTENCY_FLAG] : [],
      stylistic_anomalies: strings(c.anomalies),
      chapter_style_summary: str(c.chapterStyleSummary),
    };
  }
  const entries = Object.entries(map);
  if (entries.length === 0) {
    return { project_narrative_voice_summary: "", project_tone_summary: "", project_style_consistency_summary: "", project_stylistic_anomalies: [], chapter_voice_map: {} };
  }
  const voices = entries.map(([, e]) => e.narrative_voice).filter((v) => v.trim() !== "");
  const byVoice = ranked(voices);
  const n = voices.length;
  const item = (v: { text: string; count: number }, of: number) => `${v.text} (${v.count}/${of} : ${pct(v.count, of)}%)`;
  let voiceSummary = "";
  if (byVoice.length === 1) voiceSummary = `Consistent ${byVoice[0]!.text} across all ${n} analyzed chapters.`;
  else if (byVoice.length > 1) voiceSummary = `Dominant voice: ${item(byVoice[0]!, n)}. Variations: ${byVoice.slice(1).map((v) => item(v, n)).join(", ")}.`;

  const tones = entries.flatMap(([, e]) => e.tone_classification);
  const m = entries.length;
  const toneSummary = tones.length === 0 ? "" : `Tone patterns: ${ranked(tones).slice(0, 5).map((t) => item(t, m)).join(", ")}.`;

  const inconsistent = entries.filter(([, e]) => e.style_consistency_flags.length > 0);
  const k = entries.length;
  const consistencySummary =
    inconsistent.length === 0
      ? `All ${k} analyzed chapters maintain consistent style.`
      : `${k - inconsistent.length}/${k} (${pct(k - inconsistent.length, k)}%) chapters maintain consistent style. Chapters with inconsistencies: ${inconsistent.map(([id]) => titles[id]).join("; ")}.`;

  const seen = new Set<string>();
  const anomalies: string[] = [];
  for (const [, e] of entries) {
    for (const a of e.stylistic_anomalies) {
      const key = a.trim().toLowerCase();
      if (key === "" || seen.has(key)) continue;
      seen.add(key);
      anomalies.push(a.trim());
    }
  }
  return {
    project_narrative_voice_summary: voiceSummary,
    project_tone_summary: toneSummary,
    project_style_consistency_summary: consistencySummary,
    project_stylistic_anomalies: anomalies,
    chapter_voice_map: map,
  };
}

const FIELDS = ["project_narrative_voice_summary", "project_tone_summary", "project_style_consistency_summary", "project_stylistic_anomalies", "chapter_voice_map"] as const;

export function aggregateProjectVoiceMetadata(ports: AnalysisPorts): { ok: true } | { ok: false; error: string } {
  const summary = buildProjectVoiceMetadata(ports.chapters());
  const record = summary as unknown as Record<string, unknown>;
  const missing = FIELDS.find((f) => record[f] === undefined || record[f] === null);
  const error = missing
    ? `Missing required field: "${missing}".`
    : !Array.isArray(summary.project_stylistic_anomalies) || typeof summary.chapter_voice_map !== "object" || Array.isArray(summary.chapter_voice_map)
      ? "Invalid project voice summary."
      : null;
  if (error) {
    console.error("[VoiceEngineProjectAggregator] Validation failed:", error);
    return { ok: false, error };
  }
  ports.setProjectVoiceMetadata(summary);
  return { ok: true };
}
