// Product-usage events, queued in memory and sent in batches every 10 seconds to the
// maker's service. Without a configured service nothing is sent.
import { getApiUrl } from "../platform/config";
import { errorMessage } from "../platform/errors";

export const EVENTS = {
  ONBOARDING_STARTED: "onboarding_started",
  MANUSCRIPT_IMPORTED: "manuscript_imported",
  ANALYSIS_RUN: "analysis_run",
  ACTIVATION_COMPLETE: "activation_complete",
  ANALYSIS_ERROR: "analysis_error",
} as const;

export type EventName = (typeof EVENTS)[keyof typeof EVENTS];

export interface EventRecord {
  event_name: string;
  timestamp: string;
  session_id: string;
  source: "flagship";
  properties: Record<string, unknown>;
}

export const UPLOAD_INTERVAL_MS = 10_000;
export const REQUEUE_LIMIT = 200;
export const INGEST_PATH = "/api/v1/analytics/ingest/batch";

let queue: EventRecord[] = [];
let timer: ReturnType<typeof setInterval> | null = null;
let sessionId: string | null = null;

export function trackEvent(eventName: EventName | string, properties: Record<string, unknown> = {}): void {
  try {
    sessionId ??= crypto.randomUUID();
    const record: EventRecord = {
      event_name: eventName,
      timestamp: new Date().toISOString(),
      session_id: sessionId,
      source: "flagship",
      properties,
    };
    console.log(`[analytics] ${eventName}`, record);
    queue.push(record);
    timer ??= setInterval(() => void flushQueue(), UPLOAD_INTERVAL_MS);
  } catch {
    // Recording never fails its caller.
  }
}

function requeue(batch: EventRecord[]) {
  if (queue.length + batch.length <= REQUEUE_LIMIT) queue.push(...batch);
}

async function flushQueue(): Promise<void> {
  if (queue.length === 0) return;
  const batch = queue;
  queue = [];
  const base = getApiUrl();
  if (!base) return;
  try {
    const response = await fetch(`${base}${INGEST_PATH}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ events: batch }),
    });
    if (response.status >= 200 && response.status < 300) return;
    console.warn("[analytics] Batch send failed:", response.status);
    requeue(batch);
  } catch (error) {
    console.warn("[analytics] Batch send error:", errorMessage(error));
    requeue(batch);
  }
}

/** Only for tests: the queue and a fresh run. */
export const queuedEvents = () => queue;
export function resetEventsForTests(): void {
  queue = [];
  if (timer !== null) clearInterval(timer);
  timer = null;
  sessionId = null;
}
