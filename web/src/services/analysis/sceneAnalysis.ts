// The scene analysis: one request per scene and the write of its validated result.
import { buildM2UserPrompt, getM2SystemPrompt } from "../ai/prompts/sceneAnalysis";
import { M2_SCENE_ANALYSIS_SCHEMA } from "../ai/schemas/analysisSchemas";
import { type M2Result, checkM2Value, validateM2Response } from "../ai/validators/sceneAnalysis";
import type { SceneRecord } from "../project/manuscript";
import { type AnalysisReply, requestAnalysis } from "./analysisRequest";
import { hashAnalyzedContent, scenePlainText } from "./freshness";
import { type AnalysisCharacter, type AnalysisPorts, nowIso, projectMetadata } from "./ports";

export function sceneMetadataOf(scene: SceneRecord, ports: AnalysisPorts) {
  const location = scene.locationId ? ports.locations().find((l) => l.id === scene.locationId) : undefined;
  return {
    title: scene.title ?? "",
    synopsis: scene.synopsis ?? "",
    explicitLocation: location?.name ?? null,
    explicitDate: scene.timelineDate ?? null,
    explicitTimelinePosition: scene.timelineLabel ?? null,
  };
}

export interface SceneRequestOptions {
  signal?: AbortSignal;
  /** The single-chapter form: the schema goes with the own-key request. */
  withSchema?: boolean;
  usageLabel?: string | null;
  requestFailed?: string;
}

/** The scene request over `text`, the scene's plain text as taken by the caller. */
export function requestSceneAnalysis(scene: SceneRecord, text: string, ports: AnalysisPorts, options: SceneRequestOptions = {}): Promise<AnalysisReply<M2Result>> {
  const sceneMetadata = sceneMetadataOf(scene, ports);
  const project = projectMetadata(ports);
  return requestAnalysis({
    kind: "m2_scene",
    payload: () => ({ sceneText: text, sceneMetadata, projectMetadata: project }),
    systemPrompt: getM2SystemPrompt,
    userPrompt: () => buildM2UserPrompt(text, sceneMetadata, project),
    options: options.withSchema ? { schema: M2_SCENE_ANALYSIS_SCHEMA } : {},
    signal: options.signal,
    validateText: validateM2Response,
    checkHosted: checkM2Value,
    usageLabel: options.usageLabel ?? null,
    requestFailed: options.requestFailed ?? "Request failed.",
  });
}

const key = (s: string) => s.trim().toLowerCase();

/** The first character of that name, else the first with that author-given alias. */
export function resolveCharacterId(name: string, characters: readonly AnalysisCharacter[]): string | null {
  const k = key(name);
  return (characters.find((c) => key(c.name ?? "") === k) ?? characters.find((c) => (c.aliases ?? []).some((a) => key(a) === k)))?.id ?? null;
}

const emptyToNull = (v: string | null) => (v === null || v === "" ? null : v);

/**
 * Writes a validated result. `sentText` is the plain text the request carried and `sentAt` when
 * it was taken: when the scene changed meanwhile, the analysis is dated to that moment, so the
 * scene stays stale for its newer text.
 */
export function writeM2Metadata(sceneId: string, metadata: M2Result, ports: AnalysisPorts, sent?: { text: string; at: string }): void {
  const scene = ports.scenes().find((s) => s.id === sceneId);
  if (!scene) return;
  const characters = ports.characters();
  const now = nowIso();
  const current = scenePlainText(scene);
  const analysedText = sent?.text ?? current;
  const changed = sent !== undefined && analysedText !== current;
  const patch: Partial<SceneRecord> = {
    characters: metadata.characters_present.map((n) => resolveCharacterId(n, characters)).filter((id): id is string => id !== null),
    pov: metadata.pov_character === null ? null : resolveCharacterId(metadata.pov_character, characters),
    purpose: metadata.scene_purpose,
    tensionLevel: metadata.tension_level,
    narrativeBeats: metadata.narrative_beats,
    continuityFacts: metadata.continuity_facts,
    inferredLocation: emptyToNull(metadata.inferred_location),
    inferredDate: emptyToNull(metadata.inferred_date),
    inferredTimelinePosition: emptyToNull(metadata.inferred_timeline_position),
    modifiedAt: now,
    lastAnalyzedAt: changed ? sent.at : now,
    lastAnalyzedContentHash: hashAnalyzedContent(analysedText),
  };
  if (!scene.synopsis && metadata.synopsis) patch.synopsis = metadata.synopsis;
  if (!scene.locationId && metadata.inferred_location) {
    const location = ports.locations().find((l) => key(l.name) === key(metadata.inferred_location!));
    // The title stays even when it names this location: it is the author's.
    if (location) patch.locationId = location.id;
  }
  if (!scene.timelineDate && metadata.inferred_date) patch.timelineDate = metadata.inferred_date;
  if (!scene.timelineLabel && metadata.inferred_timeline_position) patch.timelineLabel = metadata.inferred_timeline_position;
  ports.updateScene(sceneId, patch);
}
