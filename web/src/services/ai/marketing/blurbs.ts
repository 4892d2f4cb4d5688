// Marketing copy: a back-cover blurb, a retailer description and a tagline from one request, and
// scored feedback on the author's copy. Hosted answers pass the same checks as own-key replies.
import type { BlurbAnalysis, BlurbFeedback, Blurbs } from "../../marketing/records";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../router/AIRequestRouter";
import { extractJSON } from "../extractJSON";
import { extractReply, isObject, isStringArray, q } from "../validators/extractReply";
import { normalizeBlurbError } from "./errors";
import { type MarketingPorts, type MarketingResult, type MarketingSnapshot, chapterSynopses, failure, hasText, nowIso } from "./ports";

const BLURB_KEYS = ["back_cover", "retailer_description", "tagline"] as const;
type BlurbKey = (typeof BLURB_KEYS)[number];
export type BlurbReply = Record<BlurbKey, string>;
export type BlurbAnalysisReply = Partial<Record<BlurbKey, BlurbFeedback>>;

const deepFreeze = <T>(value: T): T => {
  if (value && typeof value === "object") {
    for (const inner of Object.values(value)) deepFreeze(inner);
    Object.freeze(value);
  }
  return value;
};

const nonEmptyString = { type: "string", minLength: 1 };
export const BLURB_GENERATION_SCHEMA = deepFreeze({
  type: "object",
  additionalProperties: false,
  required: [...BLURB_KEYS],
  properties: Object.fromEntries(BLURB_KEYS.map((k) => [k, nonEmptyString])),
});

const feedbackSchema = {
  type: "object",
  additionalProperties: false,
  required: ["score", "strengths", "suggestions"],
  properties: {
    score: { type: "integer", minimum: 1, maximum: 10 },
    strengths: { type: "array", items: { type: "string" } },
    suggestions: { type: "array", items: { type: "string" } },
  },
};
export const BLURB_ANALYSIS_SCHEMA = deepFreeze({
  type: "object",
  additionalProperties: false,
  required: [],
  properties: Object.fromEntries(BLURB_KEYS.map((k) => [k, feedbackSchema])),
});

export interface ManuscriptContext {
  title: string;
  author: string | null;
  genre: string | null;
  chapterSynopses: { title: string; synopsis: string }[];
  characters: { name: string; role?: string }[];
}

export function gatherManuscriptContext(snapshot: MarketingSnapshot): ManuscriptContext {
  return {
    title: snapshot.projectTitle || "Untitled",
    author: snapshot.projectAuthor || null,
    genre: snapshot.projectGenre || null,
    chapterSynopses: chapterSynopses(snapshot),
    characters: snapshot.characters.map((c) => (hasText(c.role) ? { name: c.name, role: c.role } : { name: c.name })),
  };
}

export function getBlurbSystemPrompt(): string {
  return [
    "You are an expert book marketing copywriter who creates compelling, genre-aware blurbs for novels and long-form manuscripts.",
    "",
    "Your task is to generate three variants of marketing copy based on the manuscript information provided:",
    "",
    '1. **back_cover** (150-200 words): A back-cover blurb that hooks the reader with the stakes, the central conflict and a sense of intrigue. Follow the tone and conventions of the genre. End with a question or a cliffhanger. Do not reveal the ending or major twists.',
    '2. **retailer_description** (200-300 words): A product description for online bookstores such as Amazon and Barnes & Noble. Include genre signals and comparable-title language (for example "For fans of..."), a hook paragraph, a story summary and selling points. Do not reveal the ending or major twists.',
    "3. **tagline** (10-15 words): A punchy one-liner suitable for social media, advertising, or a book jacket. Capture the essence of the story in a single memorable phrase.",
    "",
    "Rules:",
    "- Never reveal the ending, major plot twists, or final resolutions.",
    "- Match the tone and conventions of the specified genre.",
    "- Use third person even if the manuscript is written in first person.",
    "- Do not reference the author by name in the blurb text itself.",
    "- Do not include review quotes or endorsements (those are real, not generated).",
    "- If tone guidance is provided by the author, follow it.",
    "- Respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object:",
    JSON.stringify({ back_cover: "string", retailer_description: "string", tagline: "string" }, null, 2),
  ].join("\n");
}

export function buildBlurbUserPrompt(
  title: string,
  author: string | null,
  genre: string | null,
  synopses: readonly { title: string; synopsis: string }[],
  characters: readonly { name: string; role?: string | null }[],
  toneGuidance?: string | null,
): string {
  const lines = [`Book title: "${title || "Untitled"}"`];
  if (author) lines.push(`Author: ${author}`);
  if (genre) lines.push(`Genre: ${genre}`);
  if (hasText(toneGuidance)) lines.push("", `Author's tone guidance: ${toneGuidance.trim()}`);
  if (characters.length) {
    lines.push("", "Key characters:");
    for (const c of characters) lines.push(`- ${c.name}${hasText(c.role) ? ` (${c.role})` : ""}`);
  }
  if (synopses.length) {
    lines.push("", "--- CHAPTER SYNOPSES ---");
    synopses.forEach((s, i) => lines.push(`${s.title || `Chapter ${i + 1}`}: ${s.synopsis}`));
    lines.push("--- END CHAPTER SYNOPSES ---");
  }
  lines.push("", "Based on the manuscript information above, generate the three marketing blurb variants as specified. Respond with the JSON object only.");
  return lines.join("\n");
}

export function getBlurbAnalysisSystemPrompt(): string {
  const entry = { score: "number", strengths: ["string"], suggestions: ["string"] };
  return [
    "You are an expert book marketing analyst who evaluates marketing blurbs for novels and long-form manuscripts.",
    "",
    "Your task is to analyze up to three blurb variants and provide actionable, specific feedback on each.",
    "",
    "Evaluation criteria (apply to each blurb type as relevant):",
    "- **Hook strength**: Does the opening line grab attention immediately?",
    "- **Stakes clarity**: Are the consequences and conflict clear to the reader?",
    "- **Genre alignment**: Does the tone, language, and pacing match the specified genre's conventions?",
    "- **Spoiler risk**: Does the blurb reveal too much (endings, major twists, resolutions)?",
    "- **Length appropriateness**: Is the word count right for the type? (back cover: 150-200 words, retailer: 200-300 words, tagline: 10-15 words)",
    "- **Closing hook**: Does the blurb end with something that compels the reader to open the book?",
    "",
    "For each blurb, provide:",
    "- A score from 1 to 10 (1 = needs major rework, 5 = functional but generic, 8 = strong, 10 = exceptional)",
    "- 1-3 specific strengths (what's working well)",
    "- 1-3 specific suggestions for improvement (actionable, concrete, not vague)",
    "",
    "Rules:",
    '- Be specific: instead of "make it more exciting", say "open with the moment the letter arrives instead of the backstory".',
    "- Reference the actual blurb text in your feedback when possible.",
    "- If a blurb field is empty or missing, skip it in your analysis.",
    "- Respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object:",
    JSON.stringify({ back_cover: entry, retailer_description: entry, tagline: entry }, null, 2),
    "Only include keys for blurbs that were provided for analysis.",
  ].join("\n");
}

export function buildBlurbAnalysisUserPrompt(title: string, genre: string | null, blurbs: Pick<Blurbs, "backCover" | "retailerDescription" | "tagline">): string {
  const lines = [`Book title: "${title || "Untitled"}"`];
  if (genre) lines.push(`Genre: ${genre}`);
  lines.push("", "--- BLURBS TO ANALYZE ---");
  const sections: [string, string | undefined][] = [
    ["Back Cover Blurb:", blurbs.backCover],
    ["Retailer Description:", blurbs.retailerDescription],
    ["Tagline:", blurbs.tagline],
  ];
  for (const [heading, text] of sections) if (hasText(text)) lines.push("", heading, text.trim());
  lines.push("", "--- END BLURBS ---", "", "Analyze each blurb above and return the JSON feedback object as specified. Respond with the JSON object only.");
  return lines.join("\n");
}

type Checked<T> = { ok: true; data: T } | { ok: false; error: string };

/** The checks of a generation reply once it is an object (own-key replies and hosted answers alike). */
export function checkBlurbValue(value: unknown): Checked<BlurbReply> {
  if (!isObject(value)) return { ok: false, error: "Response is not a JSON object." };
  for (const key of BLURB_KEYS) if (!(key in value)) return { ok: false, error: `Missing required field: ${q(key)}.` };
  for (const key of BLURB_KEYS) {
    if (!hasText(value[key])) return { ok: false, error: `${q(key)} must be a non-empty string.` };
  }
  return { ok: true, data: Object.fromEntries(BLURB_KEYS.map((k) => [k, (value[k] as string).trim()])) as BlurbReply };
}

export function validateBlurbResponse(raw: unknown): Checked<BlurbReply> {
  const extracted = extractReply(raw, "BlurbValidator", "blurb");
  if (!extracted.ok) return extracted;
  return checkBlurbValue(extracted.value);
}

export function checkBlurbAnalysisValue(value: unknown): Checked<BlurbAnalysisReply> {
  if (!isObject(value)) return { ok: false, error: "Analysis response is not a JSON object." };
  const present = BLURB_KEYS.filter((k) => k in value);
  if (present.length === 0) return { ok: false, error: "Analysis response must include at least one blurb type (back_cover, retailer_description, or tagline)." };
  const out: BlurbAnalysisReply = {};
  for (const key of present) {
    const entry = value[key];
    if (!isObject(entry)) return { ok: false, error: `${q(key)} must be an object.` };
    const score = entry.score;
    if (typeof score !== "number" || !Number.isInteger(score)) return { ok: false, error: `${q(`${key}.score`)} must be an integer.` };
    if (score < 1 || score > 10) return { ok: false, error: `${q(`${key}.score`)} must be between 1 and 10.` };
    if (!isStringArray(entry.strengths)) return { ok: false, error: `${q(`${key}.strengths`)} must be an array of strings.` };
    if (!isStringArray(entry.suggestions)) return { ok: false, error: `${q(`${key}.suggestions`)} must be an array of strings.` };
    out[key] = { score, strengths: entry.strengths, suggestions: entry.suggestions };
  }
  return { ok: true, data: out };
}

export function validateBlurbAnalysisResponse(raw: unknown): Checked<BlurbAnalysisReply> {
  const value = extractJSON(raw);
  if (value === null) return { ok: false, error: "Failed to extract JSON from analysis response." };
  return checkBlurbAnalysisValue(value);
}

/** A request's failed result as an error record; `fallback` when it names no code and message. */
const requestError = (error: unknown, fallback: string) => normalizeBlurbError(error, fallback);

async function request<T>(
  hosted: { kind: string; payload: unknown },
  ownKey: { system: string; user: string; temperature: number; schema: Record<string, unknown> },
  check: (value: unknown) => Checked<T>,
  validate: (raw: unknown) => Checked<T>,
  signal?: AbortSignal,
): Promise<MarketingResult<T>> {
  if (isPlatformMode()) {
    const result = await sendPlatformRequest(hosted.kind, hosted.payload, { signal });
    if (!result.ok) return { ok: false, error: requestError(result.error, "platform_request_failed") };
    const checked = check(result.data);
    return checked.ok ? checked : failure("validation_failed", checked.error);
  }
  const result = await sendRequest(ownKey.system, ownKey.user, {
    temperature: ownKey.temperature,
    maxTokens: 2048,
    responseFormat: { type: "json_object" },
    schema: ownKey.schema,
    signal,
  });
  if (!result.ok) return { ok: false, error: requestError(result.error, "ai_request_failed") };
  const validated = validate(result.data);
  return validated.ok ? validated : failure("validation_failed", validated.error);
}

export async function generateBlurbs(ports: MarketingPorts, options: { toneGuidance?: string; signal?: AbortSignal } = {}): Promise<MarketingResult<Blurbs>> {
  try {
    const context = gatherManuscriptContext(ports.read());
    if (context.chapterSynopses.length === 0)
      return failure("no_synopses", "No chapter synopses found. Run chapter analysis first so the AI can understand your story.");
    const tone = hasText(options.toneGuidance) ? options.toneGuidance : undefined;
    const reply = await request(
      { kind: "blurb_generation", payload: { ...context, ...(tone ? { toneGuidance: tone } : {}) } },
      {
        system: getBlurbSystemPrompt(),
        user: buildBlurbUserPrompt(context.title, context.author, context.genre, context.chapterSynopses, context.characters, tone),
        temperature: 0.7,
        schema: BLURB_GENERATION_SCHEMA,
      },
      checkBlurbValue,
      validateBlurbResponse,
      options.signal,
    );
    if (!reply.ok) return reply;
    const blurbs: Blurbs = { backCover: reply.data.back_cover, retailerDescription: reply.data.retailer_description, tagline: reply.data.tagline, generatedAt: nowIso() };
    ports.setBlurbs(blurbs);
    return { ok: true, data: blurbs };
  } catch (error) {
    console.error("[BlurbGenerator] Error:", error);
    return { ok: false, error: normalizeBlurbError(error, "blurb_generation_error") };
  }
}

export async function analyzeBlurbs(ports: MarketingPorts, options: { signal?: AbortSignal } = {}): Promise<MarketingResult<BlurbAnalysis>> {
  try {
    const snapshot = ports.read();
    const stored = snapshot.blurbs;
    if (!stored) return failure("no_blurbs", "No blurbs to analyze. Generate or paste blurb text first.");
    const texts = { backCover: stored.backCover ?? "", retailerDescription: stored.retailerDescription ?? "", tagline: stored.tagline ?? "" };
    if (!hasText(texts.backCover) && !hasText(texts.retailerDescription) && !hasText(texts.tagline))
      return failure("empty_blurbs", "All blurb fields are empty. Add blurb text before analyzing.");
    const title = snapshot.projectTitle || "Untitled";
    const genre = snapshot.projectGenre || null;
    const reply = await request(
      { kind: "blurb_analysis", payload: { title, genre, blurbs: texts } },
      { system: getBlurbAnalysisSystemPrompt(), user: buildBlurbAnalysisUserPrompt(title, genre, texts), temperature: 0.3, schema: BLURB_ANALYSIS_SCHEMA },
      checkBlurbAnalysisValue,
      validateBlurbAnalysisResponse,
      options.signal,
    );
    if (!reply.ok) return reply;
    const analysis: BlurbAnalysis = {
      backCover: reply.data.back_cover ?? null,
      retailerDescription: reply.data.retailer_description ?? null,
      tagline: reply.data.tagline ?? null,
      analyzedAt: nowIso(),
      analyzedBlurbs: texts,
    };
    ports.setBlurbAnalysis(analysis);
    return { ok: true, data: analysis };
  } catch (error) {
    console.error("[BlurbGenerator] Analysis error:", error);
    return { ok: false, error: normalizeBlurbError(error, "blurb_analysis_error") };
  }
}
