// Scratch buffers of the one-pass text effects, kept between compositions: a cover's folds need
// tens of megabytes of planes and layers, which made anew for every draw leave that much garbage
// to be collected inside the next composition. Each buffer has a name (one per use that may be
// alive at once), grows to the largest size asked, and all are let go after a while unused.

const IDLE_MS = 30_000;
const kept = new Map<string, ArrayBuffer>();
let idle: ReturnType<typeof setTimeout> | null = null;

function release(): void {
  kept.clear();
  idle = null;
}

function buffer(name: string, bytes: number): ArrayBuffer {
  let held = kept.get(name);
  if (!held || held.byteLength < bytes) {
    held = new ArrayBuffer(bytes);
    kept.set(name, held);
  }
  if (idle) clearTimeout(idle);
  idle = setTimeout(release, IDLE_MS);
  (idle as { unref?: () => void }).unref?.();
  return held;
}

/** Hands out arrays of a length; `zero` asks for them zero-filled (else they hold old values). */
export interface Scratch {
  floats(name: string, length: number, zero: boolean): Float32Array;
  bytes(name: string, length: number, zero: boolean): Uint8ClampedArray<ArrayBuffer>;
}

/** New arrays every time, for callers that keep what they get. */
export const freshScratch: Scratch = {
  floats: (_name, length) => new Float32Array(length),
  bytes: (_name, length) => new Uint8ClampedArray(length),
};

/** The kept buffers: what it hands out is valid until the same name is asked for again. */
export const keptScratch: Scratch = {
  floats(name, length, zero) {
    const array = new Float32Array(buffer(name, length * 4), 0, length);
    if (zero) array.fill(0);
    return array;
  },
  bytes(name, length, zero) {
    const array = new Uint8ClampedArray(buffer(name, length), 0, length);
    if (zero) array.fill(0);
    return array;
  },
};
