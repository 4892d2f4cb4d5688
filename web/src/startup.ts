import { isInShell, setNativeTelemetryEnabled, setWindowFocus, showWindow } from "./platform";

const ignore = () => {};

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

/** Native side of the page start: crash reports stay off, the hidden window is shown once painted. */
export function startPage(): void {
  if (!isInShell()) return;
  setNativeTelemetryEnabled(false).catch(ignore);
  afterFirstPaint(() => {
    showWindow()
      .catch(ignore)
      .then(() => setWindowFocus())
      .catch(ignore);
  });
}
