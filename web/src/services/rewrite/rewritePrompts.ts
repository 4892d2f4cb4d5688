// The system and user prompts of the four rewrite operations sent with the author's own key.

export interface PromptOptions {
  espData?: unknown;
  selectionText?: string | null;
}

/** The author's style profile ahead of a user prompt; empty without a profile. */
export function stylePreamble(espData: unknown): string {
  if (espData === null || espData === undefined) return "";
  return [
    "## Author's Style Profile",
    JSON.stringify(espData, null, 2),
    "",
    "Calibrate all suggestions to the author's established voice.",
    "Do not flatten, homogenise or \"correct\" patterns that are consistent with this profile.",
    "",
  ].join("\n");
}

const textBlock = (text: string) => ["--- SCENE TEXT ---", text, "--- END SCENE TEXT ---"];
const passage = (sceneText: string, selectionText?: string | null) => (selectionText ? selectionText : sceneText);

export const getRewriteSceneSystemPrompt = (): string =>
  [
    "You are an expert literary editor. Rewrite the text you are given according to the requested rewrite mode and focus dimensions.",
    "Preserve the author's voice, every element of meaning and all continuity (names, facts, events, order of beats).",
    "When an author's style profile is given, match its sentence rhythm, vocabulary level, tonal register and structural habits.",
    "Return ONLY the rewritten text — no explanation, no commentary, no markup.",
    "Maintain the same paragraph structure as the original (separate paragraphs with blank lines).",
  ].join("\n");

export function buildRewriteSceneUserPrompt(sceneText: string, options: PromptOptions & { mode?: string; dimensions?: string[] } = {}): string {
  const parts = [stylePreamble(options.espData), `Rewrite mode: ${(options.mode ?? "meaning_preserving").replace(/_/g, " ")}`];
  if (options.dimensions && options.dimensions.length > 0) parts.push(`Focus dimensions: ${options.dimensions.join(", ")}`);
  parts.push("", ...textBlock(passage(sceneText, options.selectionText)));
  return parts.join("\n");
}

export const getLineEditSystemPrompt = (): string =>
  [
    "You are a meticulous line editor. Suggest sentence-level micro-edits that improve clarity, rhythm, diction and flow without altering meaning.",
    "When an author's style profile is given, every suggestion must fit it.",
    "Return a JSON array. Each object has exactly these fields:",
    '- "originalSentence": the exact sentence from the text, copied verbatim',
    '- "editedSentence": the improved sentence',
    '- "editType": one of "CLARITY", "RHYTHM", "DICTION", "STRUCTURAL_SMOOTHING", "VOICE_SAFE"',
    '- "rationale": one short sentence on why the edit helps',
    "Only include sentences that genuinely benefit from an edit. Return an empty array for clean text.",
    "Respond with valid JSON only — no markdown fences, no explanation outside the JSON.",
  ].join("\n");

export function buildLineEditUserPrompt(sceneText: string, options: PromptOptions = {}): string {
  const what = options.selectionText ? "selected passage" : "text";
  return [stylePreamble(options.espData), `Line-edit the following ${what}:`, "", passage(sceneText, options.selectionText)].join("\n");
}

export const getExpansionSystemPrompt = (): string =>
  [
    "You are an expert fiction writer. Enrich thin prose with sensory detail, character interiority, environmental texture and emotional depth.",
    "Preserve every narrative beat, the order of events and the author's voice; when a style profile is given, write in its style.",
    "The expanded version should be noticeably richer and longer than the original.",
    "Return ONLY the expanded text — no explanation, no commentary, no markup.",
    "Maintain the same paragraph structure as the original (separate paragraphs with blank lines).",
  ].join("\n");

export function buildExpansionUserPrompt(sceneText: string, options: PromptOptions & { targetWordCount?: number } = {}): string {
  const parts = [stylePreamble(options.espData)];
  if (options.targetWordCount) parts.push(`Target word count: approximately ${options.targetWordCount} words`);
  parts.push("", ...textBlock(passage(sceneText, options.selectionText)));
  return parts.join("\n");
}

export const getDialogueSystemPrompt = (): string =>
  [
    "You are a dialogue expert for fiction. Look for voice inconsistency between characters, unnatural speech, missed subtext, imbalance in exchanges and a lack of differentiation between speakers.",
    "Do not flag choices that are consistent with the author's style profile when one is given.",
    "Return a JSON array. Each object has exactly these fields: \"character\", \"issue\", \"excerpt\", \"suggestion\", \"severity\" (\"high\", \"medium\" or \"low\").",
    "Return an empty array when there are no issues.",
    "Respond with valid JSON only — no markdown fences, no explanation outside the JSON.",
  ].join("\n");

export function buildDialogueUserPrompt(chapterText: string, options: { espData?: unknown } = {}): string {
  return [
    stylePreamble(options.espData),
    "Analyze the dialogue in the following chapter text. Identify issues with character voice consistency, unnatural speech, missed subtext opportunities, and dialogue balance.",
    "",
    chapterText,
  ].join("\n");
}
