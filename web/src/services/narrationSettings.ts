import { getAIApiKeyForProvider, resolveEffectiveBillingMode } from "./aiSettings";
import { ELEVENLABS_VOICES, NARRATION_SPEEDS, OPENAI_TTS_VOICES } from "./aiProviders";
import { secretStore } from "./credentialSecrets";
import { isFiniteNumber, preference, settingsStore } from "./settingsStore";

export { NARRATION_SPEEDS };

export type NarrationProvider = "elevenlabs" | "openai";

const CREDENTIAL_SERVICE = "proselane";
const ELEVENLABS_ACCOUNT = "narrationElevenLabsKey";
// Where an earlier build kept the key in the credential store.
const OLD_ELEVENLABS_ACCOUNT = "narration-elevenlabs-key";
const secrets = secretStore(CREDENTIAL_SERVICE);

const isProvider = (v: unknown): v is NarrationProvider => v === "elevenlabs" || v === "openai";
const isVoice = (v: unknown): v is string | null => v === null || typeof v === "string";

const named = (key: string) => `narration setting "${key}"`;
const provider = preference<NarrationProvider>("narrationProvider", "elevenlabs", isProvider, named("narrationProvider"));
const voice = preference<string | null>("narrationVoiceId", null, isVoice, named("narrationVoiceId"));
const speed = preference<number>("narrationSpeed", 1.0, isFiniteNumber, named("narrationSpeed"));
let elevenLabsKey = "";

export const getNarrationProvider = () => provider.get();
export function saveNarrationProvider(id: NarrationProvider): void {
  provider.save(id);
  voice.save(null);
}

export function voicesOf(id: NarrationProvider) {
  return id === "elevenlabs" ? ELEVENLABS_VOICES : OPENAI_TTS_VOICES;
}

export const getNarrationVoiceId = () => voice.get() ?? voicesOf(provider.get())[0].id;
export const saveNarrationVoiceId = (id: string) => voice.save(id);
export const getNarrationSpeed = () => speed.get();
export const saveNarrationSpeed = (value: number) => speed.save(value);
export const getElevenLabsApiKey = () => elevenLabsKey;
export function saveElevenLabsApiKey(key: string): void {
  elevenLabsKey = key;
  secrets.write(ELEVENLABS_ACCOUNT, key).catch((error) => console.warn(`Failed to save ${named(ELEVENLABS_ACCOUNT)}:`, error));
}

let started: Promise<void> | null = null;

export function initializeNarrationSettings(): Promise<void> {
  started ??= (async () => {
    await Promise.all([provider.load(), voice.load(), speed.load()]);
    try {
      const stored = await secrets.read(ELEVENLABS_ACCOUNT);
      if (stored !== undefined) elevenLabsKey = stored ?? "";
      const old = await secrets.read(OLD_ELEVENLABS_ACCOUNT);
      if (old) {
        if (!elevenLabsKey && !secrets.written(ELEVENLABS_ACCOUNT)) {
          elevenLabsKey = old;
          await secrets.write(ELEVENLABS_ACCOUNT, old);
        }
        await secrets.write(OLD_ELEVENLABS_ACCOUNT, "");
      }
      const store = await settingsStore();
      const legacy = await store.get<unknown>("narrationElevenLabsKey");
      if (legacy !== undefined) {
        if (typeof legacy === "string" && legacy && !elevenLabsKey && !secrets.written(ELEVENLABS_ACCOUNT)) {
          elevenLabsKey = legacy;
          await secrets.write(ELEVENLABS_ACCOUNT, legacy);
        }
        await store.delete("narrationElevenLabsKey");
        await store.save();
      }
    } catch (error) {
      console.warn("Failed to load narration settings:", error);
    }
  })();
  return started;
}

export const initializeNarrationSettingsAsync = initializeNarrationSettings;

export type NarrationRoute = "elevenlabs" | "openai" | "platform";

/** Which service speaks: ElevenLabs with its key, OpenAI speech with the author's own key, else the hosted service. */
export function resolveNarrationRoute(): NarrationRoute {
  if (getNarrationProvider() === "elevenlabs" && getElevenLabsApiKey()) return "elevenlabs";
  if (resolveEffectiveBillingMode() === "byok" && getAIApiKeyForProvider("openai")) return "openai";
  return "platform";
}

/** The voice table of a route; the hosted service speaks with OpenAI voices. */
export const voicesOfRoute = (route: NarrationRoute) => (route === "elevenlabs" ? ELEVENLABS_VOICES : OPENAI_TTS_VOICES);

/** The voice setting when the route's table holds it, else the table's first voice. */
export function voiceForRoute(route: NarrationRoute) {
  const table = voicesOfRoute(route);
  const chosen = voice.get();
  return table.find((v) => v.id === chosen) ?? table[0];
}
