// The prompts of the insights summary and of a follow-up question on one domain.
import type { GuidanceCard, ProjectVoiceMetadata } from "../../analysis/records";
import { DOMAIN_KEYS } from "../schemas/analysisSchemas";
import { quoted } from "./sceneAnalysis";

export const DOMAIN_LABELS: Record<string, string> = {
  dashboard: "Manuscript Health",
  structureOverview: "Structure & Arc",
  storyline: "Storyline & Flow",
  tensionPlot: "Tension Plot",
  pacingHeatmap: "Pacing Distribution",
  characterTracking: "Character Tracking",
  continuity: "Continuity",
  themesMotifs: "Themes & Motifs",
  voiceDashboard: "Voice & Style",
};

const INSTRUCTIONS: Record<string, [string, string]> = {
  dashboard: [
    "Summarize the manuscript's overall health: dialogue balance across chapters, chapter length distribution, and POV patterns. Highlight anything that stands out as a strength or concern. Reference specific chapter names, numbers, or percentages.",
    "Provide one sentence of interpretive coaching about what the overall balance pattern means for how readers will experience the manuscript.",
  ],
  structureOverview: [
    "Assess the act structure, chapter progression, and narrative arc shape. Note whether the manuscript builds momentum effectively or has structural unevenness. Reference specific act proportions or chapter positions.",
    "Provide one sentence of interpretive coaching about what this structural shape typically signals for narrative momentum.",
  ],
  storyline: [
    "Evaluate the chronological flow, POV rotation patterns, and scene density. Note whether the story maintains forward momentum or has sections that stall. Reference specific chapters or POV patterns.",
    "Provide one sentence of interpretive coaching about what this flow pattern means for reader engagement.",
  ],
  tensionPlot: [
    "Describe the tension arc shape across the manuscript: where peaks and valleys occur, whether there are flat areas that may lose readers, and how the climactic build works. Reference specific chapters by name.",
    "Provide one sentence of interpretive coaching about what this tension shape means for the reading experience.",
  ],
  pacingHeatmap: [
    "Assess pacing distribution and variety across chapters. Note whether fast and slow sections cluster in ways that help or hinder the reading experience. Reference specific chapters or pacing runs.",
    "Provide one sentence of interpretive coaching about what this pacing pattern means for how readers move through the story.",
  ],
  characterTracking: [
    "Evaluate character prominence and presence patterns. Note any significant presence gaps, whether ensemble balance serves the story, and which characters dominate. Reference character names and chapter counts.",
    "Provide one sentence of interpretive coaching about what this presence pattern means for reader connection to the characters.",
  ],
  continuity: [
    "Summarize continuity flag patterns: severity distribution, which chapters have the most issues, and whether the flags suggest systemic problems or isolated incidents. Reference specific chapters and flag counts.",
    "Provide one sentence of interpretive coaching about what this continuity pattern means for reader trust in the story world.",
  ],
  themesMotifs: [
    "Identify thematic clusters from tone data and describe how the tonal landscape evolves across the manuscript. Note any tonal shifts that may be intentional or jarring. Reference specific chapters or tone patterns.",
    "Provide one sentence of interpretive coaching about what this thematic pattern means for tonal cohesion.",
  ],
  voiceDashboard: [
    "Assess voice consistency across the manuscript, noting any tonal shifts, stylistic pattern changes, or areas where the narrative voice drifts. Reference specific chapters or patterns.",
    "Provide one sentence of interpretive coaching about what this voice pattern means for the author's stylistic identity.",
  ],
};

export interface InsightsChapter {
  id: string;
  title?: string | null;
  lastAnalyzedAt?: string | null;
  synopsis?: string | null;
  arcSummary?: unknown;
  pacing?: unknown;
  pacingClassification?: unknown;
  tensionPlot?: readonly unknown[] | null;
  characterTracking?: Record<string, unknown> | null;
  continuityFacts?: readonly unknown[] | null;
  continuityFlags?: readonly unknown[] | null;
  tone?: readonly unknown[] | null;
  narrativeVoice?: unknown;
  styleConsistency?: unknown;
  dialogueRatio?: unknown;
}
export interface InsightsScene {
  chapterId?: string | null;
  wordCount?: number | null;
  pov?: string | null;
}

/** The text itself, or its first n − 1 characters and an ellipsis. */
export const cutText = (text: string, n: number): string => (text.length <= n ? text : `${text.slice(0, n - 1)}…`);
const present = (v: unknown): v is string => typeof v === "string" && v !== "";
const continuityCount = (c: InsightsChapter) => (c.continuityFacts?.length ? c.continuityFacts.length : (c.continuityFlags?.length ?? 0));

function tensionStats(plot: readonly unknown[] | null | undefined): string | null {
  if (!plot?.length) return null;
  const values = plot.map((p) => (typeof p === "number" ? p : typeof p === "object" && p !== null && typeof (p as { value?: unknown }).value === "number" ? (p as { value: number }).value : 0));
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return `avg=${mean.toFixed(1)}, range=${Math.min(...values)}-${Math.max(...values)}, points=${values.length}`;
}

const chapterWords = (c: InsightsChapter, scenes: readonly InsightsScene[]) => {
  const own = scenes.filter((s) => s.chapterId === c.id);
  return { words: own.reduce((sum, s) => sum + (s.wordCount || 0), 0), count: own.length };
};

function chapterBlock(c: InsightsChapter, i: number, scenes: readonly InsightsScene[], full: boolean): string {
  const { words, count } = chapterWords(c, scenes);
  const lines = [`Chapter ${i}: ${quoted(c.title || "Untitled")}`];
  const pacing = present(c.pacing) ? c.pacing : "unknown";
  const dialogue = typeof c.dialogueRatio === "number" ? `${Math.round(c.dialogueRatio * 100)}%` : "unknown";
  lines.push(`  Words: ${words}, Scenes: ${count}, Dialogue: ${dialogue}`);
  lines.push(full ? `  Pacing: ${pacing}, Classification: ${present(c.pacingClassification) ? c.pacingClassification : "unknown"}` : `  Pacing: ${pacing}`);
  if (present(c.synopsis)) lines.push(`  Synopsis: ${cutText(c.synopsis, 120)}`);
  if (full && present(c.arcSummary)) lines.push(`  Arc: ${cutText(c.arcSummary, 120)}`);
  const tension = tensionStats(c.tensionPlot);
  if (tension) lines.push(`  Tension: ${tension}`);
  const names = Object.keys(c.characterTracking ?? {});
  if (names.length) lines.push(`  Characters: ${names.slice(0, 8).join(", ")}`);
  if (continuityCount(c) > 0) lines.push(`  Continuity flags: ${continuityCount(c)}`);
  const tones = (c.tone ?? []).filter(present);
  if (tones.length) lines.push(`  Tone: ${tones.slice(0, 5).join(", ")}`);
  if (full && present(c.narrativeVoice)) lines.push(`  Voice: ${cutText(c.narrativeVoice, 80)}`);
  if (full && c.styleConsistency === false) lines.push("  Style consistency: issues detected");
  return lines.join("\n");
}

const analysed = (chapters: readonly InsightsChapter[]) => chapters.filter((c) => c.lastAnalyzedAt);

export function getInsightsSummarySystemPrompt(): string {
  const template = {
    domains: Object.fromEntries(DOMAIN_KEYS.map((k) => [k, { description: "1-2 sentences", guidance: "1 sentence" }])),
    guidance: Object.fromEntries(
      DOMAIN_KEYS.map((k) => [k, k === "dashboard" ? [{ title: "short title", description: "1-2 sentences", severity: "high|medium|low|strength", chapterIndex: 3 }] : []]),
    ),
  };
  return [
    "You are a narrative coach providing concise, data-driven feedback on a manuscript.",
    "",
    "Your task is to produce a JSON object with narrative summaries for 9 analysis domains. Each domain summary has TWO fields:",
    "",
    `- ${quoted("description")}: 1-2 sentences describing what the data reveals about THIS specific manuscript (observation). Reference specific chapter names, character names, numbers, or percentages from the data.`,
    `- ${quoted("guidance")}: exactly 1 sentence of interpretive coaching about what the pattern typically means or how to think about it. This should add interpretive value beyond the observation.`,
    "",
    `Use coaching language throughout: supportive but honest. Use ${quoted("could")} and ${quoted("may")} rather than ${quoted("will")} and ${quoted("must")}. Be specific to THIS manuscript — never use generic advice that could apply to any book.`,
    "",
    "You will also produce 0-3 actionable guidance cards per domain. Each card is a short, prescriptive coaching tip that references specific manuscript data (chapter names, character names, numbers). Cards should:",
    "",
    `- Use prescriptive coaching language: ${quoted("Consider…")}, ${quoted("You could…")}, ${quoted("Try…")}`,
    "- Reference specific data (chapter names, character names, percentages, counts)",
    `- Include strengths (severity ${quoted("strength")}) alongside issues — celebrate what works`,
    "- Be actionable: tell the author what to consider doing, not just what you observe",
    `- Each card has a severity: ${quoted("high")} (significant concern), ${quoted("medium")} (worth attention), ${quoted("low")} (minor suggestion), ${quoted("strength")} (something working well)`,
    `- If the guidance references a specific chapter, include its 1-based chapterIndex (matching the ${quoted("Chapter N")} numbering in the data). Omit chapterIndex for guidance about the manuscript as a whole.`,
    "",
    "Respond with ONLY a JSON object. No markdown fences, no explanation, no preamble.",
    "",
    "The JSON must have this exact shape:",
    JSON.stringify(template, null, 2),
  ].join("\n");
}

function povLine(scenes: readonly InsightsScene[]): string {
  const counts = new Map<string, number>();
  for (const s of scenes) if (s.pov) counts.set(s.pov, (counts.get(s.pov) ?? 0) + 1);
  if (counts.size === 0) return "No POV data";
  return [...counts.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 5)
    .map(([pov, n]) => `${pov} (${n} scenes)`)
    .join(", ");
}

export function buildInsightsSummaryUserPrompt(chapters: readonly InsightsChapter[], scenes: readonly InsightsScene[], genre: string | null, voice: ProjectVoiceMetadata | null): string {
  const done = analysed(chapters);
  const words = scenes.reduce((sum, s) => sum + (s.wordCount || 0), 0);
  const out = [
    "--- MANUSCRIPT DATA ---",
    "",
    `Genre: ${genre || "Not specified"}`,
    `Total: ${words.toLocaleString()} words, ${chapters.length} chapters, ${scenes.length} scenes`,
    `Analyzed: ${done.length}/${chapters.length} chapters`,
    `POV: ${povLine(scenes)}`,
    "",
    "--- CHAPTER DATA ---",
    "",
    done.map((c, i) => chapterBlock(c, i + 1, scenes, true)).join("\n\n"),
    "",
    "--- PROJECT VOICE SUMMARY ---",
    "",
  ];
  const parts: string[] = [];
  if (voice) {
    if (voice.project_narrative_voice_summary) parts.push(`Narrative voice: ${cutText(voice.project_narrative_voice_summary, 200)}`);
    if (voice.project_tone_summary) parts.push(`Tone: ${cutText(voice.project_tone_summary, 200)}`);
    if (voice.project_style_consistency_summary) parts.push(`Style consistency: ${cutText(voice.project_style_consistency_summary, 200)}`);
    if (voice.project_stylistic_anomalies?.length) parts.push(`Anomalies: ${voice.project_stylistic_anomalies.slice(0, 5).join("; ")}`);
  }
  out.push(...(parts.length ? parts : ["No project voice data available."]));
  out.push("", "--- DOMAIN INSTRUCTIONS ---", "", `For each domain key, produce a ${quoted("description")} and a ${quoted("guidance")} field as described:`, "");
  for (const key of DOMAIN_KEYS) out.push(`- ${key}:`, `    description: ${INSTRUCTIONS[key]![0]}`, `    guidance: ${INSTRUCTIONS[key]![1]}`);
  out.push("", "--- END ---", "", "Produce the JSON object now.");
  return out.join("\n");
}

export const getFollowUpSystemPrompt = (domain: string): string => {
  const label = DOMAIN_LABELS[domain] ?? domain;
  return [
    "You are a narrative coach helping an author understand their manuscript in depth.",
    "",
    `You previously provided a brief summary of the ${quoted(label)} analysis domain. The author now wants more detail. Provide a thorough, specific answer to their question.`,
    "",
    "Guidelines:",
    "- Reference specific chapters by name, character names, and concrete numbers from the data.",
    `- Use coaching language: supportive but honest. Use ${quoted("could")} and ${quoted("may")} rather than ${quoted("will")} and ${quoted("must")}.`,
    "- Be specific to THIS manuscript — never use generic advice.",
    "- Keep your response to 3-5 paragraphs. Be detailed but focused.",
    "- Write in plain prose paragraphs — no JSON, no bullet lists, no markdown formatting.",
  ].join("\n");
};

export function buildFollowUpUserPrompt(
  domain: string,
  summary: string,
  cards: readonly GuidanceCard[],
  analysedChapters: readonly InsightsChapter[],
  scenes: readonly InsightsScene[],
  genre: string | null,
  question: string,
): string {
  const label = DOMAIN_LABELS[domain] ?? domain;
  return [
    `--- DOMAIN: ${label} ---`,
    `Genre: ${genre || "Not specified"}`,
    ["--- YOUR PREVIOUS SUMMARY ---", summary].join("\n"),
    ["--- GUIDANCE CARDS ---", cards.length ? cards.map((c) => `- [${c.severity}] ${c.title}: ${c.description}`).join("\n") : "No guidance cards."].join("\n"),
    ["--- CHAPTER DATA ---", analysedChapters.map((c, i) => chapterBlock(c, i + 1, scenes, false)).join("\n\n")].join("\n"),
    ["--- AUTHOR'S QUESTION ---", question].join("\n"),
    "--- END ---",
    "Answer the author's question with specific, detailed analysis.",
  ].join("\n\n");
}
