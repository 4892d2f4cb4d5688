// Prompts and reply readers of the style profile and drift detection with the author's own key.
import { parseReplyJson, type ReplyResult } from "../rewrite/rewriteReplies";

const JSON_ONLY = "Respond with valid JSON only — no markdown fences, no explanation outside the JSON.";

export const getESPGenerateSystemPrompt = (): string =>
  [
    "You are a literary style analyst. Describe the author's style in the manuscript you are given as a JSON object with exactly these top-level keys:",
    '- "voice": { "narrativeDistance": "close | distant | varied", "formality": "formal | conversational | lyrical | sparse", "povTendency": "first | third_close | third_distant | omniscient", "distinctiveTraits": [short descriptions], "summary": one sentence }',
    '- "tone": { "dominant": primary tonal quality, "range": [tonal qualities], "summary" }',
    '- "diction": { "register": "elevated | standard | colloquial | mixed", "vocabularyDensity": "sparse | moderate | rich", "distinctivePatterns": [], "summary" }',
    '- "syntax": { "sentenceLength": "short | medium | long | varied", "complexity": "simple | compound | complex | varied", "distinctivePatterns": [], "summary" }',
    '- "figurativeLanguage": { "frequency": "rare | occasional | frequent", "preferredTypes": [such as metaphor, simile, personification], "distinctivePatterns": [], "summary" }',
    '- "structuralStyle": { "paragraphLength": "short | medium | long | varied", "sceneTransitions": "abrupt | gradual | varied", "dialogueIntegration": "sparse | balanced | heavy", "distinctivePatterns": [], "summary" }',
    "Describe only what the text shows; do not invent or prescribe.",
    JSON_ONLY,
  ].join("\n");

export function buildESPGenerateUserPrompt(manuscriptText: string, trigger: string): string {
  const intro = trigger === "refresh" ? "Refresh the style profile based on updated manuscript text." : "Generate a comprehensive style profile from the following manuscript sample.";
  return [intro, "", "--- MANUSCRIPT TEXT ---", manuscriptText, "--- END MANUSCRIPT TEXT ---"].join("\n");
}

export const getDriftDetectSystemPrompt = (): string =>
  [
    "You compare one scene against the author's editorial style profile and report stylistic drift.",
    'Return a JSON object: { "driftLevel": "minor | moderate | major", "summary": one sentence, "deviations": [ { "dimension": "voice | tone | diction | syntax | figurativeLanguage | structuralStyle", "description", "severity": "low | medium | high", "excerpt" } ] }.',
    'When the text matches the profile, return "minor" with an empty deviations list.',
    JSON_ONLY,
  ].join("\n");

export function buildDriftDetectUserPrompt(sceneText: string, profile: unknown): string {
  return ["--- STYLE PROFILE ---", JSON.stringify(profile, null, 2), "--- END STYLE PROFILE ---", "", "--- SCENE TEXT ---", sceneText, "--- END SCENE TEXT ---"].join("\n");
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function objectReply(raw: unknown, parseMessage: string, shapeMessage: string): ReplyResult<Record<string, unknown>> {
  const parsed = parseReplyJson(raw);
  if (!parsed.ok) return { ok: false, error: parseMessage };
  return isObject(parsed.value) ? { ok: true, data: parsed.value } : { ok: false, error: shapeMessage };
}

export const validateESPGenerateResponse = (raw: unknown) => objectReply(raw, "Failed to parse ESP response as JSON", "ESP response must be a JSON object");

export interface DriftReport {
  driftLevel: string;
  summary: string;
  deviations: unknown[];
}

export function validateDriftDetectResponse(raw: unknown): ReplyResult<DriftReport> {
  const reply = objectReply(raw, "Failed to parse drift response as JSON", "Drift response must be a JSON object");
  if (!reply.ok) return reply;
  const d = reply.data;
  const level = typeof d.driftLevel === "string" ? d.driftLevel : typeof d.drift_level === "string" ? d.drift_level : "minor";
  return { ok: true, data: { driftLevel: level, summary: typeof d.summary === "string" ? d.summary : "", deviations: Array.isArray(d.deviations) ? d.deviations : [] } };
}
