// Validation of the scene analysis reply.
import { type ContinuityFact, type Validated, extractReply, factsError, firstMissing, isIntegerIn, isObject, isStringArray, isStringOrNull, normalizeFacts, q } from "./extractReply";

export interface M2Result {
  synopsis: string;
  characters_present: string[];
  pov_character: string | null;
  scene_purpose: string[];
  tension_level: number;
  narrative_beats: string[];
  continuity_facts: ContinuityFact[];
  inferred_location: string | null;
  inferred_date: string | null;
  inferred_timeline_position: string | null;
}

export const M2_FIELDS = [
  "synopsis",
  "characters_present",
  "pov_character",
  "scene_purpose",
  "tension_level",
  "narrative_beats",
  "continuity_facts",
  "inferred_location",
  "inferred_date",
  "inferred_timeline_position",
] as const;

/** Tests of a parsed reply in their fixed order; also used for hosted answers. */
export function checkM2Value(value: unknown): Validated<M2Result> {
  if (!isObject(value)) return { ok: false, error: "Response is not a JSON object." };
  const missing = firstMissing(value, M2_FIELDS);
  if (missing) return { ok: false, error: missing };
  const v = value;
  if (typeof v.synopsis !== "string") return { ok: false, error: `${q("synopsis")} must be a string.` };
  if (!isStringArray(v.characters_present)) return { ok: false, error: `${q("characters_present")} must be an array of strings.` };
  if (!isStringOrNull(v.pov_character)) return { ok: false, error: `${q("pov_character")} must be a string or null.` };
  if (!isStringArray(v.scene_purpose)) return { ok: false, error: `${q("scene_purpose")} must be an array of strings.` };
  if (!isIntegerIn(v.tension_level, 1, 10)) return { ok: false, error: `${q("tension_level")} must be an integer between 1 and 10.` };
  if (!isStringArray(v.narrative_beats)) return { ok: false, error: `${q("narrative_beats")} must be an array of strings.` };
  const facts = factsError(v.continuity_facts);
  if (facts) return { ok: false, error: facts };
  for (const f of ["inferred_location", "inferred_date", "inferred_timeline_position"] as const) {
    if (!isStringOrNull(v[f])) return { ok: false, error: `${q(f)} must be a string or null.` };
  }
  return {
    ok: true,
    data: {
      synopsis: v.synopsis,
      characters_present: v.characters_present,
      pov_character: v.pov_character,
      scene_purpose: v.scene_purpose,
      tension_level: v.tension_level as number,
      narrative_beats: v.narrative_beats,
      continuity_facts: normalizeFacts(v.continuity_facts as unknown[]),
      inferred_location: v.inferred_location as string | null,
      inferred_date: v.inferred_date as string | null,
      inferred_timeline_position: v.inferred_timeline_position as string | null,
    },
  };
}

export function validateM2Response(rawText: unknown): Validated<M2Result> {
  const extracted = extractReply(rawText, "M2Validator", "M2");
  return extracted.ok ? checkM2Value(extracted.value) : extracted;
}
