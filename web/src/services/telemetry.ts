// Crash and error reports of the page: off unless the build has an endpoint and the user
// opted in; everything that leaves goes through the allowlist and the home-path scrubber.
import { setNativeTelemetryEnabled } from "../platform";
import { type Breadcrumb, type CrashClient, type CrashEvent, createCrashClient } from "./crashClient";

export const ALLOWED_BREADCRUMB_KEYS: readonly string[] = [
  "action",
  "kind",
  "view",
  "feature",
  "durationMs",
  "ok",
  "sizeBucket",
  "errorCode",
  "sceneIdSuffix",
  "chapterIdSuffix",
  "projectIdSuffix",
  "appVersion",
  "os",
  "platform",
];

export const TAG_KEYS: readonly string[] = ["feature", "action", "kind", "view", "errorCode", "sizeBucket"];

let initialized = false;
let dsnConfigured = false;
let enabled = false;
let activeClient: CrashClient | null = null;

export function scrubString<T>(value: T): T {
  if (typeof value !== "string") return value;
  return value
    .replace(/\/Users\/[^\s/\\]+/g, "/Users/<user>")
    .replace(/\/home\/[^\s/\\]+/g, "/home/<user>")
    .replace(/([A-Z]:)\\Users\\[^\\\s]+/g, "$1\\Users\\<user>") as T;
}

export function scrubData(data: unknown): unknown {
  if (!data || typeof data !== "object") return data;
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(data as Record<string, unknown>)) {
    if (!ALLOWED_BREADCRUMB_KEYS.includes(key) || value === undefined || value === null) continue;
    out[key] = typeof value === "string" ? scrubString(value) : value;
  }
  return out;
}

export function splitTagsAndExtras(data: Record<string, unknown>): {
  tags?: Record<string, unknown>;
  extra?: Record<string, unknown>;
} {
  const tags: Record<string, unknown> = {};
  const extra: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(data)) (TAG_KEYS.includes(key) ? tags : extra)[key] = value;
  return {
    ...(Object.keys(tags).length ? { tags } : {}),
    ...(Object.keys(extra).length ? { extra } : {}),
  };
}

export function scrubEvent(event: CrashEvent | null | undefined): CrashEvent | null | undefined {
  if (!event) return event;
  if (event.message) event.message = scrubString(event.message);
  if (event.exception?.values) {
    event.exception.values = event.exception.values.map((v) => ({ ...v, value: scrubString(v.value) }));
  }
  if (event.extra) event.extra = scrubData(event.extra) as Record<string, unknown>;
  if (event.tags) event.tags = scrubData(event.tags) as Record<string, unknown>;
  if (event.breadcrumbs) {
    event.breadcrumbs = event.breadcrumbs.map((b) => ({
      ...b,
      ...(b.message !== undefined ? { message: scrubString(b.message) } : {}),
      ...(b.data ? { data: scrubData(b.data) as Record<string, unknown> } : {}),
    }));
  }
  return event;
}

export function scrubBreadcrumb(breadcrumb: Breadcrumb): Breadcrumb {
  if ((breadcrumb.category === "fetch" || breadcrumb.category === "xhr") && breadcrumb.data) {
    const d = breadcrumb.data;
    return {
      ...breadcrumb,
      data: {
        request_body_size: d.request_body_size,
        response_body_size: d.response_body_size,
        status_code: d.status_code,
        method: d.method,
        url: scrubString(d.url),
      },
    };
  }
  return breadcrumb;
}

export function initTelemetry({ dsn, release, environment }: { dsn: string; release: string; environment: string }): void {
  if (initialized) return;
  initialized = true;
  if (!dsn) return;
  dsnConfigured = true;
  activeClient = createCrashClient({
    dsn,
    release,
    environment: environment || "production",
    enabled: false,
    maxBreadcrumbs: 50,
    beforeSend: (event) => scrubEvent(event) ?? null,
    beforeBreadcrumb: scrubBreadcrumb,
  });
}

export function setTelemetryEnabled(value: unknown): void {
  enabled = !!value && dsnConfigured;
  if (activeClient) activeClient.options.enabled = enabled;
  setNativeTelemetryEnabled(enabled).catch(() => {});
}

export const isTelemetryEnabled = () => enabled;
export const isTelemetryConfigured = () => dsnConfigured;

export function captureError(error: unknown, context?: Record<string, unknown>): void {
  if (!enabled) return;
  try {
    const data = (scrubData(context ?? {}) ?? {}) as Record<string, unknown>;
    activeClient?.captureException(error, splitTagsAndExtras(data));
  } catch {
    // Reporting never fails its caller.
  }
}

export function addBreadcrumb({ category, message, level, data }: Breadcrumb): void {
  if (!enabled) return;
  try {
    activeClient?.addBreadcrumb({
      ...(category !== undefined ? { category } : {}),
      ...(message !== undefined ? { message: scrubString(message) } : {}),
      level: level ?? "info",
      ...(data ? { data: scrubData(data) as Record<string, unknown> } : {}),
    });
  } catch {
    // Same as above.
  }
}

export function reportPersistence(
  action: string,
  kind: string,
  data: { idSuffix?: string; durationMs?: number; ok?: boolean; errorCode?: string } = {},
): void {
  addBreadcrumb({
    category: "persistence",
    message: `${action}:${kind}`,
    level: data.ok === false ? "error" : "info",
    data: {
      action,
      kind,
      sceneIdSuffix: data.idSuffix,
      durationMs: data.durationMs,
      ok: data.ok,
      errorCode: data.errorCode,
    },
  });
}

/** Only for tests: forget the state of a run. */
export function resetTelemetryForTests(): void {
  initialized = false;
  dsnConfigured = false;
  enabled = false;
  activeClient = null;
}
