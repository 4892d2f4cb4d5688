// Whether an AI feature can reach a model now, and what to tell the author when it cannot.
import { getAuthToken } from "../api/apiClient";
import { getAIApiKey } from "../aiSettings";
import { isPlatformMode, signInNeeded } from "./router/AIRequestRouter";

/** The sentence for `feature` when no AI request could go out (hosted without an account, own-key mode without a key), else null. */
export function aiAccessMissing(feature: string): string | null {
  if (isPlatformMode()) return getAuthToken() === null ? signInNeeded(feature) : null;
  return getAIApiKey() ? null : `${feature} needs your AI provider key: add it in Settings → AI Writing, or sign in to a Proselane account and choose it there.`;
}
