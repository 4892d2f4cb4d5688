// One analysis request, hosted or with the author's own key, chosen at the moment it is made.
// Hosted answers come validated by the service; `checkHosted` refuses only what no view could show.
import type { AIError, RequestOptions } from "../ai/router/AIRequestRouter";
import { isPlatformMode, sendPlatformRequest, sendRequest } from "../ai/router/AIRequestRouter";
import type { Validated } from "../ai/validators/extractReply";
import { recordUsage } from "../usageTracker";

export type AnalysisReply<T> =
  | { ok: true; data: T }
  | { ok: false; error: string; code?: string; /** The request itself succeeded; its reply was refused. */ refused?: boolean };

export interface AnalysisCall<T> {
  kind: string;
  payload: () => unknown;
  systemPrompt: () => string;
  userPrompt: () => string;
  options?: Omit<RequestOptions, "signal">;
  signal?: AbortSignal;
  validateText: (raw: unknown) => Validated<T>;
  checkHosted: (data: unknown) => Validated<T>;
  /** Usage is recorded under this label once the request succeeds. */
  usageLabel?: string | null;
  hostedUsage?: boolean;
  /** The message of a failed request that gave none. */
  requestFailed: string;
}

export const errorText = (error: AIError | string | undefined, fallback: string): string =>
  (typeof error === "string" ? error : error?.message) || fallback;

export async function requestAnalysis<T>(call: AnalysisCall<T>): Promise<AnalysisReply<T>> {
  const started = Date.now();
  if (isPlatformMode()) {
    const result = await sendPlatformRequest(call.kind, call.payload(), { signal: call.signal });
    if (!result.ok) {
      const code = typeof result.error === "object" ? result.error?.code : undefined;
      return { ok: false, error: errorText(result.error, call.requestFailed), ...(code ? { code } : {}) };
    }
    if (call.usageLabel && call.hostedUsage !== false) recordUsage(call.usageLabel, result.usage, Date.now() - started);
    const checked = call.checkHosted(result.data);
    return checked.ok ? checked : { ok: false, error: checked.error, refused: true };
  }
  const result = await sendRequest(call.systemPrompt(), call.userPrompt(), { responseFormat: { type: "json_object" }, ...call.options, signal: call.signal });
  if (!result.ok) {
    const code = typeof result.error === "object" ? result.error?.code : undefined;
    return { ok: false, error: errorText(result.error, call.requestFailed), ...(code ? { code } : {}) };
  }
  if (call.usageLabel) recordUsage(call.usageLabel, result.usage, Date.now() - started);
  const validated = call.validateText(result.data);
  return validated.ok ? validated : { ok: false, error: validated.error, refused: true };
}
