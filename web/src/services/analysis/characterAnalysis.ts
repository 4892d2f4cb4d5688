// The character analysis: every scene that lists the character, one request, and the write of
// the summary, the observations and newly detected aliases.
import { buildM4UserPrompt, getM4SystemPrompt, type SceneTextEntry } from "../ai/prompts/characterAnalysis";
import { type M4Result, checkHostedM4, validateM4Response } from "../ai/validators/characterAnalysis";
import { requestAnalysis } from "./analysisRequest";
import { needsCharacterAnalysis, scenePlainText } from "./freshness";
import { type AnalysisPorts, nowIso, projectMetadata } from "./ports";

export type CharacterAnalysisResult = { ok: true; skipped?: true } | { ok: false; error: string; code?: string };

export async function analyzeCharacter(characterId: string, ports: AnalysisPorts, options: { force?: boolean; signal?: AbortSignal } = {}): Promise<CharacterAnalysisResult> {
  try {
    const character = ports.characters().find((c) => c.id === characterId);
    if (!character) return { ok: false, error: "Character not found." };
    const allScenes = ports.scenes();
    if (!options.force && !needsCharacterAnalysis(character, allScenes)) return { ok: true, skipped: true };
    const scenes = allScenes.filter((s) => (s.characters ?? []).includes(characterId));
    if (scenes.length === 0) {
      console.warn(`[CharacterAnalysis] ${character.name} appears in no analysed scene.`);
      return { ok: false, error: "Character does not appear in any analyzed scenes." };
    }
    const chapters = ports.chapters();
    const sceneTexts: SceneTextEntry[] = scenes
      .map((s) => ({ chapterTitle: chapters.find((c) => c.id === s.chapterId)?.title || "Untitled", sceneTitle: s.title || "Untitled", text: scenePlainText(s) }))
      .filter((e) => e.text.trim() !== "");
    if (sceneTexts.length === 0) return { ok: false, error: "No scene content available for analysis." };
    const aliases = character.aliases ?? [];
    const description = character.profile?.description ?? "";
    const project = projectMetadata(ports);
    const reply = await requestAnalysis({
      kind: "m4_character",
      payload: () => ({ characterName: character.name, aliases, description, sceneTexts, projectMetadata: project }),
      systemPrompt: getM4SystemPrompt,
      userPrompt: () => buildM4UserPrompt(character.name, aliases, description, sceneTexts, project),
      options: { maxTokens: 8192 },
      signal: options.signal,
      validateText: validateM4Response,
      checkHosted: checkHostedM4,
      usageLabel: "m4_character",
      requestFailed: "AI request failed.",
    });
    if (!reply.ok) {
      console.warn(`[CharacterAnalysis] ${character.name}: ${reply.error}`);
      return { ok: false, error: reply.error, ...(reply.code ? { code: reply.code } : {}) };
    }
    writeM4Metadata(characterId, reply.data, ports);
    return { ok: true };
  } catch (error) {
    return { ok: false, error: (error instanceof Error && error.message) || "Unexpected error during character analysis." };
  }
}

export function writeM4Metadata(characterId: string, metadata: M4Result, ports: AnalysisPorts): void {
  const character = ports.characters().find((c) => c.id === characterId);
  if (!character) return;
  const now = nowIso();
  const known = new Set([...(character.aliases ?? []), ...(character.aiAliases ?? [])].map((a) => a.trim().toLowerCase()));
  // A hosted result comes unchecked: entries without a text alias teach nothing.
  const evidence: unknown[] = Array.isArray(metadata.alias_evidence) ? metadata.alias_evidence : [];
  const learned = evidence
    .map((a) => (typeof (a as { alias?: unknown })?.alias === "string" ? (a as { alias: string }).alias.trim() : "")).filter((a) => a !== "" && !known.has(a.toLowerCase()));
  ports.updateCharacter(characterId, {
    aiSummary: metadata.ai_summary ?? null,
    aiObservations: metadata.observations ?? null,
    aiAliases: [...(character.aiAliases ?? []), ...learned],
    lastAnalyzedAt: now,
    modifiedAt: now,
  });
  ports.detectDuplicates();
}
