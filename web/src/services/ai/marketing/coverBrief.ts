// The cover brief: a text model turns what the project knows about the story into an art
// direction (mood, palette, imagery, composition), and folds the author's feedback into it.
import type { CoverBrief } from "../../marketing/records";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../router/AIRequestRouter";
import { extractReply, hostedAsIs, isObject, q } from "../validators/extractReply";
import { normalizeCoverError } from "./errors";
import { type MarketingPorts, type MarketingResult, type MarketingSnapshot, chapterSynopses, failure, hasText, nowIso } from "./ports";

const TEXT_FIELDS = ["mood", "imagery", "composition", "genreConventions", "typographyDirection"] as const;
export type BriefReply = Omit<CoverBrief, "generatedAt">;

const nonEmpty = { type: "string", minLength: 1 };
export const COVER_BRIEF_SCHEMA = Object.freeze({
  type: "object",
  additionalProperties: false,
  required: ["mood", "colorPalette", "imagery", "composition", "genreConventions", "typographyDirection"],
  properties: Object.freeze({
    mood: nonEmpty,
    colorPalette: Object.freeze({
      type: "array",
      minItems: 1,
      items: Object.freeze({ type: "object", additionalProperties: false, required: Object.freeze(["hex", "role"]), properties: Object.freeze({ hex: nonEmpty, role: nonEmpty }) }),
    }),
    imagery: nonEmpty,
    composition: nonEmpty,
    genreConventions: nonEmpty,
    typographyDirection: nonEmpty,
    avoidElements: Object.freeze({ type: "string" }),
  }),
}) as Readonly<Record<string, unknown>>;
Object.freeze(nonEmpty);

export interface CoverContext {
  title: string;
  author: string | null;
  genre: string | null;
  themes: string[];
  toneDescription: string | null;
  chapterSynopses: { title: string; synopsis: string }[];
  characters: { name: string; description?: string }[];
}

export function gatherCoverContext(snapshot: MarketingSnapshot): CoverContext {
  return {
    title: snapshot.projectTitle || "Untitled",
    author: snapshot.projectAuthor || null,
    genre: snapshot.projectGenre || null,
    themes: (snapshot.themes ?? []).slice(0, 10),
    toneDescription: hasText(snapshot.toneDescription) ? snapshot.toneDescription : null,
    chapterSynopses: chapterSynopses(snapshot),
    characters: snapshot.characters.slice(0, 8).map((c) => {
      const description = hasText(c.profile?.description) ? c.profile.description : hasText(c.aiSummary) ? c.aiSummary : undefined;
      return description ? { name: c.name, description } : { name: c.name };
    }),
  };
}

export function getCoverBriefSystemPrompt(): string {
  return [
    "You are a professional book cover art director with deep knowledge of genre conventions, visual storytelling, and commercial book design. Your role is to analyze a manuscript's content and produce a structured creative brief for a book cover.",
    "You will receive the book's title, author, genre, themes, character descriptions, and a synopsis. From this, produce a JSON object with the following fields:",
    [
      '- "mood": 2-3 descriptive words capturing the emotional tone the cover should convey (e.g. "haunting, melancholic, mysterious" or "bright, adventurous, hopeful")',
      '- "colorPalette": an array of 4-5 color objects, each with "hex" (a CSS hex color code) and "role" (what the color represents, e.g. "dominant background", "accent", "contrast highlight")',
      '- "imagery": a detailed description of the primary visual elements and scene composition for the cover art. Be specific about objects, lighting, perspective, and atmosphere. This will be used as a DALL-E image generation prompt, so it MUST be safe for AI image generation: use symbolic, metaphorical, and atmospheric visual language rather than depicting graphic violence, weapons in use, gore, or disturbing imagery. For dark or violent stories, convey tension through mood, color, silhouettes, abstract shapes, and environmental storytelling — not literal depictions of harm.',
      '- "composition": layout suggestions for how visual elements should be arranged (e.g. "central figure with negative space above for the title", "landscape with horizon in the lower third", "close-up object against a textured background")',
      '- "genreConventions": what readers of this genre expect visually on a cover. Reference successful covers in the genre to ground the brief.',
      '- "typographyDirection": suggestions for title typography style — serif vs sans-serif, weight, decorative vs clean, positioning on the cover',
      '- "avoidElements": things to explicitly avoid — spoiler imagery, genre clichés that have become stale, elements that would mislead readers about the book\'s content',
    ].join("\n"),
    [
      "Rules:",
      "- The brief must align with the book's genre and target audience",
      "- Do not include text, lettering, or typography in the imagery description — text overlay is handled separately",
      "- Prioritize commercially viable cover concepts that would perform well on retail platforms",
      "- The imagery description should be detailed enough to guide an image generation AI",
      "- Output valid JSON only, with no markdown fences, commentary, or explanation",
    ].join("\n"),
  ].join("\n\n");
}

export function buildCoverBriefUserPrompt(
  title: string,
  author: string | null,
  genre: string | null,
  themes: readonly string[],
  characters: readonly { name: string; description?: string }[],
  synopses: readonly { title: string; synopsis: string }[],
  toneDescription: string | null,
): string {
  const entries = [`Book Title: ${title}`, `Author: ${author || "Unknown"}`, `Genre: ${genre || "Fiction"}`];
  if (themes.length) entries.push(`\nThemes: ${themes.join(", ")}`);
  if (toneDescription) entries.push(`\nTone/Atmosphere: ${toneDescription}`);
  if (characters.length) {
    entries.push("\n--- KEY CHARACTERS ---");
    for (const c of characters.slice(0, 8)) entries.push(`- ${c.name}${c.description ? ` — ${c.description}` : ""}`);
    entries.push("--- END CHARACTERS ---");
  }
  if (synopses.length) {
    entries.push("\n--- STORY SYNOPSIS ---");
    for (const s of synopses.slice(0, 15)) entries.push(`${s.title}: ${s.synopsis}`);
    entries.push("--- END SYNOPSIS ---");
  }
  entries.push(
    "\nBased on this manuscript information, produce a cover art direction brief as a JSON object. Focus on creating a visually striking, genre-appropriate cover concept that would attract the target readership. Respond with the JSON object only.",
  );
  return entries.join("\n");
}

export function getCoverRefinementSystemPrompt(): string {
  return [
    "You are a professional book cover art director. You previously produced a cover brief, and the author has provided feedback requesting changes. Revise the brief to incorporate their feedback while maintaining professional quality and genre appropriateness.",
    "Output the complete revised brief as a JSON object with the same fields as the original: mood, colorPalette, imagery, composition, genreConventions, typographyDirection, avoidElements.",
    [
      "Rules:",
      "- Apply the author's feedback precisely",
      "- Preserve aspects of the original brief that the author did not mention",
      "- Keep the imagery description detailed and suitable for image generation",
      "- Do not include text or lettering in the imagery description",
      "- Output valid JSON only, with no markdown fences, commentary, or explanation",
    ].join("\n"),
  ].join("\n\n");
}

export function buildCoverRefinementUserPrompt(previous: CoverBrief, feedback: string): string {
  return [
    "--- CURRENT BRIEF ---",
    JSON.stringify(previous, null, 2),
    "--- END CURRENT BRIEF ---",
    `\nAuthor feedback: ${feedback.trim()}`,
    "\nRevise the cover brief to incorporate this feedback. Respond with the complete updated JSON object only.",
  ].join("\n");
}

type Checked<T> = { ok: true; data: T } | { ok: false; error: string };

/** The checks of a brief once it is an object (own-key replies and hosted answers alike). */
export function checkCoverBriefValue(value: unknown): Checked<BriefReply> {
  if (!isObject(value)) return { ok: false, error: "Response is not a JSON object." };
  for (const key of TEXT_FIELDS) if (!hasText(value[key])) return { ok: false, error: `${q(key)} must be a non-empty string.` };
  const palette = value.colorPalette;
  if (!Array.isArray(palette) || palette.length === 0) return { ok: false, error: `${q("colorPalette")} must be a non-empty array.` };
  for (const [i, entry] of palette.entries()) {
    if (!isObject(entry)) return { ok: false, error: `colorPalette[${i}] must be an object.` };
    if (!hasText(entry.hex)) return { ok: false, error: `colorPalette[${i}].hex must be a non-empty string.` };
    if (!hasText(entry.role)) return { ok: false, error: `colorPalette[${i}].role must be a non-empty string.` };
  }
  if ("avoidElements" in value && value.avoidElements !== undefined && typeof value.avoidElements !== "string")
    return { ok: false, error: `${q("avoidElements")} must be a string if provided.` };
  // Every entry is kept; the form of a hex text is not tested.
  const colorPalette = (palette as { hex: string; role: string }[]).map((p) => ({ hex: p.hex.trim(), role: p.role.trim() }));
  const text = (key: (typeof TEXT_FIELDS)[number]) => (value[key] as string).trim();
  return {
    ok: true,
    data: {
      mood: text("mood"),
      colorPalette,
      imagery: text("imagery"),
      composition: text("composition"),
      genreConventions: text("genreConventions"),
      typographyDirection: text("typographyDirection"),
      avoidElements: typeof value.avoidElements === "string" ? value.avoidElements.trim() : "",
    },
  };
}

export function validateCoverBriefResponse(raw: unknown): Checked<BriefReply> {
  const extracted = extractReply(raw, "CoverBriefValidator", "cover_brief");
  if (!extracted.ok) return extracted;
  return checkCoverBriefValue(extracted.value);
}

async function requestBrief(
  hosted: { kind: string; payload: unknown },
  ownKey: { system: string; user: string },
  signal?: AbortSignal,
): Promise<MarketingResult<BriefReply>> {
  if (isPlatformMode()) {
    const result = await sendPlatformRequest(hosted.kind, hosted.payload, { signal });
    if (!result.ok) return { ok: false, error: normalizeCoverError(result.error, "platform_request_failed") };
    // The service's brief is taken as it comes; only a palette that is no list could not be shown.
    const checked = hostedAsIs<BriefReply>(result.data, (v) => (Array.isArray(v.colorPalette) ? null : `${q("colorPalette")} must be a non-empty array.`));
    return checked.ok ? checked : failure("validation_failed", checked.error);
  }
  const result = await sendRequest(ownKey.system, ownKey.user, {
    temperature: 0.7,
    maxTokens: 2048,
    responseFormat: { type: "json_object" },
    schema: COVER_BRIEF_SCHEMA as Record<string, unknown>,
    signal,
  });
  if (!result.ok) return { ok: false, error: normalizeCoverError(result.error, "ai_request_failed") };
  const validated = validateCoverBriefResponse(result.data);
  return validated.ok ? validated : failure("validation_failed", validated.error);
}

function store(ports: MarketingPorts, reply: BriefReply): CoverBrief {
  const brief: CoverBrief = { ...reply, generatedAt: nowIso() };
  ports.setCoverBrief(brief);
  return brief;
}

export async function generateCoverBrief(ports: MarketingPorts, options: { signal?: AbortSignal } = {}): Promise<MarketingResult<CoverBrief>> {
  try {
    const c = gatherCoverContext(ports.read());
    if (c.chapterSynopses.length === 0) return failure("no_synopses", "No chapter synopses found. Run chapter analysis first so the AI can understand your story.");
    const reply = await requestBrief(
      { kind: "cover_brief", payload: c },
      { system: getCoverBriefSystemPrompt(), user: buildCoverBriefUserPrompt(c.title, c.author, c.genre, c.themes, c.characters, c.chapterSynopses, c.toneDescription) },
      options.signal,
    );
    return reply.ok ? { ok: true, data: store(ports, reply.data) } : reply;
  } catch (error) {
    console.error("[CoverGenerator] Brief error:", error);
    return { ok: false, error: normalizeCoverError(error, "cover_generation_error") };
  }
}

export async function refineCoverBrief(ports: MarketingPorts, feedback: string, options: { signal?: AbortSignal } = {}): Promise<MarketingResult<CoverBrief>> {
  try {
    const previous = ports.read().coverBrief;
    if (!previous) return failure("no_brief", "No cover brief to refine. Generate a cover brief first.");
    if (!hasText(feedback)) return failure("no_feedback", "Please provide feedback describing what you'd like changed.");
    const reply = await requestBrief(
      { kind: "cover_brief_refinement", payload: { previousBrief: previous, feedback: feedback.trim() } },
      { system: getCoverRefinementSystemPrompt(), user: buildCoverRefinementUserPrompt(previous, feedback) },
      options.signal,
    );
    return reply.ok ? { ok: true, data: store(ports, reply.data) } : reply;
  } catch (error) {
    console.error("[CoverGenerator] Refinement error:", error);
    return { ok: false, error: normalizeCoverError(error, "cover_refinement_error") };
  }
}
