// Reading the background analysis reply: a fenced or bare JSON object, every field normalised.
import { isObject } from "./extractReply";

export interface PassiveSceneMetadata {
  charactersPresent: string[];
  characterAliases: Record<string, unknown>;
  povCharacter: string | null;
  scenePurpose: string[];
  tensionLevel: number;
  plotThreads: string[];
  sceneType: string;
  continuityFlags: string[];
  inferredLocation: string | null;
  inferredDate: string | null;
  narrativeBeats: string[];
  dialogueNarrationRatio: number;
  worldSettingFacts: string[];
  emotionalTone: string;
  contradictions: string[];
}

const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const text = (v: unknown): string | null => (typeof v === "string" ? v : null);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function normalizePassiveMetadata(v: Record<string, unknown>): PassiveSceneMetadata {
  return {
    charactersPresent: strings(v.charactersPresent),
    characterAliases: isObject(v.characterAliases) ? v.characterAliases : {},
    povCharacter: text(v.povCharacter),
    scenePurpose: strings(v.scenePurpose),
    tensionLevel: finite(v.tensionLevel) ? Math.min(10, Math.max(0, Math.floor(v.tensionLevel + 0.5))) : 5,
    plotThreads: strings(v.plotThreads),
    sceneType: typeof v.sceneType === "string" ? v.sceneType : "exposition",
    continuityFlags: strings(v.continuityFlags),
    inferredLocation: text(v.inferredLocation),
    inferredDate: text(v.inferredDate),
    narrativeBeats: strings(v.narrativeBeats),
    dialogueNarrationRatio: finite(v.dialogueNarrationRatio) ? Math.min(1, Math.max(0, v.dialogueNarrationRatio)) : 0.5,
    worldSettingFacts: strings(v.worldSettingFacts),
    emotionalTone: typeof v.emotionalTone === "string" ? v.emotionalTone : "neutral",
    contradictions: strings(v.contradictions),
  };
}

/** The normalised record, or null for a reply that is not one JSON object. */
export function parsePassiveReply(reply: unknown): PassiveSceneMetadata | null {
  let body = typeof reply === "string" ? reply.trim() : "";
  if (body.startsWith("```")) {
    const fenced = /^```(?:json)?\s*([\s\S]*?)\s*```/.exec(body);
    body = (fenced ? fenced[1]! : body.slice(3)).trim();
  }
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    console.warn("[PassiveMode] The reply is not JSON:", body.slice(0, 200));
    return null;
  }
  return isObject(value) ? normalizePassiveMetadata(value) : null;
}
