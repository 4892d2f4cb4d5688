// The background analysis of the active scene: its Scene Context Envelope, the preconditions and
// one request with the scene's own text only.
import { type SceneContextEnvelope, formatEnvelopeForPrompt, getPassiveModeSystemPrompt } from "../ai/prompts/passiveMode";
import { sendRequest } from "../ai/router/AIRequestRouter";
import { PASSIVE_MODE_SCHEMA } from "../ai/schemas/analysisSchemas";
import { type PassiveSceneMetadata, parsePassiveReply } from "../ai/validators/passiveMode";
import { getAIApiKey } from "../aiSettings";
import type { ChapterRecord, SceneRecord } from "../project/manuscript";
import { htmlToPlainText } from "../project/htmlText";
import { errorText } from "./analysisRequest";

export type { PassiveSceneMetadata, SceneContextEnvelope };

export interface ManuscriptView {
  scenes: readonly SceneRecord[];
  chapters: readonly ChapterRecord[];
}

const textOrNull = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.map((x) => (typeof x === "string" ? x : JSON.stringify(x))) : []);
const byOrder = (scenes: readonly SceneRecord[], chapterId: string | null) => scenes.filter((s) => s.chapterId === chapterId).sort((a, b) => a.order - b.order);

export function buildSceneContextEnvelope(sceneId: string, view: ManuscriptView): SceneContextEnvelope | null {
  const scene = view.scenes.find((s) => s.id === sceneId);
  if (!scene) return null;
  const chapterIndex = view.chapters.findIndex((c) => c.id === scene.chapterId);
  const siblings = byOrder(view.scenes, scene.chapterId);
  const global = view.chapters.flatMap((c) => byOrder(view.scenes, c.id));
  const g = global.findIndex((s) => s.id === sceneId);
  return {
    sceneId: scene.id,
    sceneTitle: scene.title,
    sceneText: htmlToPlainText(scene.content ?? ""),
    scenePosition: { chapterIndex, sceneIndexInChapter: siblings.findIndex((s) => s.id === sceneId), globalSceneIndex: g, totalScenesInChapter: siblings.length },
    adjacentSceneTitles: { previous: g > 0 ? global[g - 1]!.title : null, next: g >= 0 && g < global.length - 1 ? global[g + 1]!.title : null },
    chapterTitle: textOrNull(view.chapters[chapterIndex]?.title),
    existingMetadata: {
      pov: textOrNull(scene.pov),
      locationId: textOrNull(scene.locationId),
      characters: strings(scene.characters),
      purpose: strings(scene.purpose),
      tensionLevel: typeof scene.tensionLevel === "number" ? scene.tensionLevel : null,
      narrativeBeats: strings(scene.narrativeBeats),
      continuityFlags: strings(scene.continuityFlags),
      inferredLocation: textOrNull(scene.inferredLocation),
      inferredDate: textOrNull(scene.inferredDate),
      timelineDate: textOrNull(scene.timelineDate),
      timelineLabel: textOrNull(scene.timelineLabel),
    },
  };
}

export function validateEnvelope(envelope: SceneContextEnvelope | null): boolean {
  if (!envelope || !envelope.sceneId || !envelope.sceneText?.trim() || !envelope.sceneTitle) return false;
  const p = envelope.scenePosition;
  return typeof p?.chapterIndex === "number" && typeof p.sceneIndexInChapter === "number" && typeof p.globalSceneIndex === "number";
}

export const isSceneEmpty = (content: string | null | undefined): boolean => htmlToPlainText(content ?? "").trim() === "";
export const isPartialEdit = (content: string | null | undefined): boolean => htmlToPlainText(content ?? "").trim().length < 20;
export const isStructurallyValid = (scene: SceneRecord): boolean =>
  !!scene.id && !!scene.title?.trim() && !!scene.content && !!scene.chapterId && typeof scene.order === "number";

export function validatePreconditions(scene: SceneRecord | undefined, envelope: SceneContextEnvelope | null): { valid: true } | { valid: false; reason: string } {
  if (!scene) return { valid: false, reason: "No scene provided." };
  if (isSceneEmpty(scene.content)) return { valid: false, reason: "Scene is empty." };
  if (isPartialEdit(scene.content)) return { valid: false, reason: "Scene contains partial edits." };
  if (!isStructurallyValid(scene)) return { valid: false, reason: "Scene is not structurally valid." };
  if (!envelope || !envelope.sceneId || !envelope.sceneText.trim() || typeof envelope.scenePosition?.chapterIndex !== "number") {
    return { valid: false, reason: "Scene Context Envelope incomplete." };
  }
  return { valid: true };
}

export type PassiveResult = { ok: true; metadata: PassiveSceneMetadata } | { ok: false; noOp: string } | { ok: false; error: string };

/**
 * The background analysis goes with the author's own key only: there is no hosted kind for it,
 * so without a key nothing is sent, in either mode.
 */
export const passiveAccess = (): boolean => !!getAIApiKey();

export async function runPassiveModeAnalysis(sceneId: string, view: ManuscriptView, options: { signal?: AbortSignal } = {}): Promise<PassiveResult> {
  if (!passiveAccess()) return { ok: false, error: "No API key configured." };
  const envelope = buildSceneContextEnvelope(sceneId, view);
  const scene = view.scenes.find((s) => s.id === sceneId);
  const pre = validatePreconditions(scene, envelope);
  if (!pre.valid) return { ok: false, noOp: pre.reason };
  if (!validateEnvelope(envelope)) return { ok: false, noOp: "Scene Context Envelope incomplete." };
  try {
    const result = await sendRequest(getPassiveModeSystemPrompt(), formatEnvelopeForPrompt(envelope!), {
      signal: options.signal,
      maxTokens: 4096,
      responseFormat: { type: "json_object" },
      schema: PASSIVE_MODE_SCHEMA,
    });
    if (!result.ok) return { ok: false, error: errorText(result.error, "AI request failed.") };
    const metadata = parsePassiveReply(result.data);
    return metadata ? { ok: true, metadata } : { ok: false, error: "Failed to parse metadata response." };
  } catch (error) {
    if (options.signal?.aborted) return { ok: false, error: "Analysis cancelled." };
    return { ok: false, error: (error instanceof Error && error.message) || "Unexpected error during analysis." };
  }
}
