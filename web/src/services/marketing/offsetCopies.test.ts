import { describe, expect, it } from "vitest";
import { type ResolvedRun, foldOffsetCopies } from "./offsetCopies";

/** A run from its per-copy colours and alphas (index 0 unused). */
function run(colours: [number, number, number][], alphas: number[]): ResolvedRun {
  const rgb = new Float64Array(3 * colours.length);
  colours.forEach((c, i) => rgb.set(c, 3 * i));
  return { count: colours.length - 1, rgb, alpha: Float64Array.from(alphas) };
}

/** Draws every copy over opaque grey, deepest first, in exact arithmetic. */
function drawnOneByOne(mask: number[], w: number, h: number, runs: ResolvedRun[], width: number, height: number) {
  const out = new Float64Array(width * height * 3).fill(128);
  for (const r of runs)
    for (let i = r.count; i >= 1; i--)
      for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++) {
          const a = (r.alpha[i]! * mask[(y * w + x) * 4 + 3]!) / 255;
          const p = ((y + i) * width + x + i) * 3;
          for (let c = 0; c < 3; c++) out[p + c] = r.rgb[3 * i + c]! * a + out[p + c]! * (1 - a);
        }
  return out;
}

/** The layer drawn over the same grey. */
function over(layer: ReturnType<typeof foldOffsetCopies>) {
  const out = new Float64Array(layer.width * layer.height * 3);
  for (let p = 0; p < layer.width * layer.height; p++) {
    const a = layer.data[p * 4 + 3]! / 255;
    for (let c = 0; c < 3; c++) out[p * 3 + c] = layer.data[p * 4 + c]! * a + 128 * (1 - a);
  }
  return out;
}

// A glyph-like mask: a full bar with soft edges, a hole and a lone partial pixel.
const W = 9;
const H = 7;
const MASK = Array.from({ length: W * H }, (_, k) => {
  const x = k % W;
  const y = Math.floor(k / W);
  const v = x === 0 || y === 0 ? 0 : x === 1 || y === 6 ? 90 : x === 4 && y === 3 ? 0 : x === 8 && y === 1 ? 200 : x > 6 ? 0 : 255;
  return [0, 0, 0, v];
}).flat();

describe("folded offset copies", () => {
  const shadow = run(Array.from({ length: 8 }, () => [10, 20, 30] as [number, number, number]), Array.from({ length: 8 }, (_, i) => 0.5 * (1 - i / 8)));
  const extrude = run(Array.from({ length: 4 }, (_, i) => [200 - 10 * i, 100, 40 + i] as [number, number, number]), [0, 1, 1, 1]);
  const faint = run(Array.from({ length: 5 }, (_, i) => [255, 10 * i, 0] as [number, number, number]), [0, 0.6, 0.6, 0.6, 0.6]);
  it.each([
    ["a one-colour shadow", [shadow]],
    ["an opaque extrusion of changing colours", [extrude]],
    ["a see-through run of changing colours", [faint]],
    ["an extrusion over a shadow", [shadow, extrude]],
    ["a see-through run over an extrusion", [extrude, faint]],
  ])("composites %s as the copies drawn one by one", (_, runs) => {
    const layer = foldOffsetCopies(MASK, W, H, runs as ResolvedRun[]);
    const reach = Math.max(...(runs as ResolvedRun[]).map((r) => r.count));
    expect([layer.width, layer.height]).toEqual([W + reach, H + reach]);
    const want = drawnOneByOne(MASK, W, H, runs as ResolvedRun[], layer.width, layer.height);
    const got = over(layer);
    // Storing the layer in 8 bits rounds by at most a step or two per channel.
    for (let i = 0; i < want.length; i++) expect(Math.abs(got[i]! - want[i]!)).toBeLessThan(2.5);
  });

  it("leaves pixels no copy reaches transparent", () => {
    const layer = foldOffsetCopies(MASK, W, H, [shadow]);
    // Row 0 and column 0 of the mask are empty; the copies start one pixel further down and right.
    for (let x = 0; x < layer.width; x++) expect(layer.data[x * 4 + 3]).toBe(0);
    expect(layer.data[(1 * layer.width + 1) * 4 + 3]).toBe(0);
  });
});
