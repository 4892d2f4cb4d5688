// Emotional signals of a scene derived from its text with a fixed lexicon: intensity, valence,
// dominant texture and texture list. No AI; the same text always gives the same signals.
import { plainTextOfHtml } from "../analysis/freshness";
import type { SignalScene } from "./ecm";

const LEXICON: readonly [string, number, string][] = [
  ["hopeful", 0.7, "hope hopes hoped hoping hopeful promise promising dream dreams dreamed dreaming aspire aspired aspiration optimism optimistic possibility possibilities future chance new renewed bright brighter dawn"],
  ["triumphant", 0.9, "triumph triumphant victory victorious win won winning succeed success successful conquered glory glorious celebrate celebrated celebration proud pride achievement achieved breakthrough"],
  ["joyful", 0.8, "joy joyful joyous happy happiness happily laugh laughed laughing laughter smile smiled smiling grin grinned grinning delight delighted delightful cheer cheerful merry gleeful elated ecstatic"],
  ["loving", 0.8, "love loved loving beloved adore adored adoration tender tenderly tenderness affection affectionate cherish cherished embrace embraced kiss kissed kissing warmth warm devoted devotion"],
  ["playful", 0.5, "playful tease teased teasing joke joked joking jest witty wit clever mischievous mischief wink winked chuckle chuckled"],
  ["melancholic", -0.6, "sad sadness sadly sorrow sorrowful grief grieving grieved mourn mourned mourning lonely loneliness alone empty emptiness hollow ache ached aching longing wistful bittersweet melancholy melancholic weep wept weeping tears cried crying sob sobbed sobbing"],
  ["anxious", -0.5, "anxious anxiety worry worried worrying nervous nervously nervousness tense tension uneasy unease restless fret fretted fretting apprehensive apprehension dread dreaded dreading panic panicked panicking hesitate hesitated hesitating tremble trembled trembling"],
  ["fearful", -0.8, "fear feared fearful fearing afraid scared scary terror terrified terrifying horror horrified horrifying frightened frightening petrified alarm alarmed alarming shudder shuddered shuddering flinch flinched flinching"],
  ["angry", -0.7, "anger angry angrily rage raged raging fury furious furiously wrath wrathful snap snapped snapping snarl snarled snarling growl growled growling seethe seethed seething glare glared glaring shout shouted shouting yell yelled yelling slam slammed slamming"],
  ["somber", -0.4, "somber grave gravely grim grimly solemn solemnly heavy heavily weary wearily weariness tired exhausted bleak cold silent silently quiet quietly still stillness"],
  ["ironic", -0.2, "ironic ironically irony sarcasm sarcastic sarcastically wry wryly smirk smirked smirking scoff scoffed scoffing dryly bitterly"],
];

export const EMOTION_CATEGORIES: readonly string[] = LEXICON.map(([c]) => c);

/** Word to category index; built once. */
const WORD_INDEX: ReadonlyMap<string, number> = new Map(LEXICON.flatMap(([, , words], i) => words.split(" ").map((w) => [w, i] as [string, number])));
const VALENCE: readonly number[] = LEXICON.map(([, v]) => v);

export const INTENSIFIERS: ReadonlySet<string> = new Set(
  "very extremely utterly absolutely completely totally deeply profoundly intensely desperately painfully terribly horribly wildly fiercely violently suddenly abruptly overwhelmingly incredibly unbearably".split(" "),
);

export interface EmotionalSignals {
  emotionalIntensity: number | null;
  emotionalValence: number | null;
  emotionalTexture: string | null;
  emotionalTextures: string[];
}

const EMPTY = (): EmotionalSignals => ({ emotionalIntensity: null, emotionalValence: null, emotionalTexture: null, emotionalTextures: [] });
const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));

export function tokenize(text: string): string[] {
  return text
    .toLowerCase()
    .replace(/[^a-z\s'-]/g, " ")
    .split(/\s+/)
    .filter((t) => t !== "");
}

export function deriveEmotionalSignals(text: unknown): EmotionalSignals {
  if (typeof text !== "string" || text === "") return EMPTY();
  const tokens = tokenize(text);
  if (tokens.length < 10) return EMPTY();
  const mass = new Array<number>(LEXICON.length).fill(0);
  let total = 0;
  let valenceSum = 0;
  let intensifiers = 0;
  for (const token of tokens) {
    if (INTENSIFIERS.has(token)) {
      intensifiers += 1;
      continue;
    }
    const category = WORD_INDEX.get(token);
    if (category === undefined) continue;
    mass[category]! += 1;
    total += 1;
    valenceSum += VALENCE[category]!;
  }
  if (total === 0) return { emotionalIntensity: 0, emotionalValence: 0, emotionalTexture: "neutral", emotionalTextures: [] };
  const boost = 1 + Math.min(intensifiers / tokens.length, 0.05) * 4;
  const ranked = mass
    .map((m, i) => ({ m, i }))
    .filter((x) => x.m > 0)
    .sort((a, b) => b.m - a.m || a.i - b.i);
  return {
    emotionalIntensity: clamp((total / tokens.length) * 20 * boost, 0, 1),
    emotionalValence: clamp(valenceSum / total, -1, 1),
    emotionalTexture: EMOTION_CATEGORIES[ranked[0]!.i]!,
    emotionalTextures: ranked.filter((x) => x.m >= 0.15 * total).map((x) => EMOTION_CATEGORIES[x.i]!),
  };
}

type SceneWithContent = SignalScene & { content?: unknown };
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export function enrichSceneWithEmotionalSignals<T>(scene: T): T {
  if (!isRecord(scene)) return scene;
  const s = scene as SceneWithContent;
  const has = {
    intensity: s.emotionalIntensity !== null && s.emotionalIntensity !== undefined,
    valence: s.emotionalValence !== null && s.emotionalValence !== undefined,
    texture: typeof s.emotionalTexture === "string" && s.emotionalTexture !== "",
    textures: Array.isArray(s.emotionalTextures) && s.emotionalTextures.length > 0,
  };
  if (has.intensity && has.valence && has.texture && has.textures) return scene;
  const derived = deriveEmotionalSignals(plainTextOfHtml(typeof s.content === "string" ? s.content : ""));
  return {
    ...scene,
    emotionalIntensity: has.intensity ? s.emotionalIntensity : derived.emotionalIntensity,
    emotionalValence: has.valence ? s.emotionalValence : derived.emotionalValence,
    emotionalTexture: has.texture ? s.emotionalTexture : derived.emotionalTexture,
    emotionalTextures: has.textures ? s.emotionalTextures : derived.emotionalTextures,
  } as T;
}

export const enrichScenesWithEmotionalSignals = <T>(scenes: unknown): T[] => (Array.isArray(scenes) ? scenes.map((s) => enrichSceneWithEmotionalSignals(s as T)) : []);
