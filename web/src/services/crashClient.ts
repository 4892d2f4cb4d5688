// A small crash-report client: keeps breadcrumbs, builds events and posts them to the
// service named by the DSN. It collects nothing on its own; every event and breadcrumb is
// handed to it.

export interface Breadcrumb {
  category?: string;
  message?: string;
  level?: string;
  data?: Record<string, unknown>;
  timestamp?: number;
}

export interface CrashEvent {
  message?: string;
  exception?: { values: { type: string; value: string; stacktrace?: string }[] };
  tags?: Record<string, unknown>;
  extra?: Record<string, unknown>;
  breadcrumbs?: Breadcrumb[];
  release?: string;
  environment?: string;
  [key: string]: unknown;
}

export interface CrashClientOptions {
  dsn: string;
  release: string;
  environment: string;
  enabled: boolean;
  maxBreadcrumbs: number;
  beforeSend(event: CrashEvent): CrashEvent | null;
  beforeBreadcrumb(breadcrumb: Breadcrumb): Breadcrumb | null;
}

export interface CrashClient {
  options: CrashClientOptions;
  captureException(error: unknown, context: { tags?: Record<string, unknown>; extra?: Record<string, unknown> }): void;
  addBreadcrumb(breadcrumb: Breadcrumb): void;
}

interface ParsedDsn {
  endpoint: string;
  publicKey: string;
}

function parseDsn(dsn: string): ParsedDsn | null {
  try {
    const url = new URL(dsn);
    const projectId = url.pathname.replace(/^\/+/, "");
    if (!url.username || !/^\d+$/.test(projectId)) return null;
    return { endpoint: `${url.protocol}//${url.host}/api/${projectId}/store/`, publicKey: url.username };
  } catch {
    return null;
  }
}

export function createCrashClient(options: CrashClientOptions): CrashClient {
  const parsed = parseDsn(options.dsn);
  const breadcrumbs: Breadcrumb[] = [];
  const send = (event: CrashEvent) => {
    if (!parsed) return;
    fetch(parsed.endpoint, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "X-Sentry-Auth": `Sentry sentry_version=7, sentry_key=${parsed.publicKey}, sentry_client=proselane-web/1`,
      },
      body: JSON.stringify(event),
      credentials: "omit",
    }).catch(() => {});
  };
  return {
    options,
    captureException(error, context) {
      if (!options.enabled) return;
      const err = error instanceof Error ? error : new Error(String(error));
      const event = options.beforeSend({
        exception: { values: [{ type: err.name, value: err.message, ...(err.stack ? { stacktrace: err.stack } : {}) }] },
        ...(context.tags ? { tags: context.tags } : {}),
        ...(context.extra ? { extra: context.extra } : {}),
        breadcrumbs: [...breadcrumbs],
        release: options.release,
        environment: options.environment,
        timestamp: Date.now() / 1000,
        platform: "javascript",
      });
      if (event) send(event);
    },
    addBreadcrumb(breadcrumb) {
      if (!options.enabled) return;
      const kept = options.beforeBreadcrumb({ ...breadcrumb, timestamp: Date.now() / 1000 });
      if (!kept) return;
      breadcrumbs.push(kept);
      if (breadcrumbs.length > options.maxBreadcrumbs) breadcrumbs.shift();
    },
  };
}
