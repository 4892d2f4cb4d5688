// Product-usage events, queued in memory and sent in batches every 10 seconds to the
// maker's service, only once the author has opted in (off until then: nothing is queued).
// Without a configured service nothing is sent; a failing service is tried again after pauses
// that double up to a cap, and a queue that stays empty stops the timer.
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
/** The longest pause between two attempts against a failing service. */
export const MAX_RETRY_PAUSE_MS = 30 * 60_000;
export const REQUEUE_LIMIT = 200;
export const INGEST_PATH = "/api/v1/analytics/ingest/batch";

let queue: EventRecord[] = [];
let timer: ReturnType<typeof setTimeout> | null = null;
let sessionId: string | null = null;
let enabled = false;
let failures = 0;

/** The pause before the next attempt: the interval, doubled for each failure in a row, capped. */
export const retryPause = (failuresInARow: number): number =>
  Math.min(UPLOAD_INTERVAL_MS * 2 ** Math.min(failuresInARow, 20), MAX_RETRY_PAUSE_MS);

let sending = false;

function schedule(): void {
  if (timer !== null || sending || !enabled || queue.length === 0) return;
  timer = setTimeout(() => {
    timer = null;
    sending = true;
    void flushQueue().finally(() => {
      sending = false;
      schedule();
    });
  }, retryPause(failures));
}

/** The author's opt-in; turning it off drops what is queued and stops the timer. */
export function setUsageEventsEnabled(value: boolean): void {
  enabled = value;
  if (enabled) return schedule();
  queue = [];
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

export const isUsageEventsEnabled = () => enabled;

export function trackEvent(eventName: EventName | string, properties: Record<string, unknown> = {}): void {
  if (!enabled) return;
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
    schedule();
  } catch {
    // Recording never fails its caller.
  }
}

function requeue(batch: EventRecord[]) {
  if (enabled && queue.length + batch.length <= REQUEUE_LIMIT) queue.push(...batch);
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
    if (response.status >= 200 && response.status < 300) {
      failures = 0;
      return;
    }
    console.warn("[analytics] Batch send failed:", response.status);
    requeue(batch);
  } catch (error) {
    console.warn("[analytics] Batch send error:", errorMessage(error));
    requeue(batch);
  }
  failures++;
}

/** Only for tests: the queue and a fresh run. */
export const queuedEvents = () => queue;
export function resetEventsForTests(): void {
  queue = [];
  if (timer !== null) clearTimeout(timer);
  timer = null;
  sessionId = null;
  enabled = false;
  failures = 0;
  sending = false;
}
