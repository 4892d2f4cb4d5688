// Where a composition spends its time, for the cover benchmark: while `globalThis.__coverSteps`
// holds a record, each step adds its milliseconds under its name (the canvas flushed at the end,
// so that its deferred drawing counts in the step that asked for it). Otherwise nothing is timed.

type Steps = Record<string, number>;
const noop = () => {};

/** Starts timing `name`; the answer ends it. */
export function startStep(name: string, ctx?: CanvasRenderingContext2D): () => void {
  const steps = (globalThis as { __coverSteps?: Steps }).__coverSteps;
  if (!steps || typeof performance === "undefined") return noop;
  const start = performance.now();
  return () => {
    if (ctx && typeof ctx.getImageData === "function") ctx.getImageData(0, 0, 1, 1);
    steps[name] = (steps[name] ?? 0) + performance.now() - start;
  };
}
