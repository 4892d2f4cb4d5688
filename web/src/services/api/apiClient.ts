// The one HTTP client of the maker's service: base URL + path, JSON and bearer headers, a bound
// on the wait for headers, one shared token refresh on 401, and result records instead of throws.
import { getApiUrl as configuredApiUrl } from "../../platform/config";
import { errorMessage as messageOf } from "../../platform/errors";

export interface ServiceError {
  code: string;
  message: string;
  retryable: boolean;
  raw?: string;
}

export type ServiceResult<T extends object = Record<string, unknown>> =
  | ({ ok: true } & T)
  | { ok: false; error: ServiceError | string };

export type BinaryResult = { ok: true; buffer: ArrayBuffer } | { ok: false; error: ServiceError | string };

export interface RequestOptions {
  method?: string;
  body?: unknown;
  signal?: AbortSignal;
}

/** The session hooks the client needs: the session store registers them (loaded on first use). */
export interface SessionHooks {
  /** True when a new pair of tokens was obtained. */
  refresh(): Promise<boolean>;
  logout(): Promise<void>;
  /** Whether a refresh token is held (a refused refresh then signs out by itself). */
  hasRefreshToken(): boolean;
}

export const DEFAULT_HEADERS_TIMEOUT_MS = 180_000;

let authToken: string | null = null;
let refreshInFlight: Promise<boolean> | null = null;
let sessionHooks: (() => Promise<SessionHooks>) | null = null;

export const getApiUrl = (): string => configuredApiUrl();
export const setAuthToken = (token: string | null): void => {
  authToken = token;
};
export const getAuthToken = (): string | null => authToken;

/** Called once by the session store; the client asks for the hooks only when a 401 needs them. */
export function registerSessionHooks(load: () => Promise<SessionHooks>): void {
  sessionHooks = load;
}

const FRIENDLY_NETWORK = "Couldn't reach Proselane. Check your internet connection and try again.";
const NETWORK_PHRASES = ["load failed", "failed to fetch", "networkerror", "network request failed"];


function isErrorRecord(value: unknown): value is ServiceError {
  return !!value && typeof value === "object" && "code" in value && typeof (value as ServiceError).code === "string";
}

/** One error record for every transport failure. */
export function normalizeTransportError(error: unknown): ServiceError {
  const name = error && typeof error === "object" && "name" in error ? String(error.name) : "";
  const message = messageOf(error);
  if (name === "AbortError" || name === "TimeoutError") {
    return { code: "timeout", message: "The request took too long and was cancelled. Please try again.", retryable: true, raw: message };
  }
  const lowered = message.toLowerCase();
  if (NETWORK_PHRASES.some((phrase) => lowered.includes(phrase))) {
    return { code: "network_error", message: FRIENDLY_NETWORK, retryable: true, raw: message };
  }
  return { code: "network_error", message: message || "Network request failed.", retryable: true, raw: message };
}

// Records the client builds from a bare status, so callers can tell them from the service's own.
const builtFromStatus = new WeakSet<object>();
const statusError = (status: number, prefix = "Request failed with status "): ServiceError => {
  const record = { code: "server_error", message: `${prefix}${status}`, retryable: status >= 500 };
  builtFromStatus.add(record);
  return record;
};
/** Whether a failure carried no error of the service's own (the client built it from the status). */
export const isBareStatusError = (error: unknown): boolean => typeof error === "object" && error !== null && builtFromStatus.has(error);

/** A failure answer's own `error` field, else a record built from the status. */
function failureOf(body: unknown, status: number, prefix?: string): ServiceError | string {
  if (body && typeof body === "object" && "error" in body && (body as { error: unknown }).error !== undefined) {
    return (body as { error: ServiceError | string }).error;
  }
  return statusError(status, prefix);
}

/** Shared by every request that meets a 401 while it runs, so a rotated refresh token is used once. */
export function attemptTokenRefresh(): Promise<boolean> {
  if (refreshInFlight) return refreshInFlight;
  refreshInFlight = (async () => {
    try {
      if (!sessionHooks) return false;
      const hooks = await sessionHooks();
      const hadToken = hooks.hasRefreshToken();
      const ok = await hooks.refresh();
      // A refused refresh token signs out inside `refresh`; with no token to send it does not.
      if (!ok && !hadToken) await hooks.logout();
      return ok;
    } catch {
      return false;
    } finally {
      refreshInFlight = null;
    }
  })();
  return refreshInFlight;
}

interface Attempt {
  response: Response | null;
  error: ServiceError | null;
  /** Detaches the caller's signal; streams call it when they end. */
  release(): void;
}

/** Sends one request with the header time-out joined to the caller's signal. */
async function send(path: string, init: RequestInit & { signal?: AbortSignal }, keepSignal: boolean): Promise<Attempt> {
  const controller = new AbortController();
  const caller = init.signal;
  const onAbort = () => controller.abort(caller?.reason);
  if (caller?.aborted) controller.abort(caller.reason);
  else caller?.addEventListener("abort", onAbort);
  const timer = setTimeout(() => {
    const reason = new Error("Request timed out");
    reason.name = "AbortError";
    controller.abort(reason);
  }, DEFAULT_HEADERS_TIMEOUT_MS);
  const release = () => caller?.removeEventListener("abort", onAbort);
  try {
    const response = await fetch(`${getApiUrl()}${path}`, { ...init, signal: controller.signal });
    clearTimeout(timer);
    if (!keepSignal) release();
    return { response, error: null, release };
  } catch (error) {
    clearTimeout(timer);
    release();
    const aborted = controller.signal.aborted;
    return { response: null, error: normalizeTransportError(aborted ? abortLike(error) : error), release };
  }
}

// fetch rejects with the abort reason; whatever the reason, an aborted request is a time-out.
function abortLike(error: unknown): unknown {
  if (error && typeof error === "object" && "name" in error && error.name === "AbortError") return error;
  const wrapped = new Error(messageOf(error));
  wrapped.name = "AbortError";
  return wrapped;
}

function headersFor(kind: "json" | "stream" | "upload", metadata: Record<string, unknown> = {}): Record<string, string> {
  const headers: Record<string, string> = {};
  if (kind === "upload") {
    headers["Content-Type"] = "application/octet-stream";
    for (const [key, value] of Object.entries(metadata)) headers[`X-${key}`] = String(value);
  } else {
    headers["Content-Type"] = "application/json";
    if (kind === "stream") headers.Accept = "application/x-ndjson";
  }
  if (authToken) headers.Authorization = `Bearer ${authToken}`;
  return headers;
}

function initFor(options: RequestOptions, defaultMethod: string, kind: "json" | "stream"): RequestInit & { signal?: AbortSignal } {
  const method = options.method ?? defaultMethod;
  const init: RequestInit & { signal?: AbortSignal } = { method, headers: headersFor(kind), signal: options.signal };
  if (options.body !== undefined && method !== "GET") init.body = JSON.stringify(options.body);
  return init;
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text());
  } catch {
    return null;
  }
}

const mayRefresh = (path: string, repeat: boolean) => !repeat && !path.startsWith("/api/v1/auth/");

export function apiRequest<T extends object = Record<string, unknown>>(path: string, options: RequestOptions = {}): Promise<ServiceResult<T>> {
  return jsonRequest<T>(path, options, false);
}

async function jsonRequest<T extends object>(path: string, options: RequestOptions, repeat: boolean): Promise<ServiceResult<T>> {
  const attempt = await send(path, initFor(options, "GET", "json"), false);
  if (!attempt.response) return { ok: false, error: attempt.error! };
  const response = attempt.response;
  const body = await readJson(response);
  if (response.ok) return { ok: true, ...(body && typeof body === "object" ? body : {}) } as ServiceResult<T>;
  if (response.status === 401 && mayRefresh(path, repeat) && (await attemptTokenRefresh())) {
    return jsonRequest<T>(path, options, true);
  }
  return { ok: false, error: failureOf(body, response.status) };
}

export function apiRequestBinary(path: string, options: RequestOptions = {}): Promise<BinaryResult> {
  return binaryRequest(path, options, false);
}

async function binaryRequest(path: string, options: RequestOptions, repeat: boolean): Promise<BinaryResult> {
  const attempt = await send(path, initFor(options, "POST", "json"), false);
  if (!attempt.response) return { ok: false, error: attempt.error! };
  const response = attempt.response;
  if (response.ok) {
    try {
      return { ok: true, buffer: await response.arrayBuffer() };
    } catch (error) {
      return { ok: false, error: normalizeTransportError(error) };
    }
  }
  const body = await readJson(response);
  if (response.status === 401 && mayRefresh(path, repeat) && (await attemptTokenRefresh())) return binaryRequest(path, options, true);
  return { ok: false, error: failureOf(body, response.status) };
}

export function apiUploadBinary<T extends object = Record<string, unknown>>(
  path: string,
  bytes: Uint8Array | ArrayBuffer,
  metadata: Record<string, unknown> = {},
  options: { signal?: AbortSignal } = {},
): Promise<ServiceResult<T>> {
  return uploadRequest<T>(path, bytes, metadata, options, false);
}

async function uploadRequest<T extends object>(
  path: string,
  bytes: Uint8Array | ArrayBuffer,
  metadata: Record<string, unknown>,
  options: { signal?: AbortSignal },
  repeat: boolean,
): Promise<ServiceResult<T>> {
  const attempt = await send(path, { method: "POST", headers: headersFor("upload", metadata), body: bytes as BodyInit, signal: options.signal }, false);
  if (!attempt.response) return { ok: false, error: attempt.error! };
  const response = attempt.response;
  const body = await readJson(response);
  if (response.ok) return { ok: true, ...(body && typeof body === "object" ? body : {}) } as ServiceResult<T>;
  if (response.status === 401 && mayRefresh(path, repeat) && (await attemptTokenRefresh())) {
    return uploadRequest<T>(path, bytes, metadata, options, true);
  }
  return { ok: false, error: failureOf(body, response.status, "Upload failed with status ") };
}

/** Newline-delimited JSON events as they arrive; failures are raised as error records. */
export function apiStreamingRequest(path: string, options: RequestOptions = {}): AsyncGenerator<unknown, void, undefined> {
  return streamRequest(path, options, false);
}

async function* streamRequest(path: string, options: RequestOptions, repeat: boolean): AsyncGenerator<unknown, void, undefined> {
  const attempt = await send(path, initFor(options, "POST", "stream"), true);
  if (!attempt.response) throw attempt.error!;
  const response = attempt.response;
  if (!response.ok) {
    attempt.release();
    if (response.status === 401 && mayRefresh(path, repeat) && (await attemptTokenRefresh())) {
      await response.body?.cancel().catch(() => {});
      yield* streamRequest(path, options, true);
      return;
    }
    throw failureOf(await readJson(response), response.status);
  }
  if (!response.body) {
    attempt.release();
    throw { code: "server_error", message: "Server returned an empty streaming response.", retryable: true } satisfies ServiceError;
  }
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  try {
    for (;;) {
      let chunk: ReadableStreamReadResult<Uint8Array>;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw isErrorRecord(error) ? error : normalizeTransportError(options.signal?.aborted ? abortLike(error) : error);
      }
      if (chunk.done) break;
      buffer += decoder.decode(chunk.value, { stream: true });
      let newline: number;
      while ((newline = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, newline).trim();
        buffer = buffer.slice(newline + 1);
        if (line === "") continue;
        yield parseEvent(line);
      }
    }
    buffer += decoder.decode();
    const rest = buffer.trim();
    if (rest !== "") {
      let last: unknown;
      let parsed = true;
      try {
        last = JSON.parse(rest);
      } catch {
        parsed = false;
      }
      if (parsed) yield last;
    }
  } finally {
    attempt.release();
    reader.cancel().catch(() => {});
  }
}

function parseEvent(line: string): unknown {
  try {
    return JSON.parse(line);
  } catch (error) {
    throw { code: "stream_parse_error", message: `Malformed stream event: ${messageOf(error)}`, retryable: false, raw: line } satisfies ServiceError;
  }
}
