// The chapter analysis: the chapter's scenes as one text, one request, and the write of its result
// with the style fields reconciled and the character keys resolved to known characters.
import { buildM3UserPrompt, getM3SystemPrompt } from "../ai/prompts/chapterAnalysis";
import { M3_CHAPTER_ANALYSIS_SCHEMA } from "../ai/schemas/analysisSchemas";
import { type CharacterTrackingEntry, type M3Result, checkM3Value, validateM3Response } from "../ai/validators/chapterAnalysis";
import type { ChapterRecord } from "../project/manuscript";
import { logAnalysisEvent } from "./analysisLog";
import { requestAnalysis } from "./analysisRequest";
import { scenePlainText } from "./freshness";
import { type AnalysisCharacter, type AnalysisPorts, nowIso, projectMetadata, scenesOfChapter } from "./ports";
import { UNIFIED_CONSISTENCY_FLAG, isStyleInconsistency } from "./styleVocabulary";

export const SCENE_SEPARATOR = "\n\n---\n\n";

/** The non-blank scene texts of a chapter, joined by the scene-break marker. */
export const chapterText = (ports: AnalysisPorts, chapterId: string): string =>
  scenesOfChapter(ports, chapterId)
    .map((s) => scenePlainText(s))
    .filter((t) => t.trim() !== "")
    .join(SCENE_SEPARATOR);

export type ChapterFailure = string | { code?: string; message: string };

export async function runM3ChapterIntelligence(chapterId: string, ports: AnalysisPorts, options: { signal?: AbortSignal } = {}): Promise<{ ok: true } | { ok: false; error: ChapterFailure }> {
  const chapter = ports.chapters().find((c) => c.id === chapterId);
  if (!chapter) return { ok: false, error: "Chapter not found." };
  const text = chapterText(ports, chapterId);
  if (text.trim().length < 50) return { ok: false, error: "Chapter has too little content to analyze." };
  const meta = { title: chapter.title, synopsis: chapter.synopsis, sceneCount: scenesOfChapter(ports, chapterId).length };
  const project = projectMetadata(ports);
  let rawReply: unknown;
  const reply = await requestAnalysis({
    kind: "m3_chapter",
    payload: () => ({ chapterText: text, chapterMetadata: meta, projectMetadata: project }),
    systemPrompt: getM3SystemPrompt,
    userPrompt: () => buildM3UserPrompt(text, meta, project),
    options: { maxTokens: 8192, schema: M3_CHAPTER_ANALYSIS_SCHEMA },
    signal: options.signal,
    validateText: (raw) => {
      rawReply = raw;
      return validateM3Response(raw);
    },
    checkHosted: checkM3Value,
    usageLabel: "m3_chapter",
    requestFailed: "AI request failed.",
  });
  if (!reply.ok) {
    if (reply.refused && rawReply !== undefined) {
      const tail = typeof rawReply === "string" ? rawReply.slice(-200) : "(non-string)";
      console.warn(`[ChapterAnalysisPass] "${chapter.title}" (${text.length} chars, ${meta.sceneCount} scenes): ${reply.error}`, tail);
      void logAnalysisEvent("error", "ChapterAnalysisPass", "M3 validation failed", {
        chapterId,
        chapterTitle: chapter.title,
        inputChars: text.length,
        sceneCount: meta.sceneCount,
        validationError: reply.error,
        responseTail: tail,
      });
    }
    return { ok: false, error: reply.code ? { code: reply.code, message: reply.error } : reply.error };
  }
  writeM3Metadata(chapterId, reply.data, ports);
  return { ok: true };
}

/** The style fields as written: never a consistent chapter with inconsistency findings. */
export function reconcileChapterStyle(consistency: boolean | null | undefined, anomalies: readonly unknown[]): { styleConsistency: boolean | null; anomalies: string[] } {
  const kept = anomalies.filter((a): a is string => typeof a === "string" && a.trim() !== "");
  const c = consistency ?? null;
  if (kept.some(isStyleInconsistency) && c !== false) return { styleConsistency: false, anomalies: kept };
  if (c === false && kept.length === 0) return { styleConsistency: false, anomalies: [UNIFIED_CONSISTENCY_FLAG] };
  return { styleConsistency: c, anomalies: kept };
}

const SPLIT = / & | and |[/|,]+/;
const isPlainObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function mergeEntries(first: unknown, later: unknown): unknown {
  if (!isPlainObject(first) || !isPlainObject(later)) return first;
  const out: Record<string, unknown> = { ...first };
  for (const [field, value] of Object.entries(later)) {
    const earlier = Object.hasOwn(out, field) ? out[field] : undefined;
    if (earlier === undefined || earlier === null) out[field] = value;
    else if (Array.isArray(earlier) && Array.isArray(value)) out[field] = [...new Set([...earlier, ...value])];
    else if (typeof earlier === "string" && typeof value === "string" && earlier !== value) out[field] = `${earlier}; ${value}`;
  }
  return out;
}

/** Character-tracking keys resolved to known characters; unknown parts become learned aliases. */
export function resolveCharacterTracking(
  tracking: Record<string, CharacterTrackingEntry>,
  characters: readonly AnalysisCharacter[],
  learnAlias: (name: string, alias: string) => boolean,
): Record<string, unknown> {
  const map = new Map<string, string>();
  for (const c of characters) if (c.name) map.set(c.name.trim().toLowerCase(), c.name);
  for (const c of characters) {
    if (!c.name) continue;
    for (const alias of [...(c.aliases ?? []), ...(c.aiAliases ?? [])]) {
      const k = alias.trim().toLowerCase();
      if (k && !map.has(k)) map.set(k, c.name);
    }
  }
  if (map.size === 0) return tracking;
  // A Map, so that keys such as "constructor" or "__proto__" stay plain entries.
  const out = new Map<string, unknown>();
  for (const [key, entry] of Object.entries(tracking)) {
    const parts = key
      .split(SPLIT)
      .map((p) => p.trim())
      .filter((p) => p !== "");
    let name = key;
    const found = new Set(parts.map((p) => map.get(p.toLowerCase())).filter((n): n is string => n !== undefined));
    if (found.size === 1) {
      name = [...found][0]!;
      for (const part of parts) {
        if (map.has(part.toLowerCase())) continue;
        if (learnAlias(name, part)) map.set(part.toLowerCase(), name);
      }
    }
    out.set(name, out.has(name) ? mergeEntries(out.get(name), entry) : entry);
  }
  return Object.fromEntries(out);
}

export function writeM3Metadata(chapterId: string, metadata: M3Result, ports: AnalysisPorts): void {
  const chapter = ports.chapters().find((c) => c.id === chapterId);
  if (!chapter) return;
  const now = nowIso();
  const previousAnalysis = chapter.lastAnalyzedAt
    ? {
        pacing: chapter.pacing,
        pacingClassification: chapter.pacingClassification,
        continuityFacts: chapter.continuityFacts,
        characterTracking: chapter.characterTracking,
        styleConsistency: chapter.styleConsistency,
        anomalies: chapter.anomalies,
        tensionPlot: chapter.tensionPlot,
        lastAnalyzedAt: chapter.lastAnalyzedAt,
      }
    : null;
  const style = reconcileChapterStyle(metadata.style_consistency, metadata.anomalies ?? []);
  const characterTracking = resolveCharacterTracking(metadata.character_tracking ?? {}, ports.characters(), (n, a) => ports.learnAliasForCharacter(n, a));
  const patch: Partial<ChapterRecord> = {
    arcSummary: metadata.arc_summary ?? null,
    tensionPlot: metadata.tension_curve ?? [],
    pacing: metadata.pacing ?? null,
    continuityFacts: metadata.continuity_facts ?? [],
    characterTracking,
    narrativeVoice: metadata.narrative_voice ?? null,
    tone: metadata.tone ?? [],
    pacingClassification: metadata.pacing_classification ?? null,
    styleConsistency: style.styleConsistency,
    anomalies: style.anomalies,
    chapterStyleSummary: metadata.chapter_style_summary ?? null,
    previousAnalysis,
    modifiedAt: now,
    lastAnalyzedAt: now,
  };
  // The author's own synopsis stays; the analysis fills an empty one.
  if (!chapter.synopsis && metadata.synopsis) patch.synopsis = metadata.synopsis;
  ports.updateChapter(chapterId, patch);
}
