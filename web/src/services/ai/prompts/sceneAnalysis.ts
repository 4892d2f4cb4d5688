// The prompts of the scene analysis: a fixed system prompt and a user prompt around the scene text.
import { VALID_CATEGORIES } from "../schemas/analysisSchemas";

export interface SceneMetadata {
  title?: string | null;
  synopsis?: string | null;
  explicitLocation?: string | null;
  explicitDate?: string | null;
  explicitTimelinePosition?: string | null;
}

export interface ProjectMetadata {
  knownCharacters?: readonly string[];
  knownLocations?: readonly string[];
}

export const getM2SystemPrompt = (): string =>
  [
    "You are a precise narrative-analysis assistant for a novel-writing application.",
    "Your sole task is to extract structured metadata from a scene's prose.",
    "You must NOT generate, rewrite, edit, or critique the scene text.",
    "You must NOT offer suggestions or commentary.",
    "You must respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object matching the required schema.",
    "If a field cannot be determined from the text, use null for scalars or an empty array for arrays.",
    "Never fabricate information that is not supported by the scene text.",
  ].join("\n");

export const quoted = (s: string) => `"${s}"`;

/** Context lines of the known names, shared by the scene and chapter prompts. */
export function knownNamesLines(project: ProjectMetadata): string[] {
  const lines: string[] = [];
  if (project.knownCharacters?.length) lines.push(`Known characters in this project: ${project.knownCharacters.join(", ")}`);
  if (project.knownLocations?.length) lines.push(`Known locations in this project: ${project.knownLocations.join(", ")}`);
  return lines;
}

/** A JSON skeleton: one line per field with its type hint. */
export const jsonSkeleton = (fields: readonly [string, string][]): string[] => [
  "{",
  ...fields.map(([name, hint], i) => `  "${name}": ${hint}${i < fields.length - 1 ? "," : ""}`),
  "}",
];

/** The text between its markers, then the request for the JSON skeleton of `fields`. */
export const textAndSkeletonLines = (kind: "scene" | "chapter", text: string, fields: readonly [string, string][]): string[] => [
  "",
  `--- ${kind.toUpperCase()} TEXT ---`,
  text,
  `--- END ${kind.toUpperCase()} TEXT ---`,
  "",
  `Analyze the ${kind} text above and return a JSON object with exactly these fields:`,
  "",
  ...jsonSkeleton(fields),
];

export const FACT_HINT = '[{ "detail": "string", "category": "string", "evidence": "string" }]';

export const factDefinitionLines = (): string[] => [
  `  - "detail": A concise factual statement (max 15 words) — a character trait, location detail, timeline marker, object state, or plot point`,
  `  - "category": One of ${VALID_CATEGORIES.map(quoted).join(", ")}`,
  `  - "evidence": A short quote or paraphrase from the text supporting this fact`,
];

const M2_FIELDS: [string, string][] = [
  ["synopsis", '"string"'],
  ["characters_present", '["string"]'],
  ["pov_character", '"string or null"'],
  ["scene_purpose", '["string"]'],
  ["tension_level", "number (1-10)"],
  ["narrative_beats", '["string"]'],
  ["continuity_facts", FACT_HINT],
  ["inferred_location", '"string or null"'],
  ["inferred_date", '"string or null"'],
  ["inferred_timeline_position", '"string or null"'],
];

export function buildM2UserPrompt(sceneText: string, scene: SceneMetadata = {}, project: ProjectMetadata = {}): string {
  const lines = knownNamesLines(project);
  if (scene.title) lines.push(`Scene title: ${quoted(scene.title)}`);
  if (scene.synopsis) lines.push(`Existing synopsis: ${quoted(scene.synopsis)}`);
  if (scene.explicitLocation) lines.push(`Explicit location (from author metadata): ${quoted(scene.explicitLocation)}`);
  if (scene.explicitDate) lines.push(`Explicit date (from author metadata): ${quoted(scene.explicitDate)}`);
  if (scene.explicitTimelinePosition) lines.push(`Explicit timeline position (from author metadata): ${quoted(scene.explicitTimelinePosition)}`);
  lines.push(...textAndSkeletonLines("scene", sceneText, M2_FIELDS));
  lines.push(
    "",
    "Field definitions:",
    "- synopsis: A concise 1-2 sentence summary of what happens in the scene. Focus on key actions, decisions, and revelations — not atmosphere or commentary.",
    "- characters_present: Array of character names that appear in or are referenced in the scene. Use names from the known characters list when possible.",
    "- pov_character: The point-of-view character, or null if omniscient/unclear. Must be one of the characters_present.",
    "- scene_purpose: Array of narrative purposes. Choose from: Introduction, Rising Action, Climax, Falling Action, Resolution, Exposition, Subplot, Flashback, Dream Sequence. May include multiple.",
    "- tension_level: Integer 1-10 representing the scene's dramatic tension (1 = calm, 10 = peak conflict).",
    "- narrative_beats: Array of short phrases describing the key story beats in order.",
    "- continuity_facts: Array of factual details extracted from this scene that could be checked for consistency across scenes and chapters. Each fact is an object with:",
    ...factDefinitionLines(),
    "  Only include facts that are concrete and verifiable. Do NOT include internal thoughts, emotions, or atmospheric details. Empty array if none.",
    "- inferred_location: The location where the scene takes place. Use a known location name when possible.",
    "- inferred_date: The date or time period when the scene takes place, if determinable.",
    `- inferred_timeline_position: A short label describing when this scene occurs relative to the story (e.g. ${["Morning of Day 3", "Two weeks after the funeral", "Late evening"].map(quoted).join(", ")}).`,
  );
  lines.push(
    "",
    "You must extract or infer the scene's location, date, and timeline position. Use the following rules:",
    "- If the scene text explicitly states the location/date/timeline, return it.",
    "- If the scene text implies the location/date/timeline, infer the most likely value.",
    "- If explicit metadata from the author is provided above, use it unless the scene text contradicts it.",
    "- If you cannot determine the value with high confidence, return null.",
    "- Never hallucinate. Never invent details not supported by the text or metadata.",
  );
  lines.push("", "Respond with the JSON object only.");
  return lines.join("\n");
}
