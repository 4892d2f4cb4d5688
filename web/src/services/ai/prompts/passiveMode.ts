// The prompts of the background analysis of the active scene: only its Scene Context Envelope.
import { quoted } from "./sceneAnalysis";

export interface SceneContextEnvelope {
  sceneId: string;
  sceneTitle: string;
  sceneText: string;
  scenePosition: { chapterIndex: number; sceneIndexInChapter: number; globalSceneIndex: number; totalScenesInChapter: number };
  adjacentSceneTitles: { previous: string | null; next: string | null };
  chapterTitle: string | null;
  existingMetadata: {
    pov: string | null;
    locationId: string | null;
    characters: string[];
    purpose: string[];
    tensionLevel: number | null;
    narrativeBeats: string[];
    continuityFlags: string[];
    inferredLocation: string | null;
    inferredDate: string | null;
    timelineDate: string | null;
    timelineLabel: string | null;
  };
}

const FIELDS: [string, string, string][] = [
  ["charactersPresent", '["<character name as it appears in text>"]', "[]"],
  ["characterAliases", '{ "<name>": ["<alias1>", "<alias2>"] }', "{}"],
  ["povCharacter", '"<name or null>"', "null"],
  ["scenePurpose", '["<purpose tag>"]', "[]"],
  ["tensionLevel", "<0-10 integer>", "5"],
  ["plotThreads", '["<thread description>"]', "[]"],
  ["sceneType", '"<exposition | action | dialogue | reflection | transition | climax | resolution>"', '"exposition"'],
  ["continuityFlags", '["<flag description>"]', "[]"],
  ["inferredLocation", '"<location name or null>"', "null"],
  ["inferredDate", '"<date/time description or null>"', "null"],
  ["narrativeBeats", '["<beat description>"]', "[]"],
  ["dialogueNarrationRatio", "<0.0-1.0 float, where 1.0 = all dialogue>", "0.5"],
  ["worldSettingFacts", '["<fact extracted from text>"]', "[]"],
  ["emotionalTone", '"<dominant emotional tone>"', '"neutral"'],
  ["contradictions", '["<contradiction description>"]', "[]"],
];

export const getPassiveModeSystemPrompt = (): string =>
  [
    "You are a deterministic metadata extraction engine for a novel-writing application.",
    "Your sole task is to analyze the provided scene text and extract structured metadata.",
    "",
    "Rules:",
    ...[
      "You must NOT generate, rewrite, suggest, or critique prose.",
      "You must NOT suggest plot ideas, character changes, or creative directions.",
      "You must NOT modify the scene text in any way.",
      "You must respond with valid JSON only — no markdown fences, no explanation, no commentary.",
      "Output a single JSON object with the fields specified in the schema below.",
      "Every extracted value must be grounded in explicit textual evidence from the scene.",
      "Never fabricate information not present in the scene text.",
      "If a field cannot be determined from the text, use the specified default value.",
      "Use neutral, analytical phrasing in all string values.",
      "Be deterministic: the same scene text must always produce the same metadata.",
    ].map((r) => `- ${r}`),
    "",
    "You have access ONLY to the Scene Context Envelope provided. You must not infer, assume, or reference any information outside this envelope. This includes:",
    ...["No assumptions about events in other scenes", "No assumptions about the broader narrative arc", "No assumptions about characters not mentioned in the text", "No use of world knowledge beyond what the text explicitly states"].map((r) => `- ${r}`),
    "",
    "## Output Schema",
    "",
    "{",
    ...FIELDS.map(([name, hint], i) => `  "${name}": ${hint}${i < FIELDS.length - 1 ? "," : ""}`),
    "}",
    "",
    "Field defaults when not determinable:",
    ...FIELDS.map(([name, , def]) => `- ${name}: ${def}`),
  ].join("\n");

export function formatEnvelopeForPrompt(envelope: SceneContextEnvelope): string {
  const p = envelope.scenePosition;
  const blocks = [
    `Scene ID: ${envelope.sceneId}`,
    `Scene Title: ${quoted(envelope.sceneTitle)}`,
    `Scene Position: Chapter ${p.chapterIndex + 1}, Scene ${p.sceneIndexInChapter + 1} of ${p.totalScenesInChapter} (global position: ${p.globalSceneIndex + 1})`,
  ];
  const { previous, next } = envelope.adjacentSceneTitles;
  if (previous || next) {
    const lines = ["Adjacent Scene Titles:"];
    if (previous) lines.push(`Previous scene: ${quoted(previous)}`);
    if (next) lines.push(`Next scene: ${quoted(next)}`);
    blocks.push(lines.join("\n"));
  } else blocks.push("Adjacent Scene Titles: None");
  if (envelope.chapterTitle) blocks.push(`Chapter Title: ${quoted(envelope.chapterTitle)}`);
  const m = envelope.existingMetadata;
  const meta: string[] = [];
  const add = (label: string, value: string | null) => value !== null && value !== "" && meta.push(`${label}${value}`);
  add("POV: ", m.pov);
  add("Location ID: ", m.locationId);
  add("Tagged characters: ", m.characters.length ? m.characters.join(", ") : null);
  add("Purpose: ", m.purpose.length ? m.purpose.join(", ") : null);
  add("Tension level: ", m.tensionLevel === null ? null : String(m.tensionLevel));
  add("Narrative beats: ", m.narrativeBeats.length ? m.narrativeBeats.join("; ") : null);
  add("Continuity flags: ", m.continuityFlags.length ? m.continuityFlags.join("; ") : null);
  add("Inferred location: ", m.inferredLocation);
  add("Inferred date: ", m.inferredDate);
  add("Timeline date: ", m.timelineDate);
  add("Timeline label: ", m.timelineLabel);
  blocks.push(meta.length ? ["Existing Scene Metadata:", ...meta].join("\n") : "Existing Scene Metadata: None");
  blocks.push(`--- SCENE TEXT ---\n${envelope.sceneText}\n--- END SCENE TEXT ---`);
  return blocks.join("\n\n");
}
