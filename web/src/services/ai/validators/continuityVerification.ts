// Validation of the continuity verification reply: one malformed conflict rejects the whole reply.
import type { ContinuityConflict } from "../../analysis/records";
import { CONFIDENCE_VALUES, VALID_CATEGORIES } from "../schemas/analysisSchemas";
import { type Validated, extractReply, hostedAsIs, isObject, q } from "./extractReply";

export function checkContinuityValue(value: unknown): Validated<{ conflicts: ContinuityConflict[] }> {
  if (!isObject(value)) return { ok: false, error: "Response is not a JSON object." };
  if (!Array.isArray(value.conflicts)) return { ok: false, error: `${q("conflicts")} must be an array.` };
  const conflicts: ContinuityConflict[] = [];
  for (const [i, c] of value.conflicts.entries()) {
    const at = `conflicts[${i}]`;
    if (!isObject(c)) return { ok: false, error: `${at} must be an object.` };
    if (typeof c.description !== "string" || c.description.trim() === "") return { ok: false, error: `${at}.description must be a non-empty string.` };
    if (typeof c.category !== "string") return { ok: false, error: `${at}.category must be a string.` };
    if (!Array.isArray(c.chapterIndices) || c.chapterIndices.length < 2) return { ok: false, error: `${at}.chapterIndices must be an array with at least 2 entries.` };
    if (!c.chapterIndices.every((n) => typeof n === "number" && Number.isInteger(n) && n >= 1)) return { ok: false, error: `${at}.chapterIndices must contain positive integers.` };
    if (!Array.isArray(c.evidence) || c.evidence.length === 0) return { ok: false, error: `${at}.evidence must be a non-empty array of strings.` };
    if (typeof c.confidence !== "string") return { ok: false, error: `${at}.confidence must be a string.` };
    conflicts.push({
      description: c.description.trim(),
      category: (VALID_CATEGORIES as readonly string[]).includes(c.category) ? (c.category as ContinuityConflict["category"]) : "plot",
      chapterIndices: (c.chapterIndices as number[]).map((n) => Math.max(1, Math.round(n))),
      evidence: c.evidence.map((e) => String(e)),
      confidence: (CONFIDENCE_VALUES as readonly string[]).includes(c.confidence) ? (c.confidence as ContinuityConflict["confidence"]) : "low",
    });
  }
  return { ok: true, data: { conflicts } };
}

/** The service's conflicts as they come; only a `conflicts` that is not a list is refused. */
export const checkHostedContinuity = (value: unknown): Validated<{ conflicts: ContinuityConflict[] }> =>
  hostedAsIs(value, (v) => (Array.isArray(v.conflicts) ? null : `${q("conflicts")} must be an array.`));

export function validateContinuityVerificationResponse(rawText: unknown): Validated<{ conflicts: ContinuityConflict[] }> {
  const extracted = extractReply(rawText, "ContinuityVerificationValidator", "continuity");
  return extracted.ok ? checkContinuityValue(extracted.value) : extracted;
}
