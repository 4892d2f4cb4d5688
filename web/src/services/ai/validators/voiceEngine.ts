// Validation of the voice engine reply.
import { type Validated, extractReply, firstMissing, isObject, isStringArray, isStringOrNull, q } from "./extractReply";

export interface VoiceEngineResult {
  narrative_voice: string | null;
  tone_classification: string[];
  style_consistency_flags: string[];
  stylistic_anomalies: string[];
  chapter_style_summary: string | null;
}

const FIELDS = ["narrative_voice", "tone_classification", "style_consistency_flags", "stylistic_anomalies", "chapter_style_summary"] as const;

export function checkVoiceEngineValue(value: unknown): Validated<VoiceEngineResult> {
  if (!isObject(value)) return { ok: false, error: "Response is not a JSON object." };
  const missing = firstMissing(value, FIELDS);
  if (missing) return { ok: false, error: missing };
  if (!isStringOrNull(value.narrative_voice)) return { ok: false, error: `${q("narrative_voice")} must be a string or null.` };
  for (const key of ["tone_classification", "style_consistency_flags", "stylistic_anomalies"] as const) {
    if (!isStringArray(value[key])) return { ok: false, error: `${q(key)} must be an array of strings.` };
  }
  if (!isStringOrNull(value.chapter_style_summary)) return { ok: false, error: `${q("chapter_style_summary")} must be a string or null.` };
  return { ok: true, data: Object.fromEntries(FIELDS.map((k) => [k, value[k]])) as unknown as VoiceEngineResult };
}

export function validateVoiceEngineResponse(rawText: unknown): Validated<VoiceEngineResult> {
  const extracted = extractReply(rawText, "VoiceEngineValidator", "voice_engine");
  return extracted.ok ? checkVoiceEngineValue(extracted.value) : extracted;
}
