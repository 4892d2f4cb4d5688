// The shared opening of every reply validator: cut the JSON out of the model's text; when none is
// found, tell the console, the analysis log and the product-usage events, and fail.
import { EVENTS, trackEvent } from "../../../analytics/events";
import { logAnalysisEvent } from "../../analysis/analysisLog";
import { getAIModel, getAIProvider } from "../../aiSettings";
import { extractJSONWithDiagnostics } from "../extractJSON";

export type Validated<T> = { ok: true; data: T } | { ok: false; error: string };

export const EXTRACT_FAILED = "Failed to extract JSON from response.";

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
export const isStringArray = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === "string");
export const isStringOrNull = (v: unknown): v is string | null => v === null || typeof v === "string";
export const q = (name: string) => `"${name}"`;

/**
 * A hosted reply, validated by the service, taken as it comes: refused only when it is not an
 * object (`notObject`) or `shape` names a field its view could not show.
 */
export function hostedAsIs<T>(value: unknown, shape: (v: Record<string, unknown>) => string | null = () => null, notObject = "Response is not a JSON object."): Validated<T> {
  if (!isObject(value)) return { ok: false, error: notObject };
  const error = shape(value);
  return error === null ? { ok: true, data: value as T } : { ok: false, error };
}

/** The parsed reply, or the failure after logging it under `source` with the event's `validator`. */
export function extractReply(raw: unknown, source: string, validator: string): { ok: true; value: unknown } | { ok: false; error: string } {
  const { result, diagnostics } = extractJSONWithDiagnostics(raw);
  if (result !== null) return { ok: true, value: result };
  const text = typeof raw === "string" ? raw : "";
  const tail = text.slice(-300);
  console.warn(`[${source}] No JSON in a reply of ${text.length} characters; it ends with:`, tail);
  void logAnalysisEvent("error", source, "Failed to extract JSON from response", { responseLength: text.length, responseTail: tail });
  trackEvent(EVENTS.ANALYSIS_ERROR, { validator, ...diagnostics, model: getAIModel(), provider: getAIProvider(), app_version: "0.1.0" });
  return { ok: false, error: EXTRACT_FAILED };
}

/** Continuity fact as stored: a bare string becomes a "plot" fact with no evidence. */
export interface ContinuityFact {
  detail: string;
  category: string;
  evidence: string;
}

export function normalizeFacts(facts: readonly unknown[]): ContinuityFact[] {
  return facts.map((fact) => {
    if (typeof fact === "string") return { detail: fact, category: "plot", evidence: "" };
    const f = fact as Record<string, unknown>;
    const category = typeof f.category === "string" && f.category !== "" ? f.category : "plot";
    return { detail: typeof f.detail === "string" ? f.detail : "", category, evidence: typeof f.evidence === "string" ? f.evidence : "" };
  });
}

/** The shared fact tests of the scene and chapter replies; null when they pass. */
export function factsError(facts: unknown): string | null {
  if (!Array.isArray(facts)) return `${q("continuity_facts")} must be an array.`;
  for (const f of facts) if (typeof f !== "string" && !isObject(f)) return `${q("continuity_facts")} elements must be objects or strings.`;
  for (const f of facts) if (isObject(f) && typeof f.detail !== "string") return `${q("continuity_facts[].detail")} must be a string.`;
  return null;
}

export const firstMissing = (value: Record<string, unknown>, fields: readonly string[]): string | null => {
  const missing = fields.find((f) => !(f in value));
  return missing === undefined ? null : `Missing required field: ${q(missing)}.`;
};

export const isIntegerIn = (v: unknown, lo: number, hi: number): boolean => typeof v === "number" && Number.isInteger(v) && v >= lo && v <= hi;
