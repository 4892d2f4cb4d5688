// The prompts of the chapter analysis.
import { ANOMALY_CATEGORIES, STYLE_CONSISTENCY_DIMENSIONS, STYLE_SHIFT_CATEGORIES, UNIFIED_CONSISTENCY_FLAG, UNIFIED_STYLE_SHIFT, UNIFIED_STYLISTIC_ANOMALY, UNIFIED_TONAL_REVERSAL } from "../../analysis/styleVocabulary";
import { PACING_CLASSIFICATIONS, PACING_VALUES } from "../schemas/analysisSchemas";
import { FACT_HINT, type ProjectMetadata, factDefinitionLines, knownNamesLines, quoted, textAndSkeletonLines } from "./sceneAnalysis";

export interface ChapterMetadata {
  title?: string | null;
  synopsis?: string | null;
  sceneCount: number;
}

export const getM3SystemPrompt = (): string =>
  [
    "You are a precise narrative-analysis assistant for a novel-writing application.",
    "Your task is to extract structured metadata from a chapter's prose, which is composed of one or more scenes separated by scene-break markers (---).",
    "You must NOT rewrite or generate new prose.",
    "You must respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object matching the required schema.",
    "If a field cannot be determined from the text, use null for scalars, an empty array for arrays, or an empty object for objects.",
    "Never fabricate information that is not supported by the chapter text.",
    "",
    "For narrative-assessment fields (arc_summary, chapter_style_summary): be honest and direct.",
    "If the arc is weak, unresolved, or rushed — say so plainly. If the style is inconsistent or has",
    "problems — name them. Do not soften findings to spare the author's feelings. Writers use this",
    "tool to understand what is actually on the page, not to receive reassurance.",
  ].join("\n");

const M3_FIELDS: [string, string][] = [
  ["synopsis", '"string"'],
  ["arc_summary", '"string"'],
  ["tension_curve", "[number]"],
  ["pacing", '"string"'],
  ["continuity_facts", FACT_HINT],
  ["character_tracking", '{ "name": { "role": "string", "arc_contribution": "string" } }'],
  ["narrative_voice", '"string"'],
  ["tone", '["string"]'],
  ["pacing_classification", '"string"'],
  ["style_consistency", "boolean"],
  ["anomalies", '["string"]'],
  ["chapter_style_summary", '"string"'],
];

export function buildM3UserPrompt(chapterText: string, chapter: ChapterMetadata, project: ProjectMetadata = {}): string {
  const lines = knownNamesLines(project);
  if (chapter.title) lines.push(`Chapter title: ${quoted(chapter.title)}`);
  if (chapter.synopsis) lines.push(`Existing synopsis: ${quoted(chapter.synopsis)}`);
  lines.push(`Number of scenes in this chapter: ${chapter.sceneCount}`);
  lines.push(...textAndSkeletonLines("chapter", chapterText, M3_FIELDS));
  lines.push(
    "",
    "Field definitions:",
    "",
    "Chapter Intelligence:",
    "- synopsis: A 1-3 sentence chapter summary capturing the core events and outcome.",
    "- arc_summary: Honest assessment of the chapter's emotional/narrative arc. Describe what the arc does, then evaluate whether it works — does it resolve, feel earned, or fall flat? If the arc is incomplete, rushed, or dramatically inert, say so directly.",
    "- tension_curve: Array of integers 1-10 representing tension at evenly spaced intervals through the chapter. Use 5-10 data points proportional to chapter length.",
    `- pacing: One of ${PACING_VALUES.map(quoted).join(", ")}.`,
    "- continuity_facts: Array of factual details extracted from this chapter that could be checked for consistency across chapters. Each fact is an object with:",
    ...factDefinitionLines(),
    "  Only include facts that are concrete and verifiable (physical descriptions, stated dates/times, object states, spatial relationships, established rules). Do NOT include internal thoughts, emotions, interpretations, or atmospheric details. Empty array if none.",
    `- character_tracking: Object where keys are character names (use known character names when possible) and values are objects with ${quoted("role")} (their role in this chapter, e.g. ${["protagonist", "antagonist", "supporting", "mentioned"].map(quoted).join(", ")}) and ${quoted("arc_contribution")} (what happens to this character's arc in this chapter). Include only characters who appear or are meaningfully referenced.`,
    "",
    "Style Analysis:",
    `- narrative_voice: The narrative perspective used, e.g. ${["first-person intimate", "third-person omniscient", "third-person limited"].map(quoted).join(", ")}.`,
    `- tone: Array of tone descriptors for the chapter, e.g. [${["dark", "sardonic", "tense"].map(quoted).join(", ")}]. Use 2-4 descriptors.`,
    `- pacing_classification: The prose pacing style. One of ${PACING_CLASSIFICATIONS.map(quoted).join(", ")}.`,
    `- style_consistency: Boolean indicating whether writing style is consistent across all scenes in the chapter. Style consistency measures the stability of: ${STYLE_CONSISTENCY_DIMENSIONS.join(", ")}. A ${quoted("style shift")} is any of: ${STYLE_SHIFT_CATEGORIES.join(", ")}. True if uniform, false if notable shifts occur.`,
    `- anomalies: Array of notable style deviations between scenes in this chapter. A ${quoted("stylistic anomaly")} is any of: ${ANOMALY_CATEGORIES.join(", ")}. Empty array if none detected.`,
    "- chapter_style_summary: Honest 1-2 sentence assessment of the chapter's writing style. Describe the dominant style, then note whether it is effective or problematic. If there are style issues — inconsistency, overwriting, flat prose, mechanical dialogue — name them plainly.",
  );
  lines.push(
    "",
    "IMPORTANT: If style_consistency is false, the anomalies array must contain at least one entry describing the detected shift. If anomalies contains entries, style_consistency must be false. They must not contradict each other.",
  );
  lines.push("", "When describing detected issues, use ONLY these exact phrases:", ...unifiedPhraseLines(), "- When no issues are found, anomalies must be an empty array and style_consistency must be true.");
  lines.push("", "Respond with the JSON object only.");
  return lines.join("\n");
}

/** The four lines that fix the wording of findings, shared with the voice engine. */
export const unifiedPhraseLines = (): string[] => [
  `- For style shifts: ${quoted(UNIFIED_STYLE_SHIFT)}`,
  `- For tonal reversals: ${quoted(UNIFIED_TONAL_REVERSAL)}`,
  `- For stylistic anomalies: ${quoted(UNIFIED_STYLISTIC_ANOMALY)}`,
  `- For the generic consistency flag: ${quoted(UNIFIED_CONSISTENCY_FLAG)}`,
];
