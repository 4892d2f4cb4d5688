// The insights summaries of the nine domains, and follow-up questions on one domain.
import { DOMAIN_KEYS, INSIGHTS_SUMMARY_SCHEMA } from "../ai/schemas/analysisSchemas";
import { buildFollowUpUserPrompt, buildInsightsSummaryUserPrompt, getFollowUpSystemPrompt, getInsightsSummarySystemPrompt } from "../ai/prompts/insightsSummary";
import { isObject } from "../ai/validators/extractReply";
import { checkHostedInsights, validateInsightsSummaryResponse } from "../ai/validators/insightsSummary";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../ai/router/AIRequestRouter";
import { errorText, requestAnalysis } from "./analysisRequest";
import { type AnalysisPorts, nowIso } from "./ports";
import type { FollowUp, GuidanceCard, InsightsSummaries } from "./records";

export { DOMAIN_KEYS };

export async function generateInsightsSummaries(ports: AnalysisPorts, options: { signal?: AbortSignal } = {}): Promise<{ ok: true } | { ok: false; error: string }> {
  const chapters = ports.chapters();
  const scenes = ports.scenes();
  const analysed = chapters.filter((c) => c.lastAnalyzedAt);
  if (analysed.length === 0) return { ok: false, error: "No analyzed chapters available." };
  const genre = ports.projectGenre();
  const voice = ports.projectVoiceMetadata();
  const reply = await requestAnalysis({
    kind: "insights_summary",
    payload: () => ({ chapters: analysed, scenes, genre, projectVoiceMetadata: voice }),
    systemPrompt: getInsightsSummarySystemPrompt,
    userPrompt: () => buildInsightsSummaryUserPrompt(chapters, scenes, genre, voice),
    options: { maxTokens: 8192, schema: INSIGHTS_SUMMARY_SCHEMA },
    signal: options.signal,
    validateText: validateInsightsSummaryResponse,
    checkHosted: checkHostedInsights,
    usageLabel: "insights_summary",
    requestFailed: "AI request failed.",
  });
  if (!reply.ok) return { ok: false, error: reply.error || "Invalid response from AI." };
  // A new summary replaces the old one whole: its follow-up threads answered the old data.
  const record: InsightsSummaries = { generatedAt: nowIso(), domains: reply.data.domains, guidance: isObject(reply.data.guidance) ? reply.data.guidance : {} };
  ports.setProjectInsightsSummaries(record);
  return { ok: true };
}

export function cleanAnswer(text: string): string {
  return text
    .trim()
    .replace(/^```[^\n]*\n/, "")
    .replace(/\n```\s*$/, "");
}

export async function askFollowUp(ports: AnalysisPorts, domain: string, question: string, signal?: AbortSignal): Promise<{ ok: true; data: string } | { ok: false; error: string }> {
  const record = ports.projectInsightsSummaries();
  const value = record?.domains?.[domain];
  const description = typeof value === "string" ? value : value?.description;
  if (!record || !description) return { ok: false, error: "No summary available for this domain." };
  const analysed = ports.chapters().filter((c) => c.lastAnalyzedAt);
  if (analysed.length === 0) return { ok: false, error: "No analyzed chapters available." };
  const guidance = typeof value === "object" && value?.guidance ? value.guidance : null;
  const summary = guidance ? `${description} ${guidance}` : description;
  const cards: GuidanceCard[] = record.guidance?.[domain] ?? [];
  const scenes = ports.scenes();
  const genre = ports.projectGenre();
  let answer: string;
  if (isPlatformMode()) {
    const result = await sendPlatformRequest("insights_follow_up", { domain, question, chapters: analysed, scenes, genre, originalSummary: summary, guidanceCards: cards }, { signal });
    if (!result.ok) return { ok: false, error: errorText(result.error, "AI request failed.") };
    const data = result.data as unknown;
    answer = typeof data === "string" ? data : typeof (data as { answer?: unknown })?.answer === "string" ? (data as { answer: string }).answer : "";
  } else {
    const result = await sendRequest(getFollowUpSystemPrompt(domain), buildFollowUpUserPrompt(domain, summary, cards, analysed, scenes, genre, question), { signal });
    if (!result.ok) return { ok: false, error: errorText(result.error, "AI request failed.") };
    answer = typeof result.data === "string" ? result.data : "";
  }
  // A cancel that came after the answer still stores nothing.
  if (signal?.aborted) return { ok: false, error: "Request was cancelled." };
  answer = cleanAnswer(answer);
  // Read afresh: a summary stored meanwhile keeps its fields and gains only this thread.
  const latest = ports.projectInsightsSummaries() ?? record;
  const previous = latest.followUps?.[domain];
  const thread: FollowUp[] = Array.isArray(previous) ? previous : previous ? [previous] : [];
  const entry: FollowUp = { question, answer, generatedAt: nowIso() };
  ports.setProjectInsightsSummaries({ ...latest, followUps: { ...(latest.followUps ?? {}), [domain]: [...thread, entry].slice(-10) } });
  return { ok: true, data: answer };
}
