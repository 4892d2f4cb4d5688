// Extraction of characters, locations and relationships from the manuscript by an AI model,
// three chapters per request, each batch told what the earlier ones found.
import type { AIRequestResult, RequestOptions } from "../ai/router/AIRequestRouter";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../ai/router/AIRequestRouter";
import type { StructuralLabels } from "../displayPreferences";
import { getChapterHeading, getNumberedIndex } from "../import/labels/chapterLabels";
import { htmlToPlainText } from "../project/htmlText";
import {
  CHARACTER_ROLES,
  type ExtractedCharacter,
  type ExtractedLocation,
  type ExtractedRelationship,
  RELATIONSHIP_TYPES,
} from "./records";

export const CHAPTERS_PER_BATCH = 3;
export const MAX_CHAPTER_TEXT_LENGTH = 6000;
export const MAX_REPLY_TOKENS = 8192;
export const EXTRACTION_TEMPERATURE = 0.1;
export const HOSTED_KIND = "story_bible";

export interface ExtractionResult {
  characters: ExtractedCharacter[];
  locations: ExtractedLocation[];
  relationships: ExtractedRelationship[];
}

export interface ExtractionProgress {
  batchIndex: number;
  totalBatches: number;
  accumulated: ExtractionResult;
}

export interface ExtractionData extends ExtractionResult {
  /** Batches whose reply could not be read as JSON; they found nothing. */
  failedBatches: number;
  totalBatches: number;
}

export type ExtractionOutcome = { ok: true; data: ExtractionData } | { ok: false; error: string };

export interface ManuscriptInput {
  chapters: readonly { id: string; title?: string | null; chapterType?: string | null }[];
  scenes: readonly { chapterId: string | null; order: number; content: string }[];
  labels: StructuralLabels;
}

export interface AIRoads {
  isPlatformMode(): boolean;
  sendPlatformRequest(kind: string, payload: unknown, options: { signal?: AbortSignal }): Promise<AIRequestResult>;
  sendRequest(system: string, user: string, options: RequestOptions): Promise<AIRequestResult>;
}

const defaultRoads: AIRoads = { isPlatformMode, sendPlatformRequest, sendRequest };

const text = { type: "string" } as const;
const named = { type: "string", minLength: 1 } as const;

export const STORY_BIBLE_SCHEMA = Object.freeze({
  type: "object",
  additionalProperties: false,
  required: ["characters", "locations", "relationships"],
  properties: {
    characters: {
      type: "array",
      items: {
        type: "object",
        additionalProperties: false,
        required: ["name"],
        properties: { name: named, aliases: { type: "array", items: text }, description: text, role: { type: "string", enum: [...CHARACTER_ROLES] }, evidence: text },
      },
    },
    locations: {
      type: "array",
      items: { type: "object", additionalProperties: false, required: ["name"], properties: { name: named, description: text, evidence: text } },
    },
    relationships: {
      type: "array",
      items: {
        type: "object",
        additionalProperties: false,
        required: ["characterA", "characterB"],
        properties: { characterA: named, characterB: named, type: { type: "string", enum: [...RELATIONSHIP_TYPES] }, description: text, evidence: text },
      },
    },
  },
});

const TEMPLATE = {
  characters: [
    {
      name: "string — the character's primary name as used in the text",
      aliases: ["string — any alternate names, nicknames, or titles used in the text"],
      description: "string — 1-2 sentence description based only on textual evidence",
      role: "string — one of: protagonist, antagonist, supporting, minor, mentioned",
      evidence: "string — brief quote or reference from the text supporting this character's existence",
    },
  ],
  locations: [
    {
      name: "string — the location name as referenced in the text",
      description: "string — 1-2 sentence description based only on textual evidence",
      evidence: "string — brief quote or reference from the text",
    },
  ],
  relationships: [
    {
      characterA: "string — name of first character",
      characterB: "string — name of second character",
      type: "string — one of: family, romantic, friendship, rivalry, professional, adversarial, mentor, other",
      description: "string — brief description of the relationship",
      evidence: "string — brief textual evidence",
    },
  ],
};

export const SYSTEM_PROMPT = [
  "You are a precise story-element extraction assistant for a novel-writing application.",
  "Your sole task is to identify and extract characters, locations, and relationships from manuscript prose.",
  "You must NOT generate, rewrite, edit, or critique the manuscript text.",
  "You must NOT invent or fabricate elements not directly supported by the text.",
  "You must respond with valid JSON only — no markdown fences, no explanation.",
  "",
  "Output exactly one JSON object matching this schema:",
  "",
  JSON.stringify(TEMPLATE, null, 2),
  "",
  "Rules:",
  "- Extract ONLY what is directly present in the text.",
  "- Include real characters only — not metaphorical references, historical figures mentioned in passing, or unnamed background extras.",
  '- Include named locations only — not vague references like "the road" or "outside".',
  "- Merge characters who appear under different names by listing aliases.",
  "- If you have already been given previously extracted elements, do NOT re-extract them. Only extract NEW elements found in the current batch.",
  "- Be conservative. It is better to miss a minor mention than to fabricate an element.",
].join("\n");

/** The text of one batch of chapters: heading lines, then each scene's plain text. */
export function buildBatchText(batch: ManuscriptInput["chapters"], input: ManuscriptInput): string {
  return batch
    .map((chapter) => {
      const heading = getChapterHeading(chapter, getNumberedIndex(input.chapters, chapter.id), input.labels);
      let out = `=== ${heading} ===\n\n`;
      const scenes = input.scenes.filter((s) => s.chapterId === chapter.id).sort((a, b) => a.order - b.order);
      for (const scene of scenes) {
        const plain = htmlToPlainText(scene.content ?? "");
        if (plain === "") continue;
        out += (plain.length > MAX_CHAPTER_TEXT_LENGTH ? `${plain.slice(0, MAX_CHAPTER_TEXT_LENGTH)}...` : plain) + "\n\n";
      }
      return out;
    })
    .join("\n");
}

export function buildUserPrompt(batchText: string, previous: ExtractionResult | null): string {
  const lines: string[] = [];
  if (previous) {
    if (previous.characters.length > 0)
      lines.push(`Previously extracted characters (do NOT re-extract these): ${previous.characters.map((c) => c.name).join(", ")}`);
    if (previous.locations.length > 0)
      lines.push(`Previously extracted locations (do NOT re-extract these): ${previous.locations.map((l) => l.name).join(", ")}`);
    lines.push("");
  }
  lines.push("Extract all characters, locations, and relationships from the following manuscript text:", "", batchText);
  return lines.join("\n");
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const filled = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

/** A reply as a result, or null when it is not JSON. The kept items are taken whole, with all their keys. */
export function parseReply(reply: unknown): ExtractionResult | null {
  let value: unknown = reply;
  if (typeof reply === "string") {
    const cleaned = reply
      .trim()
      .replace(/^```(?:json)?\s*/i, "")
      .replace(/\s*```\s*$/, "");
    try {
      value = JSON.parse(cleaned);
    } catch {
      console.warn("Failed to parse story bible extraction response:", cleaned.slice(0, 200));
      return null;
    }
  }
  if (!isObject(value)) return null;
  const list = (key: string) => (Array.isArray(value[key]) ? (value[key] as unknown[]).filter(isObject) : []);
  return {
    characters: list("characters").filter((c) => filled(c.name)) as unknown as ExtractedCharacter[],
    locations: list("locations").filter((l) => filled(l.name)) as unknown as ExtractedLocation[],
    relationships: list("relationships").filter((r) => filled(r.characterA) && filled(r.characterB)) as unknown as ExtractedRelationship[],
  };
}

const lower = (s: string | undefined) => (s ?? "").toLowerCase();

/** Merges one batch's findings into the accumulated result (which it changes). */
export function mergeBatch(into: ExtractionResult, batch: ExtractionResult): void {
  for (const c of batch.characters) {
    const found = into.characters.find((x) => lower(x.name) === lower(c.name));
    if (!found) {
      into.characters.push({ ...c, ...(Array.isArray(c.aliases) ? { aliases: [...c.aliases] } : {}) });
      continue;
    }
    // Items come as the model wrote them: a field of another kind counts as absent.
    const listOf = (v: unknown): string[] => (Array.isArray(v) ? v : []);
    const aliases = [...listOf(found.aliases)];
    for (const a of listOf(c.aliases)) if (!aliases.includes(a)) aliases.push(a);
    if (aliases.length > 0 || Array.isArray(found.aliases)) found.aliases = aliases;
    const description = typeof found.description === "string" ? found.description : "";
    if (filled(c.description) && !description.includes(c.description)) found.description = `${description} ${c.description}`.trim();
  }
  for (const l of batch.locations) {
    if (!into.locations.some((x) => lower(x.name) === lower(l.name))) into.locations.push({ ...l });
  }
  for (const r of batch.relationships) {
    const dup = into.relationships.some(
      (x) => lower(x.characterA) === lower(r.characterA) && lower(x.characterB) === lower(r.characterB) && (x.type ?? null) === (r.type ?? null),
    );
    if (!dup) into.relationships.push({ ...r });
  }
}

const ROLE_RANK: Record<string, number> = { protagonist: 0, antagonist: 1, supporting: 2, minor: 3, mentioned: 4 };
const rank = (role: unknown) => (typeof role === "string" && role in ROLE_RANK ? ROLE_RANK[role]! : 5);

const errorOf = (result: AIRequestResult): string | undefined =>
  typeof result.error === "string" ? result.error : result.error?.message;

/** Runs the whole extraction over the manuscript as given; batches strictly one after another. */
export async function extractStoryBible(
  input: ManuscriptInput,
  options: { onProgress?: (p: ExtractionProgress) => void; signal?: AbortSignal; roads?: AIRoads } = {},
): Promise<ExtractionOutcome> {
  const roads = options.roads ?? defaultRoads;
  if (input.chapters.length === 0) return { ok: false, error: "No chapters in manuscript." };
  const batches: ManuscriptInput["chapters"][] = [];
  for (let i = 0; i < input.chapters.length; i += CHAPTERS_PER_BATCH) batches.push(input.chapters.slice(i, i + CHAPTERS_PER_BATCH));
  const accumulated: ExtractionResult = { characters: [], locations: [], relationships: [] };
  let failedBatches = 0;
  for (let i = 0; i < batches.length; i++) {
    if (options.signal?.aborted) return { ok: false, error: "Extraction cancelled." };
    const batchText = buildBatchText(batches[i]!, input);
    const previous = i === 0 ? null : structuredClone(accumulated);
    const result = roads.isPlatformMode()
      ? await roads.sendPlatformRequest(
          HOSTED_KIND,
          { batchText, previouslyExtracted: previous, batchIndex: i + 1, totalBatches: batches.length },
          { signal: options.signal },
        )
      : await roads.sendRequest(SYSTEM_PROMPT, buildUserPrompt(batchText, previous), {
          signal: options.signal,
          maxTokens: MAX_REPLY_TOKENS,
          temperature: EXTRACTION_TEMPERATURE,
          responseFormat: { type: "json_object" },
          schema: STORY_BIBLE_SCHEMA as unknown as Record<string, unknown>,
        });
    if (options.signal?.aborted) return { ok: false, error: "Extraction cancelled." };
    if (!result.ok) return { ok: false, error: errorOf(result) || `Extraction failed on batch ${i + 1}.` };
    const parsed = parseReply(result.data);
    if (parsed) mergeBatch(accumulated, parsed);
    else failedBatches++;
    options.onProgress?.({ batchIndex: i + 1, totalBatches: batches.length, accumulated });
  }
  const characters = accumulated.characters
    .map((c, i) => ({ c, i }))
    .sort((a, b) => rank(a.c.role) - rank(b.c.role) || a.i - b.i)
    .map(({ c }) => c);
  return { ok: true, data: { characters, locations: accumulated.locations, relationships: accumulated.relationships, failedBatches, totalBatches: batches.length } };
}
