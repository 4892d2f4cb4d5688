// Buffers that hold edits not yet in the stores (the editor's content and caret buffers)
// register a flush here; every path that saves before the page goes away runs them first.

export type FlushCallback = () => void | Promise<void>;

const callbacks = new Set<FlushCallback>();

/** Adds a flush; the returned function removes it again. */
export function registerFlush(callback: FlushCallback): () => void {
  callbacks.add(callback);
  return () => {
    callbacks.delete(callback);
  };
}

/**
 * Runs every registered flush, in the order of registration; a failing one does not stop the
 * rest. Flushes run at once; a promise is returned only when one of them is still working.
 */
export function flushPendingEdits(): Promise<void> | undefined {
  const waiting: Promise<void>[] = [];
  for (const callback of [...callbacks]) {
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
