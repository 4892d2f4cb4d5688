// The one door to a language model: the author's own key through a provider adapter (retries,
// time-out, a log entry per attempt), or the hosted service. Every call answers a result record.
import { logAnalysisEvent } from "../../analysis/analysisLog";
import { getAIApiKey, getAIModel, getAIProvider, getAITopPForProvider, resolveEffectiveBillingMode } from "../../aiSettings";
import { apiRequest, apiStreamingRequest, getAuthToken, type ServiceError } from "../../api/apiClient";
import type { ChatMessage, Provider, ProviderParams, ResponseFormat } from "./providers/Provider";
import { providerMessageOf, statusOf } from "./providers/Provider";
import { getProvider } from "./providers/registry";

export interface AIError {
  code: string;
  message: string;
  retryable: boolean;
  raw?: string;
}

export interface AIRequestResult<T = unknown> {
  ok: boolean;
  data?: T;
  usage?: { inputTokens: number; outputTokens: number };
  error?: AIError | string;
  [key: string]: unknown;
}

export interface RequestOptions {
  temperature?: number;
  maxTokens?: number;
  topP?: number;
  signal?: AbortSignal;
  responseFormat?: ResponseFormat;
  schema?: Record<string, unknown>;
}

export const MAX_RETRIES = 2;
export const REQUEST_TIMEOUT_MS = 180_000;
export const RATE_LIMIT_DELAY_MS = 500;
const DEFAULT_MAX_TOKENS = 4096;
const SOURCE = "AIRequestRouter";

const fail = (code: string, message: string, retryable: boolean): AIRequestResult => ({ ok: false, error: { code, message, retryable } });
const cancelled = () => fail("cancelled", "Request was cancelled.", false);

export const isPlatformMode = (): boolean => resolveEffectiveBillingMode() === "platform";

/** What an AI feature says when it goes through the hosted service and nobody is signed in. */
export const signInNeeded = (feature: string): string =>
  `${feature} needs a Proselane account: sign in to use it, or add your own AI provider key in Settings → AI Writing.`;

/** The sign-in message for `feature` when the hosted service would be asked without an account, else null. */
export const accountMissing = (feature: string): string | null => (isPlatformMode() && getAuthToken() === null ? signInNeeded(feature) : null);

/** A provider failure as one error record; the first matching rule wins. */
export function normalizeError(error: unknown): AIError {
  const status = statusOf(error);
  const message = providerMessageOf(error);
  if (status === 401 || status === 403) return { code: "auth_error", message: "Invalid API key or insufficient permissions.", retryable: false };
  if (status === 429) return { code: "rate_limit", message: "Rate limit exceeded. Please wait and try again.", retryable: true };
  if (status >= 500) return { code: "server_error", message: `Server error (${status}): ${message}`, retryable: true };
  const name = error && typeof error === "object" && "name" in error ? String(error.name) : "";
  if (name === "AbortError" || /timeout/i.test(error instanceof Error ? error.message : message)) {
    return { code: "timeout", message: "Request timed out.", retryable: true };
  }
  if (error && typeof error === "object" && "connectionFailed" in error && error.connectionFailed === true) {
    return { code: "network_error", message: "Network error — check your internet connection.", retryable: true };
  }
  return { code: "unknown", message: message || "Unknown error", retryable: false };
}

export function resolveEffectiveMaxTokens(provider: Provider, model: string, requested = DEFAULT_MAX_TOKENS): number {
  return Math.max(requested, provider.getModelCapabilities(model).minTokens ?? 0);
}

export function resolveEffectiveTopP(provider: Provider, model: string, requested?: number): number | null {
  if (typeof requested === "number") return requested;
  const setting = getAITopPForProvider(provider.name);
  if (typeof setting === "number") return setting;
  const fallback = provider.getModelCapabilities(model).defaultTopP;
  return typeof fallback === "number" ? fallback : null;
}

type ProviderContext = { ok: true; provider: Provider; model: string; apiKey: string } | { ok: false; result: AIRequestResult };

function resolveProviderContext(): ProviderContext {
  const apiKey = getAIApiKey();
  if (!apiKey) return { ok: false, result: fail("no_api_key", "No API key configured. Set your key in Settings → AI.", false) };
  const id = getAIProvider();
  const provider = getProvider(id);
  if (!provider) return { ok: false, result: fail("unsupported_provider", `Provider "${id}" is not yet supported.`, false) };
  return { ok: true, provider, model: getAIModel(), apiKey };
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const safeLog = (level: "info" | "error", message: string, detail: Record<string, unknown>) =>
  logAnalysisEvent(level, SOURCE, message, detail).catch(() => {});

async function runWithRetry(
  provider: Provider,
  params: ProviderParams,
  call: (params: ProviderParams) => Promise<{ ok: true; data: string; usage: { inputTokens: number; outputTokens: number } }>,
  context: Record<string, unknown>,
): Promise<AIRequestResult> {
  let last: AIRequestResult = fail("unknown", "Unknown error", false);
  for (let attempt = 0; attempt <= MAX_RETRIES; attempt++) {
    if (attempt > 0) await sleep(attempt * RATE_LIMIT_DELAY_MS);
    const started = Date.now();
    const base = { provider: provider.name, model: params.model, attempt };
    await safeLog("info", "request.start", { ...base, ...context, timeoutMs: REQUEST_TIMEOUT_MS });
    try {
      const result = await call(params);
      await safeLog("info", "request.ok", {
        ...base,
        durationMs: Date.now() - started,
        inputTokens: result.usage.inputTokens,
        outputTokens: result.usage.outputTokens,
        dataLength: result.data?.length ?? 0,
      });
      return result;
    } catch (error) {
      if (params.signal?.aborted) return cancelled();
      const normalized = normalizeError(error);
      await safeLog("error", "request.error", {
        ...base,
        durationMs: Date.now() - started,
        status: statusOf(error) || null,
        code: normalized.code,
        message: normalized.message,
        retryable: normalized.retryable,
        rawMessage: providerMessageOf(error),
      });
      last = { ok: false, error: normalized };
      if (!normalized.retryable) return last;
    }
  }
  return last;
}

/** The own-key road shared by both operations: context, sampling parameters, retries. */
async function ownKeyRequest(
  systemPrompt: string,
  turns: { userPrompt: string } | { messages: ChatMessage[] },
  options: RequestOptions,
  defaultTemperature: number,
): Promise<AIRequestResult> {
  try {
    const context = resolveProviderContext();
    if (!context.ok) return context.result;
    const { provider, model, apiKey } = context;
    const params: ProviderParams = {
      apiKey,
      model,
      systemPrompt,
      ...turns,
      temperature: options.temperature ?? defaultTemperature,
      maxTokens: resolveEffectiveMaxTokens(provider, model, options.maxTokens),
      signal: options.signal,
      timeout: REQUEST_TIMEOUT_MS,
      responseFormat: options.responseFormat,
      schema: options.schema,
      topP: resolveEffectiveTopP(provider, model, options.topP),
    };
    const shared = { maxTokens: params.maxTokens, temperature: params.temperature, topP: params.topP, responseFormat: options.responseFormat ?? null };
    if ("messages" in turns) {
      return await runWithRetry(provider, params, (p) => provider.executeChat(p), { ...shared, messageCount: turns.messages.length });
    }
    return await runWithRetry(provider, params, (p) => provider.execute(p), {
      ...shared,
      hasSchema: !!options.schema,
      promptLength: systemPrompt.length + turns.userPrompt.length,
    });
  } catch (error) {
    return { ok: false, error: normalizeError(error) };
  }
}

/** One prompt to the configured provider with the author's key. */
export function sendRequest(systemPrompt: string, userPrompt: string, options: RequestOptions = {}): Promise<AIRequestResult> {
  return ownKeyRequest(systemPrompt, { userPrompt }, options, 0);
}

/** A conversation, oldest message first, with the author's key. */
export function sendChatMessages(systemPrompt: string, messages: ChatMessage[], options: RequestOptions = {}): Promise<AIRequestResult> {
  return ownKeyRequest(systemPrompt, { messages }, options, 0.5);
}

/** A hosted analysis answered in one reply. */
export async function sendPlatformRequest(analysisType: string, payload: unknown, options: { signal?: AbortSignal } = {}): Promise<AIRequestResult> {
  // Nothing to send without an account: say so rather than fail on the network.
  if (getAuthToken() === null) return fail("sign_in_required", signInNeeded("This AI action"), false);
  const result = await apiRequest("/api/v1/ai/analyze", { method: "POST", body: { type: analysisType, payload }, signal: options.signal });
  if (!result.ok && options.signal?.aborted) return cancelled();
  return result as AIRequestResult;
}

interface StreamEvent {
  t?: string;
  d?: unknown;
  e?: AIError;
}

/** A hosted analysis whose answer streams; `onChunk` sees each delta and the text so far. */
export async function sendPlatformStreamingRequest(
  analysisType: string,
  payload: unknown,
  options: { signal?: AbortSignal; onChunk?: (delta: string, accumulated: string) => void } = {},
): Promise<AIRequestResult> {
  let accumulated = "";
  let done: StreamEvent | null = null;
  try {
    for await (const raw of apiStreamingRequest("/api/v1/ai/stream", { method: "POST", body: { type: analysisType, payload }, signal: options.signal })) {
      const event = (raw ?? {}) as StreamEvent;
      if (event.t === "chunk") {
        const delta = typeof event.d === "string" ? event.d : "";
        accumulated += delta;
        try {
          options.onChunk?.(delta, accumulated);
        } catch {
          // A failing display callback never ends the stream.
        }
      } else if (event.t === "done") {
        done = event;
        break;
      } else if (event.t === "error") {
        return { ok: false, error: event.e };
      }
    }
  } catch (error) {
    if (options.signal?.aborted) return cancelled();
    return { ok: false, error: error as ServiceError };
  }
  if (!done) return fail("stream_closed", "The stream ended before the response was complete.", true);
  return { ok: true, data: done.d };
}

export const AIRequestRouter = { sendRequest, sendChatMessages, sendPlatformRequest, sendPlatformStreamingRequest, isPlatformMode };
