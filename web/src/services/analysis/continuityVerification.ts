// Cross-chapter continuity verification over the facts the scene and chapter analyses extracted.
import { buildContinuityVerificationUserPrompt, getContinuityVerificationSystemPrompt } from "../ai/prompts/continuityVerification";
import { CONTINUITY_VERIFICATION_SCHEMA } from "../ai/schemas/analysisSchemas";
import { checkHostedContinuity, validateContinuityVerificationResponse } from "../ai/validators/continuityVerification";
import { requestAnalysis } from "./analysisRequest";
import { type AnalysisPorts, nowIso } from "./ports";
import type { ContinuityConflict } from "./records";

export async function runContinuityVerification(ports: AnalysisPorts, options: { signal?: AbortSignal } = {}): Promise<{ ok: true } | { ok: false; error: string }> {
  const chapters = ports.chapters();
  const scenes = ports.scenes();
  const analysed = chapters.filter((c) => c.lastAnalyzedAt);
  if (analysed.length === 0) return { ok: false, error: "No analyzed chapters available." };
  const factCount = analysed.reduce((n, c) => n + (c.continuityFacts?.length ?? 0), 0) + scenes.reduce((n, s) => n + (s.continuityFacts?.length ?? 0), 0);
  const store = (data: { conflicts: ContinuityConflict[] }) =>
    ports.setProjectContinuityVerification({ verifiedAt: nowIso(), conflicts: data.conflicts, factCount, chapterCount: analysed.length });
  if (factCount === 0) {
    store({ conflicts: [] });
    return { ok: true };
  }
  const reply = await requestAnalysis({
    kind: "continuity_verification",
    payload: () => ({ chapters: analysed, scenes }),
    systemPrompt: getContinuityVerificationSystemPrompt,
    userPrompt: () => buildContinuityVerificationUserPrompt(chapters, scenes),
    options: { maxTokens: 8192, schema: CONTINUITY_VERIFICATION_SCHEMA },
    signal: options.signal,
    validateText: validateContinuityVerificationResponse,
    checkHosted: checkHostedContinuity,
    usageLabel: "continuity_verification",
    requestFailed: "AI request failed.",
  });
  if (!reply.ok) return { ok: false, error: reply.error || "Invalid response from AI." };
  store(reply.data);
  return { ok: true };
}
