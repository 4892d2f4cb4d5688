import { captureError, initTelemetry, setTelemetryEnabled } from "./services/telemetry";
import { loadTelemetryPreference, loadUsageEventsPreference } from "./services/telemetryPreference";
import { setUsageEventsEnabled } from "./analytics/events";
import { APP_VERSION } from "./services/appVersion";
import { appConfig } from "./platform";
import { rememberHomeFolder } from "./components/project/projectLocation";

/**
 * Runs `callback` once the browser has painted the first frame. A web view whose window is
 * still hidden may hold animation frames back, so a short timer stands in for them.
 */
export function afterFirstPaint(callback: () => void, fallbackMs = 150): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    callback();
  };
  requestAnimationFrame(() => requestAnimationFrame(once));
  setTimeout(once, fallbackMs);
}

/** Crash reporting and the global error handlers, before the first render. */
export function startPage(): void {
  initTelemetry({
    dsn: appConfig().webCrashDsn,
    release: APP_VERSION,
    environment: appConfig().environment,
  });
  void loadTelemetryPreference().then((enabled) => setTelemetryEnabled(!!enabled));
  void loadUsageEventsPreference().then((enabled) => setUsageEventsEnabled(enabled));
  void rememberHomeFolder();
  window.addEventListener("error", (event) => {
    console.error("[GLOBAL ERROR]", event.message, event.filename, event.lineno, event.colno, event.error);
    if (event.error instanceof Error) captureError(event.error, { feature: "window.onerror" });
  });
  window.addEventListener("unhandledrejection", (event) => {
    console.error("[UNHANDLED REJECTION]", event.reason);
    if (event.reason instanceof Error) captureError(event.reason, { feature: "unhandledrejection" });
  });
}
