/** Hands the thread back for one turn; a message, unlike a timer, is not slowed down in a hidden window. */
export function nextTask(): Promise<void> {
  if (typeof MessageChannel !== "function") return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * A pause for long work: once `budgetMs` have passed since the last turn, the turn to wait for
 * before going on; null while the budget lasts, so the caller goes on at once (an `await` would
 * let other work in between the check and its own). Work that runs side by side shares the
 * turns, and the budget starts again once when one comes; a waiter asks again after it:
 * `for (let turn = pause(); turn; turn = pause()) await turn;`.
 */
export function timeSlicer(budgetMs: number, now: () => number = () => performance.now()): () => Promise<void> | null {
  let since = now();
  let turn: Promise<void> | null = null;
  return () => {
    if (turn) return turn;
    if (now() - since < budgetMs) return null;
    turn = nextTask().then(() => {
      since = now();
      turn = null;
    });
    return turn;
  };
}

/**
 * Runs `callback` in a task of its own once the page has painted (a frame, then a message; a
 * timer stands in where frames are held back, as in a hidden window). Answers a cancel.
 */
export function afterPaintTask(callback: () => void, fallbackMs = 100): () => void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    callback();
  };
  const frame = requestAnimationFrame(() => void nextTask().then(run));
  const timer = setTimeout(run, fallbackMs);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/**
 * Resolves once the page is at rest, for background work that can wait: when `calm` timer turns
 * in a row have come within `slackMs` of when they were due, or after `maxMs` whatever the page
 * is doing (as in a hidden window, where timers are held back).
 */
export function pageSettled(
  { calm = 5, tickMs = 20, slackMs = 15, maxMs = 5000 }: { calm?: number; tickMs?: number; slackMs?: number; maxMs?: number } = {},
  now: () => number = () => performance.now(),
): Promise<void> {
  const start = now();
  return new Promise((resolve) => {
    let inARow = 0;
    const tick = () => {
      const due = now() + tickMs;
      setTimeout(() => {
        const t = now();
        inARow = t - due <= slackMs ? inARow + 1 : 0;
        if (inARow >= calm || t - start >= maxMs) resolve();
        else tick();
      }, tickMs);
    };
    tick();
  });
}
