// Turns a scene (or a selected passage) into one MPEG audio blob: ElevenLabs or OpenAI speech
// piece by piece with the author's key, or the hosted service in one request.
import { providerHost } from "../ai/router/providers/Provider";
import { apiRequestBinary, getAuthToken } from "../api/apiClient";
import { getAIApiKeyForProvider } from "../aiSettings";
import { getElevenLabsApiKey, getNarrationSpeed, resolveNarrationRoute, voiceForRoute } from "../narrationSettings";
import { chunkText, ELEVENLABS_MAX_CHARS, OPENAI_TTS_MAX_CHARS } from "@proselane/shared/services/narration";
import { cleanTextForSpeech } from "./speechText";
import { errorMessage } from "../../platform/errors";

export const NARRATION_SIGN_IN_NEEDED =
  "Narration needs a Proselane account: sign in to use it, or enter your own OpenAI or ElevenLabs key in Settings → Narration.";

const ELEVENLABS_HOST = "https://api.elevenlabs.io";
const OPENAI_HOST = "https://api.openai.com";

/** The configured address of a speech provider, without a trailing slash. */
export function speechHost(route: "elevenlabs" | "openai"): string {
  return route === "elevenlabs" ? providerHost("elevenlabs", ELEVENLABS_HOST) : providerHost("openai", OPENAI_HOST);
}

function abortError(): Error {
  const error = new Error("Narration was cancelled.");
  error.name = "AbortError";
  return error;
}

function checkCancelled(signal?: AbortSignal): void {
  if (signal?.aborted) throw abortError();
}

async function readError(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

async function postSpeech(url: string, headers: Record<string, string>, body: unknown, signal: AbortSignal | undefined, failure: (status: number, data: unknown) => string): Promise<ArrayBuffer> {
  let response: Response;
  try {
    response = await fetch(url, { method: "POST", headers, body: JSON.stringify(body), signal });
  } catch (error) {
    if (signal?.aborted) throw abortError();
    throw error;
  }
  if (response.status < 200 || response.status > 299) throw new Error(failure(response.status, await readError(response)));
  return response.arrayBuffer();
}

function elevenLabsMessage(status: number, data: unknown): string {
  const detail = (data as { detail?: unknown } | null)?.detail;
  const message = detail && typeof detail === "object" ? (detail as { message?: unknown }).message : undefined;
  if (typeof message === "string" && message) return message;
  if (typeof detail === "string" && detail) return detail;
  return `ElevenLabs error ${status}`;
}

function openAIMessage(status: number, data: unknown): string {
  const message = (data as { error?: { message?: unknown } } | null)?.error?.message;
  return typeof message === "string" && message ? message : `OpenAI TTS error ${status}`;
}

export async function generateNarration(html: string, signal?: AbortSignal): Promise<Blob> {
  const speed = getNarrationSpeed();
  const text = cleanTextForSpeech(html);
  if (!text) throw new Error("The scene has no text content to narrate.");
  const route = resolveNarrationRoute();
  const voice = voiceForRoute(route).id;
  const parts: ArrayBuffer[] = [];

  if (route === "elevenlabs") {
    const url = `${speechHost("elevenlabs")}/v1/text-to-speech/${encodeURIComponent(voice)}`;
    const headers = { "xi-api-key": getElevenLabsApiKey(), "Content-Type": "application/json", Accept: "audio/mpeg" };
    for (const piece of chunkText(text, ELEVENLABS_MAX_CHARS)) {
      checkCancelled(signal);
      const body = { text: piece, model_id: "eleven_multilingual_v2", voice_settings: { stability: 0.5, similarity_boost: 0.75 } };
      parts.push(await postSpeech(url, headers, body, signal, elevenLabsMessage));
    }
  } else if (route === "openai") {
    const url = `${speechHost("openai")}/v1/audio/speech`;
    const headers = { Authorization: `Bearer ${getAIApiKeyForProvider("openai")}`, "Content-Type": "application/json" };
    for (const piece of chunkText(text, OPENAI_TTS_MAX_CHARS)) {
      checkCancelled(signal);
      const body = { model: "tts-1-hd", input: piece, voice, speed, response_format: "mp3" };
      parts.push(await postSpeech(url, headers, body, signal, openAIMessage));
    }
  } else {
    checkCancelled(signal);
    // Hosted narration needs an account: without one, no request goes out.
    if (getAuthToken() === null) throw new Error(NARRATION_SIGN_IN_NEEDED);
    const result = await apiRequestBinary("/api/v1/ai/narrate", { method: "POST", body: { text, voice, speed }, signal });
    if (!result.ok) {
      if (signal?.aborted) throw abortError();
      throw new Error(errorMessage(result.error, "Platform narration failed."));
    }
    parts.push(result.buffer);
  }
  return new Blob(parts, { type: "audio/mpeg" });
}
