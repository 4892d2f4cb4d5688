// The page's one register of unsaved work. Every store whose changes are not on disk yet
// registers one source here; buffers that hold edits not yet in any store (the editor's
// content and caret buffers) register a flush. Autosave and the close guard ask this
// register alone.

/**
 * What a source holds that is not on disk. "edits": the author's changes, which the close
 * guard asks about. "state": remembered state (where the author was in the manuscript, the
 * day's word counts) that autosave writes but whose loss needs no question.
 */
export type UnsavedKind = "edits" | "state";

export interface UnsavedSource {
  /** The unsaved work the source holds now, or null when it has none. */
  pending(): UnsavedKind | null;
  /** Changes whenever the set of unsaved things changes; autosave waits afresh then. */
  key?(): string;
  /** Calls the listener on every change of the source. */
  subscribe(listener: () => void): () => void;
}

interface Entry {
  source: UnsavedSource;
  stop: () => void;
}

const sources = new Map<string, Entry>();
const listeners = new Set<() => void>();

const notify = () => {
  for (const listener of [...listeners]) listener();
};

/** Adds the source under its name (a later one of the same name replaces it); the function removes it. */
export function registerUnsavedSource(name: string, source: UnsavedSource): () => void {
  sources.get(name)?.stop();
  const entry: Entry = { source, stop: source.subscribe(notify) };
  sources.set(name, entry);
  notify();
  return () => {
    if (sources.get(name) !== entry) return;
    entry.stop();
    sources.delete(name);
    notify();
  };
}

/** A source over a store: `pending` and `key` read its state. */
export function storeSource<S>(
  store: { getState(): S; subscribe(listener: () => void): () => void },
  pending: (state: S) => UnsavedKind | null,
  key?: (state: S) => string,
): UnsavedSource {
  return {
    pending: () => pending(store.getState()),
    ...(key ? { key: () => key(store.getState()) } : {}),
    subscribe: (listener) => store.subscribe(listener),
  };
}

const anyPending = (wanted: (kind: UnsavedKind) => boolean) => {
  for (const { source } of sources.values()) {
    const kind = source.pending();
    if (kind !== null && wanted(kind)) return true;
  }
  return false;
};

/** Whether anything is not on disk, remembered state included: autosave's question. */
export const hasUnsavedWork = (): boolean => anyPending(() => true);

/** Whether the author's changes are not on disk: the close guard's question. */
export const hasUnsavedEdits = (): boolean => anyPending((kind) => kind === "edits");

/** The keys of all sources together. */
export function unsavedWorkKey(): string {
  return [...sources.entries()].map(([name, { source }]) => `${name}:${source.key?.() ?? ""}`).join("|");
}

/** Calls the listener on every change of any source. */
export function subscribeUnsavedWork(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

// ---- buffers ----

export type FlushCallback = () => void | Promise<void>;

const flushes = new Set<FlushCallback>();

/** Adds a buffer's flush; the returned function removes it again. */
export function registerFlush(callback: FlushCallback): () => void {
  flushes.add(callback);
  return () => {
    flushes.delete(callback);
  };
}

/**
 * Runs every registered flush, in the order of registration; a failing one does not stop the
 * rest. Flushes run at once; a promise is returned only when one of them is still working.
 */
export function flushPendingEdits(): Promise<void> | undefined {
  const waiting: Promise<void>[] = [];
  for (const callback of [...flushes]) {
    try {
      const result = callback();
      if (result && typeof (result as Promise<void>).then === "function") {
        waiting.push((result as Promise<void>).catch((error: unknown) => console.error("Failed to flush pending edits:", error)));
      }
    } catch (error) {
      console.error("Failed to flush pending edits:", error);
    }
  }
  return waiting.length === 0 ? undefined : Promise.all(waiting).then(() => {});
}
