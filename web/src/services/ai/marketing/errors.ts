// Error records of the marketing services: the blurb normaliser, and the cover normaliser with the
// author-facing texts that every cover request shares.
import type { MarketingError } from "./ports";

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null;
const hasCodeAndMessage = (v: unknown): v is MarketingError =>
  isRecord(v) && typeof v.code === "string" && v.code !== "" && typeof v.message === "string" && v.message !== "";

export function normalizeBlurbError(error: unknown, defaultCode: string): MarketingError {
  if (hasCodeAndMessage(error)) return { code: error.code, message: error.message };
  if (error instanceof Error) return { code: defaultCode, message: error.message };
  if (typeof error === "string") return { code: defaultCode, message: error };
  return { code: defaultCode, message: "Unknown error during blurb generation." };
}

const has = (text: string, words: string[]) => words.some((w) => text.includes(w));

export function friendlyCoverErrorMessage(code: string, message: string): string {
  const text = message.toLowerCase();
  if (has(text, ["safety", "content policy", "content_policy", "rejected", "violat", "not allowed"]))
    return "The image generator's content policy flagged your cover description. Try adjusting the brief to use more abstract or symbolic imagery — this often works better for mature or genre-specific themes.";
  if (code === "rate_limit" || has(text, ["rate limit", "quota"])) return "The image service is temporarily busy. Please wait a moment and try again.";
  if (code === "auth_error" || has(text, ["401", "unauthorized", "invalid api key", "invalid_api_key"]))
    return "There's an issue with your image service API key. Check that it's valid and has image generation permissions in Settings.";
  if (has(text, ["fetch", "network", "econnrefused", "enotfound", "failed to fetch"])) return "Couldn't reach the image service. Check your internet connection and try again.";
  if (has(text, ["timeout", "timed out"])) return "The request timed out. The image service may be under heavy load — please try again in a moment.";
  if (code === "server_error" || has(text, ["500", "internal server"])) return "The image service encountered an internal error. This is usually temporary — please try again.";
  if (code === "aborted") return message;
  // An image answer without PNG data names the image, which the author needs to see.
  if (code === "no_openai_key" || code === "no_project" || code === "no_approved_cover" || code === "invalid_response") return message;
  return "Something went wrong generating cover artwork. Please try again, or adjust your cover brief and regenerate.";
}

export function normalizeCoverError(error: unknown, defaultCode = "cover_generation_error"): MarketingError {
  let code = defaultCode;
  let message = "Unknown error during cover generation.";
  if (hasCodeAndMessage(error)) ({ code, message } = error);
  else if (error instanceof Error) message = error.message;
  else if (typeof error === "string") message = error;
  console.warn("[CoverGenerator] Raw error:", code, message);
  return { code, message: friendlyCoverErrorMessage(code, message) };
}
