// The AI style layer of proofreading: one scene (or a selected passage) sent to a model as a
// fiction line editor's task; the reply is read back into style issues.
import { getAIApiKey } from "../aiSettings";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../ai/router/AIRequestRouter";
import { htmlToPlainText } from "./grammar";
import { generateIssueId, type ProofreadIssue, STYLE_CATEGORIES } from "./taxonomy";

export const MIN_TEXT_LENGTH = 100;
export const MAX_TOKENS = 16384;
export const RAW_PREVIEW_MAX_CHARS = 400;

export const PROOFREAD_STYLE_SCHEMA = {
  type: "object",
  additionalProperties: false,
  required: ["issues"],
  properties: {
    issues: {
      type: "array",
      items: {
        type: "object",
        additionalProperties: false,
        required: ["category", "severity", "confidence", "message", "details", "span", "rangeStart", "rangeEnd", "replacement"],
        properties: {
          category: { type: "string", enum: [...STYLE_CATEGORIES] },
          severity: { type: "string", enum: ["error", "warning", "suggestion"] },
          confidence: { type: "number", minimum: 0, maximum: 1 },
          message: { type: "string" },
          details: { type: ["string", "null"] },
          span: { type: "string" },
          rangeStart: { type: "integer", minimum: 0 },
          rangeEnd: { type: "integer", minimum: 0 },
          replacement: { type: "string" },
        },
      },
    },
  },
} as const;

export interface StyleAnalysisScene {
  content: string;
  pov?: string | null;
  purpose?: string[] | null;
}

export interface StyleAnalysisOptions {
  signal?: AbortSignal;
  selectionText?: string | null;
  espData?: unknown;
}

export type StyleAnalysisResult = { ok: true; issues: ProofreadIssue[] } | { ok: false; issues: ProofreadIssue[]; error: string };

const UNPARSEABLE =
  "The AI model returned a response that couldn't be parsed as structured output. This usually means the chosen model doesn't reliably produce JSON — try switching to platform mode or a larger BYOK model.";

export function getStyleSystemPrompt(): string {
  return [
    "You are a veteran fiction line editor: direct, honest and unsparing. You are not a grammar checker — basic grammar is handled separately. You look only at higher-order style concerns.",
    "",
    "## How to behave",
    "- No softening and no praise: report issues only. Return an empty issues array only for a genuinely clean passage.",
    "- For any non-trivial passage, expect to find issues; zero issues on a passage longer than a few paragraphs means you should re-read it.",
    "- Be specific and actionable, with a concrete replacement for every issue.",
    "",
    "## Rules",
    "- Analyse narration and dialogue separately. Italicised text within narration is inner dialogue and gets the leniency of spoken dialogue.",
    "- Never suggest plot, character or structural changes. The replacement fixes only that issue and preserves voice, meaning and intent.",
    "- Respond with valid JSON only — no markdown fences, no commentary.",
    "- Every issue carries the verbatim span, its 0-based plain-text offsets (rangeStart, rangeEnd) and a replacement.",
    "- Maximum 25 issues per scene. Sort by confidence descending.",
    "- confidence is a float from 0 to 1; only issues with confidence of at least 0.4 are surfaced.",
    "",
    "## Categories",
    "- show-dont-tell: narration that tells the reader what to feel instead of showing it through action, dialogue or sensory detail (narration only).",
    "- cliche: overused phrases (narration only; in dialogue they may be the character's voice).",
    "- purple-prose: ornate, flowery, self-indulgent language.",
    "- filter-words: felt, saw, heard, noticed, realized, watched, seemed distancing the reader; flag overuse only.",
    "- adverb-overuse: adverbs, especially in dialogue tags; flag patterns, not single uses.",
    "- dialogue-tags: showy tag alternatives where \"said\" or an action beat would be stronger.",
    "- sentence-variety: runs of sentences of similar length or structure.",
    "- head-hopping: point-of-view shifts inside a scene without a clear transition.",
    "- punctuation: missing, misplaced or wrong punctuation, comma splices, missing serial commas where ambiguity results.",
    "- homophone: the wrong word of a homophone set (their/there/they're, its/it's, your/you're, affect/effect, then/than, to/too/two).",
    "- capitalization: missing capitals after full stops, inconsistent proper nouns, needless capitals mid-sentence.",
    "",
    "## Prohibited",
    "- Plot or character suggestions, structural reorganisation.",
    "- Do not flag basic spelling errors (handled separately by the spell checker).",
    "- Do not rewrite more than a single sentence per issue.",
    "",
    "## Output schema",
    '{ "issues": [ { "category", "severity": "error | warning | suggestion", "confidence", "message", "details": string or null, "span", "rangeStart", "rangeEnd", "replacement" } ] }',
  ].join("\n");
}

export function buildStyleUserPrompt(text: string, scene: Pick<StyleAnalysisScene, "pov" | "purpose">, espData: unknown): string {
  const lines: string[] = [];
  if (espData !== null && espData !== undefined) {
    lines.push(
      "## Editorial Style Profile (author's established patterns)",
      JSON.stringify(espData, null, 2),
      "",
      "Calibrate your analysis against the author's established voice. Do not flag patterns that are consistent with the ESP.",
      "",
    );
  }
  lines.push("## Scene Context");
  if (scene.pov) lines.push(`POV: ${scene.pov}`);
  if (scene.purpose && scene.purpose.length > 0) lines.push(`Purpose: ${scene.purpose.join(", ")}`);
  lines.push("", "## Scene Text", "<<<SCENE_START>>>", text, "<<<SCENE_END>>>");
  return lines.join("\n");
}

const STYLE: readonly string[] = STYLE_CATEGORIES;
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isAbort = (e: unknown) => (e as { name?: string } | null)?.name === "AbortError";

/** The style issues of a reply, or the reason it cannot be read. */
export function readStyleReply(reply: unknown): StyleAnalysisResult {
  if (reply === null || reply === undefined || reply === "") return { ok: true, issues: [] };
  let parsed: unknown = reply;
  if (typeof reply === "string") {
    let cleaned = reply.trim();
    if (cleaned.startsWith("```")) cleaned = cleaned.replace(/^```(?:json)?\n?/, "").replace(/\n?```$/, "");
    try {
      parsed = JSON.parse(cleaned);
    } catch {
      console.warn("Style analysis reply was not JSON:", reply);
      let preview = cleaned.replace(/\s+/g, " ").trim().slice(0, RAW_PREVIEW_MAX_CHARS);
      if (preview.length === RAW_PREVIEW_MAX_CHARS) preview += "…";
      return { ok: false, issues: [], error: `${UNPARSEABLE}\n\nModel response preview: ${preview}` };
    }
  }
  const list = Array.isArray(parsed) ? parsed : isObject(parsed) && Array.isArray(parsed.issues) ? parsed.issues : [];
  const taken = list.filter((e): e is Record<string, unknown> => isObject(e) && typeof e.category === "string" && STYLE.includes(e.category) && typeof e.span === "string" && e.span !== "");
  const issues = taken.map((e, index): ProofreadIssue => {
    const replacement = typeof e.replacement === "string" ? e.replacement : null;
    return {
      id: generateIssueId("style", e.category as string, e.span as string, index),
      layer: "style",
      category: e.category as string,
      severity: typeof e.severity === "string" ? e.severity : "suggestion",
      message: typeof e.message === "string" ? e.message : "Style issue detected",
      details: typeof e.details === "string" ? e.details : null,
      span: e.span as string,
      rangeStart: typeof e.rangeStart === "number" ? e.rangeStart : null,
      rangeEnd: typeof e.rangeEnd === "number" ? e.rangeEnd : null,
      replacement,
      replacements: replacement === null ? [] : [replacement],
      rule: e.category as string,
      confidence: typeof e.confidence === "number" ? e.confidence : 0.5,
    };
  });
  return { ok: true, issues };
}

const errorText = (error: unknown): string | undefined => (typeof error === "string" ? error : (error as { message?: string } | undefined)?.message);

export async function runStyleAnalysis(scene: StyleAnalysisScene | null, options: StyleAnalysisOptions = {}): Promise<StyleAnalysisResult> {
  const fail = (error: string): StyleAnalysisResult => ({ ok: false, issues: [], error });
  try {
    const platform = isPlatformMode();
    if (!platform && !getAIApiKey()) return fail("No API key configured.");
    if (!scene || !scene.content) return fail("Scene not found.");
    const selection = typeof options.selectionText === "string" && options.selectionText.trim() !== "" ? options.selectionText : null;
    const text = selection ?? htmlToPlainText(scene.content);
    if (text.length < MIN_TEXT_LENGTH) return fail("Scene too short for style analysis.");
    const sceneMetadata = { pov: scene.pov ?? null, purpose: scene.purpose ?? [] };
    const espData = options.espData ?? null;
    const result = platform
      ? await sendPlatformRequest("proofread", { sceneText: text, ...(selection ? { selectionText: selection } : {}), sceneMetadata, espData }, { signal: options.signal })
      : await sendRequest(getStyleSystemPrompt(), buildStyleUserPrompt(text, sceneMetadata, espData), {
          maxTokens: MAX_TOKENS,
          responseFormat: { type: "json_object" },
          schema: PROOFREAD_STYLE_SCHEMA as unknown as Record<string, unknown>,
          signal: options.signal,
        });
    if (options.signal?.aborted) return fail("Aborted.");
    if (!result.ok) return fail(errorText(result.error) || "Style analysis failed.");
    return readStyleReply(result.data);
  } catch (error) {
    if (isAbort(error) || options.signal?.aborted) return fail("Aborted.");
    console.error("Style analysis failed:", error);
    return fail(errorText(error) || "Style analysis failed.");
  }
}
