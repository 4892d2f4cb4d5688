// Work that holds the page for a while and cannot be cut into slices (a long text handed to the
// program in one message) waits for a gap in the typing: it runs just after a key's change has
// been drawn, when the next key is furthest away, one such piece of work per key; at once while
// the author is not typing.
import { afterPaintTask } from "./nextTask";

/** No key for this long: the author is not typing, and work waits no more. */
export const TYPING_IDLE_MS = 300;

let lastKeyAt = Number.NEGATIVE_INFINITY;
const waiting: (() => void)[] = [];
let idleTimer: ReturnType<typeof setTimeout> | null = null;
let releasing: (() => void) | null = null;

function releaseOne(): void {
  releasing = null;
  waiting.shift()?.();
  armIdle();
}

function armIdle(): void {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
  if (waiting.length === 0) return;
  const wait = Math.max(0, lastKeyAt + TYPING_IDLE_MS - performance.now());
  idleTimer = setTimeout(() => {
    idleTimer = null;
    if (performance.now() - lastKeyAt < TYPING_IDLE_MS) return armIdle();
    // Not typing: everything waiting runs, each in a task of its own.
    const all = waiting.splice(0);
    for (const run of all) setTimeout(run, 0);
  }, wait);
}

/** The editor's word that a key changed its document. */
export function noteTypedKey(): void {
  lastKeyAt = performance.now();
  if (waiting.length > 0 && releasing === null) releasing = afterPaintTask(releaseOne);
}

/** Resolves in a gap of the typing: at once when the author is not typing, else after a key's change is drawn. */
export function typingGap(): Promise<void> {
  if (performance.now() - lastKeyAt >= TYPING_IDLE_MS) return Promise.resolve();
  return new Promise((resolve) => {
    waiting.push(resolve);
    armIdle();
  });
}

/** Resolves once no key has come for `ms`: for background work that is not needed while the author types. */
export function typingPaused(ms: number): Promise<void> {
  return new Promise((resolve) => {
    const check = () => {
      const wait = lastKeyAt + ms - performance.now();
      if (wait <= 0) resolve();
      else setTimeout(check, wait);
    };
    check();
  });
}
