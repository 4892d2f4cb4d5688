// Validation of the chapter analysis reply.
import { PACING_CLASSIFICATIONS, PACING_VALUES } from "../schemas/analysisSchemas";
import { type ContinuityFact, type Validated, extractReply, factsError, firstMissing, isIntegerIn, isObject, isStringArray, isStringOrNull, normalizeFacts, q } from "./extractReply";

export interface CharacterTrackingEntry {
  role: string;
  arc_contribution: string;
  [field: string]: unknown;
}

export interface M3Result {
  synopsis: string | null;
  arc_summary: string | null;
  tension_curve: number[];
  pacing: string | null;
  continuity_facts: ContinuityFact[];
  character_tracking: Record<string, CharacterTrackingEntry>;
  narrative_voice: string | null;
  tone: string[];
  pacing_classification: string | null;
  style_consistency: boolean | null;
  anomalies: string[];
  chapter_style_summary: string | null;
}

export const M3_FIELDS = [
  "synopsis",
  "arc_summary",
  "tension_curve",
  "pacing",
  "continuity_facts",
  "character_tracking",
  "narrative_voice",
  "tone",
  "pacing_classification",
  "style_consistency",
  "anomalies",
  "chapter_style_summary",
] as const;

const fail = (error: string) => ({ ok: false as const, error });

export function checkM3Value(value: unknown): Validated<M3Result> {
  if (!isObject(value)) return fail("Response is not a JSON object.");
  const missing = firstMissing(value, M3_FIELDS);
  if (missing) return fail(missing);
  const v = value;
  if (!isStringOrNull(v.synopsis)) return fail(`${q("synopsis")} must be a string or null.`);
  if (!isStringOrNull(v.arc_summary)) return fail(`${q("arc_summary")} must be a string or null.`);
  if (!Array.isArray(v.tension_curve)) return fail(`${q("tension_curve")} must be an array of integers.`);
  if (!v.tension_curve.every((x) => isIntegerIn(x, 1, 10))) return fail(`${q("tension_curve")} must contain only integers between 1 and 10.`);
  if (!isStringOrNull(v.pacing)) return fail(`${q("pacing")} must be a string or null.`);
  if (typeof v.pacing === "string" && !(PACING_VALUES as readonly string[]).includes(v.pacing)) {
    return fail(`${q("pacing")} must be one of: ${PACING_VALUES.join(", ")}.`);
  }
  const facts = factsError(v.continuity_facts);
  if (facts) return fail(facts);
  const tracking = v.character_tracking;
  if (!isObject(tracking)) return fail(`${q("character_tracking")} must be an object.`);
  for (const [key, entry] of Object.entries(tracking)) {
    if (!isObject(entry)) return fail(`${q(`character_tracking.${key}`)} must be an object with ${q("role")} and ${q("arc_contribution")}.`);
    if (typeof entry.role !== "string") return fail(`${q(`character_tracking.${key}.role`)} must be a string.`);
    if (typeof entry.arc_contribution !== "string") return fail(`${q(`character_tracking.${key}.arc_contribution`)} must be a string.`);
  }
  if (!isStringOrNull(v.narrative_voice)) return fail(`${q("narrative_voice")} must be a string or null.`);
  if (!isStringArray(v.tone)) return fail(`${q("tone")} must be an array of strings.`);
  if (!isStringOrNull(v.pacing_classification)) return fail(`${q("pacing_classification")} must be a string or null.`);
  if (typeof v.pacing_classification === "string" && !(PACING_CLASSIFICATIONS as readonly string[]).includes(v.pacing_classification)) {
    return fail(`${q("pacing_classification")} must be one of: ${PACING_CLASSIFICATIONS.join(", ")}.`);
  }
  if (v.style_consistency !== null && typeof v.style_consistency !== "boolean") return fail(`${q("style_consistency")} must be a boolean or null.`);
  if (!isStringArray(v.anomalies)) return fail(`${q("anomalies")} must be an array of strings.`);
  if (!isStringOrNull(v.chapter_style_summary)) return fail(`${q("chapter_style_summary")} must be a string or null.`);
  return {
    ok: true,
    data: {
      synopsis: v.synopsis,
      arc_summary: v.arc_summary,
      tension_curve: v.tension_curve as number[],
      pacing: v.pacing,
      continuity_facts: normalizeFacts(v.continuity_facts as unknown[]),
      character_tracking: tracking as Record<string, CharacterTrackingEntry>,
      narrative_voice: v.narrative_voice,
      tone: v.tone,
      pacing_classification: v.pacing_classification,
      style_consistency: v.style_consistency as boolean | null,
      anomalies: v.anomalies,
      chapter_style_summary: v.chapter_style_summary,
    },
  };
}

export function validateM3Response(rawText: unknown): Validated<M3Result> {
  const extracted = extractReply(rawText, "M3Validator", "M3");
  return extracted.ok ? checkM3Value(extracted.value) : extracted;
}
