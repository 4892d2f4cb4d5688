// The prompts of the character analysis.
import type { ProjectMetadata } from "./sceneAnalysis";
import { quoted } from "./sceneAnalysis";

export interface SceneTextEntry {
  chapterTitle: string;
  sceneTitle: string;
  text: string;
}

export const SCENE_TEXT_LIMIT = 3000;

export const getM4SystemPrompt = (): string =>
  [
    "You are a precise character-analysis assistant for a novel-writing application.",
    "Your sole task is to extract structured character observations from manuscript prose.",
    "You must NOT generate, rewrite, edit, or critique the manuscript text.",
    "You must NOT offer suggestions or commentary.",
    "You must NOT invent or fabricate character traits, behaviors, or details not directly supported by the text.",
    "You must respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object matching the required schema.",
    "If an observation category has no evidence in the text, return an empty array for that category.",
    "Every observation must cite specific textual evidence.",
    "Never hallucinate. Never infer traits beyond what the text directly supports.",
  ].join("\n");

const STANDARD = '[{ "trait": "string", "evidence": "string", "confidence": "high|medium|low" }]';
const CATEGORY_HINTS: [string, string][] = [
  ["physical_traits", STANDARD],
  ["voice_and_mannerisms", STANDARD],
  ["emotional_tendencies", STANDARD],
  ["behavioral_patterns", STANDARD],
  ["social_presence", STANDARD],
  ["relationship_cues", '[{ "trait": "string", "related_character": "string", "evidence": "string", "confidence": "high|medium|low" }]'],
  ["contradictions", '[{ "description": "string", "evidence": "string", "confidence": "high|medium|low" }]'],
];

export function buildM4UserPrompt(
  characterName: string,
  knownAliases: readonly string[],
  authorDescription: string,
  sceneTexts: readonly SceneTextEntry[],
  project: ProjectMetadata = {},
): string {
  const name = quoted(characterName);
  const lines = [`Character to analyze: ${name}`];
  if (knownAliases.length) lines.push(`Known aliases: ${knownAliases.join(", ")}`);
  if (authorDescription) lines.push(`Author's description: ${quoted(authorDescription)}`);
  if (project.knownCharacters?.length) lines.push(`Other characters in this project: ${project.knownCharacters.filter((n) => n !== characterName).join(", ")}`);
  lines.push("", `The following scenes contain appearances of ${name}:`, "");
  for (const entry of sceneTexts) {
    lines.push(`--- SCENE: ${quoted(`${entry.chapterTitle} / ${entry.sceneTitle}`)} ---`);
    lines.push(entry.text.length > SCENE_TEXT_LIMIT ? `${entry.text.slice(0, SCENE_TEXT_LIMIT)}\n[...truncated]` : entry.text);
    lines.push("--- END SCENE ---", "");
  }
  lines.push(`Analyze all scene texts above for evidence about the character ${name} and return a JSON object with exactly these fields:`, "");
  lines.push(
    "{",
    '  "ai_summary": "string",',
    '  "observations": {',
    ...CATEGORY_HINTS.map(([c, hint], i) => `    "${c}": ${hint}${i < CATEGORY_HINTS.length - 1 ? "," : ""}`),
    "  },",
    '  "alias_evidence": [{ "alias": "string", "occurrences": number, "context": "string" }]',
    "}",
  );
  const aliasList = knownAliases.length ? ` (${knownAliases.join(", ")})` : "";
  lines.push(
    "",
    "Field definitions:",
    "- ai_summary: A single narrative paragraph (3-6 sentences) summarizing how this character presents in the manuscript as written. This is a diagnostic mirror — describe what the text shows, not what the author may intend. Do not editorialize or suggest improvements.",
    "- observations: Evidence-backed structured breakdown of the character across seven categories. Each observation must include:",
    "  - trait: A concise factual statement about the character.",
    "  - evidence: A specific quote or paraphrase from the text supporting this observation.",
    `  - confidence: ${quoted("high")} (explicit textual support), ${quoted("medium")} (strong implication), or ${quoted("low")} (tentative inference from limited data).`,
    `- observations.relationship_cues: Additionally includes ${quoted("related_character")} — the name of the other character in the relationship. Use known character names when possible.`,
    "- observations.contradictions: Places where the character's behavior, appearance, or voice contradicts itself across scenes, or contradicts the author's description. Only report genuine contradictions supported by evidence.",
    `- alias_evidence: Detected alternative names, titles, nicknames, or references used for this character in the text. Include the number of occurrences and a brief context description of where/how the alias appears. Do NOT include the character's primary name (${name}). Do NOT include names already in the known aliases list${aliasList}.`,
    "",
    "Important behavioral rules:",
    "- Only report what the manuscript text explicitly shows. Never invent traits.",
    "- If a category has no evidence, return an empty array.",
    "- The ai_summary must be grounded in textual evidence, not speculation.",
    "- Alias detection should only report names/references that clearly refer to this character.",
    "- Never fabricate information. Never hallucinate.",
    "",
    "Respond with the JSON object only.",
  );
  return lines.join("\n");
}
