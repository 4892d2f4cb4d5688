// Validation of the character analysis reply: only the summary is strict, malformed items drop out.
import { type Validated, extractReply, hostedAsIs, isObject, q } from "./extractReply";

export const OBSERVATION_CATEGORIES = [
  "physical_traits",
  "voice_and_mannerisms",
  "emotional_tendencies",
  "behavioral_patterns",
  "social_presence",
  "relationship_cues",
  "contradictions",
] as const;

export interface Observation {
  trait?: string;
  related_character?: string;
  description?: string;
  evidence: string;
  confidence: "high" | "medium" | "low";
}

export type Observations = Record<(typeof OBSERVATION_CATEGORIES)[number], Observation[]>;

export interface AliasEvidence {
  alias: string;
  occurrences: number;
  context: string;
}

export interface M4Result {
  ai_summary: string;
  observations: Observations;
  alias_evidence: AliasEvidence[];
}

const CONFIDENCE = new Set(["high", "medium", "low"]);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const s = (v: unknown): v is string => typeof v === "string";

function keep(category: (typeof OBSERVATION_CATEGORIES)[number], items: unknown): Observation[] {
  const out: Observation[] = [];
  for (const item of list(items)) {
    if (!isObject(item) || !s(item.evidence) || !s(item.confidence) || !CONFIDENCE.has(item.confidence)) continue;
    const confidence = item.confidence as Observation["confidence"];
    if (category === "contradictions") {
      if (s(item.description)) out.push({ description: item.description, evidence: item.evidence, confidence });
    } else if (category === "relationship_cues") {
      if (s(item.trait) && s(item.related_character)) out.push({ trait: item.trait, related_character: item.related_character, evidence: item.evidence, confidence });
    } else if (s(item.trait)) {
      out.push({ trait: item.trait, evidence: item.evidence, confidence });
    }
  }
  return out;
}

export function checkM4Value(value: unknown): Validated<M4Result> {
  if (!isObject(value)) return { ok: false, error: "Response is not a JSON object." };
  if (!s(value.ai_summary) || value.ai_summary.trim() === "") return { ok: false, error: `${q("ai_summary")} must be a non-empty string.` };
  const obs = value.observations;
  if (obs !== undefined && obs !== null && !isObject(obs)) return { ok: false, error: `${q("observations")} must be a JSON object when present.` };
  const source = isObject(obs) ? obs : {};
  const observations = Object.fromEntries(OBSERVATION_CATEGORIES.map((c) => [c, keep(c, source[c])])) as Observations;
  const alias_evidence = list(value.alias_evidence)
    .filter((a): a is Record<string, unknown> => isObject(a) && s(a.alias) && a.alias.trim() !== "" && typeof a.occurrences === "number" && Number.isFinite(a.occurrences) && s(a.context))
    .map((a) => ({ alias: a.alias as string, occurrences: a.occurrences as number, context: a.context as string }));
  return { ok: true, data: { ai_summary: value.ai_summary, observations, alias_evidence } };
}

/** The service's result as it comes; only observations that are not a record are refused. */
export const checkHostedM4 = (value: unknown): Validated<M4Result> =>
  hostedAsIs(value, (v) => (v.observations == null || isObject(v.observations) ? null : `${q("observations")} must be a JSON object when present.`));

export function validateM4Response(rawText: unknown): Validated<M4Result> {
  const extracted = extractReply(rawText, "M4Validator", "M4");
  return extracted.ok ? checkM4Value(extracted.value) : extracted;
}
