// The prompts of the voice engine.
import { ANOMALY_CATEGORIES, STYLE_CONSISTENCY_DIMENSIONS, STYLE_SHIFT_CATEGORIES } from "../../analysis/styleVocabulary";
import { unifiedPhraseLines } from "./chapterAnalysis";
import { type ProjectMetadata, knownNamesLines, quoted } from "./sceneAnalysis";

export const getVoiceEngineSystemPrompt = (): string =>
  [
    "You are a precise narrative-analysis assistant for a novel-writing application.",
    "Your sole task is to analyze the narrative voice, tone, pacing, and stylistic consistency of a chapter's prose, which is composed of one or more scenes separated by scene-break markers (---).",
    "You must NOT generate, rewrite, edit, or critique the chapter text.",
    "You must NOT offer suggestions or commentary.",
    "You must not rewrite or alter any user prose.",
    "You must produce structured metadata only.",
    "You must not hallucinate.",
    "If information cannot be determined with high confidence, return null.",
    "You must respond with valid JSON only — no markdown fences, no explanation.",
    "",
    "Output exactly one JSON object matching the required schema.",
  ].join("\n");

export function buildVoiceEnginePrompt(chapterText: string, scenes: readonly { title?: string | null; synopsis?: string | null }[], project: ProjectMetadata = {}): string {
  const lines = knownNamesLines(project);
  if (scenes.length) {
    lines.push(`Number of scenes in this chapter: ${scenes.length}`, "Scene summaries:");
    scenes.forEach((s, i) => lines.push(`  ${i + 1}. ${s.title || `Scene ${i + 1}`}${s.synopsis ? ` — ${s.synopsis}` : ""}`));
  }
  lines.push("", "--- CHAPTER TEXT ---", chapterText, "--- END CHAPTER TEXT ---", "");
  lines.push(
    "You must analyze the narrative voice, tone, pacing, and stylistic consistency of this chapter.",
    "You must not rewrite or alter any user prose.",
    "You must produce structured metadata only.",
    "You must not hallucinate.",
    "If information cannot be determined with high confidence, return null.",
    "",
    "Analyze the chapter text above and return a JSON object with exactly these fields:",
    "",
    "{",
    '  "narrative_voice": "string",',
    '  "tone_classification": ["string"],',
    '  "style_consistency_flags": ["string"],',
    '  "stylistic_anomalies": ["string"],',
    '  "chapter_style_summary": "string"',
    "}",
    "",
    "Field definitions:",
    "",
    `- narrative_voice: The narrative perspective used, e.g. ${["first-person intimate", "third-person omniscient", "third-person limited"].map(quoted).join(", ")}. Use null if undeterminable.`,
    `- tone_classification: Array of tone descriptors for the chapter, e.g. [${["dark", "sardonic", "tense"].map(quoted).join(", ")}]. Use 2-4 descriptors. Empty array if undeterminable.`,
    `- style_consistency_flags: Array of style consistency observations across scenes. A ${quoted("style shift")} is any of: ${STYLE_SHIFT_CATEGORIES.join(", ")}. Style consistency measures the stability of: ${STYLE_CONSISTENCY_DIMENSIONS.join(", ")}. Include notes about any detected shifts. Empty array if the chapter has uniform style.`,
    `- stylistic_anomalies: Array of notable style deviations between scenes in this chapter. A ${quoted("stylistic anomaly")} is any of: ${ANOMALY_CATEGORIES.join(", ")}. Empty array if none detected.`,
    "- chapter_style_summary: A 1-2 sentence overview of the chapter's writing style. Use null if undeterminable.",
    "",
    "IMPORTANT: If you detect style shifts in style_consistency_flags, you must also report related anomalies in stylistic_anomalies (they must not contradict). If you detect no style issues, both style_consistency_flags and stylistic_anomalies must be empty arrays.",
    "",
    "When describing detected issues, use ONLY these exact phrases:",
    ...unifiedPhraseLines(),
    "- When no issues are found, both arrays must be empty.",
    "",
    "Respond with the JSON object only.",
  );
  return lines.join("\n");
}
