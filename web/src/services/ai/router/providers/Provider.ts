// The base of the AI provider adapters: one request to one provider's public API with the
// author's key. Adapters never classify failures; they let them escape with the HTTP status and
// the provider's message, and the router decides.
import { appConfig } from "../../../../platform/config";
import { errorMessage } from "../../../../platform/errors";

export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
}

export interface ResponseFormat {
  type: string;
  [key: string]: unknown;
}

export interface ProviderParams {
  apiKey: string;
  model: string;
  systemPrompt: string;
  userPrompt?: string;
  messages?: ChatMessage[];
  temperature: number;
  maxTokens: number;
  signal?: AbortSignal;
  timeout?: number;
  responseFormat?: ResponseFormat;
  schema?: Record<string, unknown>;
  topP: number | null;
}

export interface ProviderUsage {
  inputTokens: number;
  outputTokens: number;
}

export interface ProviderResult {
  ok: true;
  data: string;
  usage: ProviderUsage;
}

export interface ModelCapabilities {
  defaultTopP?: number;
  minTokens?: number;
}

/** A failed provider request: the HTTP status (0 without an answer) and the provider's error body. */
export class ProviderRequestError extends Error {
  constructor(
    message: string,
    readonly status: number,
    /** The provider's JSON error body as sent, e.g. { error: { message } }. */
    readonly error: unknown = undefined,
    /** True when no HTTP answer came at all (refused, unreachable). */
    readonly connectionFailed = false,
  ) {
    super(message);
    this.name = "ProviderRequestError";
  }
}

/** The status of a failure, from `status`, `statusCode` or `response.status`; 0 when none. */
export function statusOf(error: unknown): number {
  if (!error || typeof error !== "object") return 0;
  const e = error as { status?: unknown; statusCode?: unknown; response?: { status?: unknown } };
  for (const value of [e.status, e.statusCode, e.response?.status]) if (typeof value === "number" && value > 0) return value;
  return 0;
}

/** The provider's message: nested two levels in its body, then one level, then the error's own. */
export function providerMessageOf(error: unknown): string {
  if (!error || typeof error !== "object") return typeof error === "string" ? error : "";
  const e = error as { error?: { error?: { message?: unknown }; message?: unknown }; message?: unknown };
  for (const value of [e.error?.error?.message, e.error?.message, e.message]) if (typeof value === "string" && value !== "") return value;
  return "";
}

/** The base address of a provider: the configured one, else its public address. */
export function providerHost(id: string, fallback: string): string {
  return (appConfig().aiProviderHosts[id] ?? fallback).replace(/\/+$/, "");
}

const ABORTED = "The operation was aborted.";

/**
 * Runs one request against the caller's signal and a time-out; the first to settle decides and a
 * late answer is discarded. The time-out message holds "timeout" so the router classifies it.
 */
export function withAbortAndTimeout<T>(run: (signal: AbortSignal) => Promise<T>, signal?: AbortSignal, timeout?: number): Promise<T> {
  const controller = new AbortController();
  return new Promise<T>((resolve, reject) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const settle = (fn: () => void) => {
      if (timer) clearTimeout(timer);
      signal?.removeEventListener("abort", onAbort);
      fn();
    };
    const onAbort = () => {
      const error = new Error(ABORTED);
      error.name = "AbortError";
      controller.abort(error);
      settle(() => reject(error));
    };
    if (signal?.aborted) return onAbort();
    signal?.addEventListener("abort", onAbort);
    if (timeout !== undefined) {
      timer = setTimeout(() => {
        const error = new Error("Request timed out (timeout)");
        controller.abort(error);
        settle(() => reject(error));
      }, timeout);
    }
    run(controller.signal).then(
      (value) => settle(() => resolve(value)),
      (error) => settle(() => reject(error)),
    );
  });
}

/** POSTs JSON and answers the parsed reply; a failure status escapes with the provider's body. */
export async function postJson(url: string, headers: Record<string, string>, body: unknown, signal: AbortSignal): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(url, { method: "POST", headers: { "Content-Type": "application/json", ...headers }, body: JSON.stringify(body), signal });
  } catch (error) {
    if (signal.aborted) throw signal.reason ?? error;
    throw new ProviderRequestError(errorMessage(error), 0, undefined, true);
  }
  const text = await response.text();
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  if (!response.ok) {
    const message = providerMessageOf({ error: parsed }) || text || `HTTP ${response.status}`;
    throw new ProviderRequestError(message, response.status, parsed ?? undefined);
  }
  return parsed;
}

export class Provider {
  readonly name: string;

  constructor(config: { name: string }) {
    if (!config.name) throw new Error("Provider requires a name");
    this.name = config.name;
  }

  getModelCapabilities(_modelId: string): ModelCapabilities {
    return {};
  }

  async execute(_params: ProviderParams): Promise<ProviderResult> {
    throw new Error(`${this.name}: execute() not implemented`);
  }

  /** The conversation flattened into one user prompt ("role: content", an empty line between). */
  executeChat(params: ProviderParams): Promise<ProviderResult> {
    const userPrompt = (params.messages ?? []).map((m) => `${m.role}: ${m.content}`).join("\n\n");
    return this.execute({ ...params, userPrompt, messages: undefined });
  }
}

export const tokenCount = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 0);
