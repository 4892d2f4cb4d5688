import { describe, expect, it } from "vitest";
import { coarseGaussianBlur, foldGlow, gaussianBlur, shadowBlur } from "./glowLayers";

describe("glow layers", () => {
  it("blurs a step as a Gaussian: half at the edge, Φ(1) one σ inside, the mass kept", () => {
    // A band of rows, all 1 from column 40 on, with empty rows above and below.
    const w = 81;
    const h = 101;
    const plane = Float32Array.from({ length: w * h }, (_, p) => (p % w >= 40 && p / w >= 15 && p / w < 86 ? 1 : 0));
    const out = gaussianBlur(plane, w, h, 5);
    const row = 50 * w;
    expect((out[row + 39]! + out[row + 40]!) / 2).toBeCloseTo(0.5, 3);
    expect((out[row + 44]! + out[row + 45]!) / 2).toBeCloseTo(0.8413, 2);
    expect(out[row + 60]).toBeCloseTo(1, 3);
    // A dot spreads symmetrically and keeps its mass.
    const dot = new Float32Array(41 * 41);
    dot[20 * 41 + 20] = 1;
    const spread = gaussianBlur(dot, 41, 41, 2.5);
    expect(spread.reduce((a, b) => a + b, 0)).toBeCloseTo(1, 5);
    expect(spread[20 * 41 + 17]).toBeCloseTo(spread[17 * 41 + 20]!, 6);
    expect(spread[20 * 41 + 17]).toBeCloseTo(spread[20 * 41 + 23]!, 6);
  });

  it.each([1.5, 2.5, 5, 10])("stays within 0.001 of a sampled Gaussian of σ = %s", (sigma) => {
    // A ring with soft edges and a partial pixel, blurred directly by the sampled kernel.
    const w = 90;
    const plane = Float32Array.from({ length: w * w }, (_, p) => {
      const r = Math.hypot((p % w) - 45, Math.floor(p / w) - 45);
      return p === 10 * w + 10 ? 0.4 : Math.max(0, Math.min(1, 12 - Math.abs(r - 20)));
    });
    const radius = Math.ceil(6 * sigma);
    const kernel = Array.from({ length: 2 * radius + 1 }, (_, k) => Math.exp(-((k - radius) ** 2) / (2 * sigma * sigma)));
    const total = kernel.reduce((a, b) => a + b, 0);
    const at = (x: number, y: number) => (x >= 0 && y >= 0 && x < w && y < w ? plane[y * w + x]! : 0);
    const out = gaussianBlur(plane, w, w, sigma);
    let worst = 0;
    for (let y = 0; y < w; y += 3)
      for (let x = 0; x < w; x += 3) {
        let sum = 0;
        for (let j = -radius; j <= radius; j++) for (let i = -radius; i <= radius; i++) sum += at(x + i, y + j) * kernel[i + radius]! * kernel[j + radius]!;
        worst = Math.max(worst, Math.abs(out[y * w + x]! - sum / (total * total)));
      }
    expect(worst).toBeLessThan(0.001);
  });

  // [σ, grid, largest error]: a ring with soft edges and a lone partial pixel, against the exact blur.
  it.each([
    [5, 2, 0.0025],
    [10, 4, 0.0045],
    [15, 4, 0.002],
    [15, 6, 0.005],
  ])("blurs σ = %s on a grid %s times coarser within %s of the exact blur", (sigma, f, bound) => {
    const w = 203;
    const plane = Float32Array.from({ length: w * w }, (_, p) => {
      const r = Math.hypot((p % w) - 101, Math.floor(p / w) - 99);
      return p === 31 * w + 29 ? 0.4 : Math.max(0, Math.min(1, 12 - Math.abs(r - 40)));
    });
    const exact = gaussianBlur(plane, w, w, sigma);
    const coarse = coarseGaussianBlur(plane, w, w, sigma, f);
    let worst = 0;
    for (let i = 0; i < exact.length; i++) worst = Math.max(worst, Math.abs(exact[i]! - coarse[i]!));
    expect(worst).toBeLessThan(bound);
    // The grid leaves the mass where it was.
    expect(coarse.reduce((a, b) => a + b, 0)).toBeCloseTo(exact.reduce((a, b) => a + b, 0), 0);
  });

  it("covers as the layers drawn one over the other in one colour", () => {
    const w = 30;
    const mask = Array.from({ length: w * w }, (_, p) => [0, 0, 0, p % w >= 10 && p % w < 20 && p / w >= 10 && p / w < 20 ? 255 : 0]).flat();
    const layers = [
      { blur: 10, alpha: 0.7 },
      { blur: 5, alpha: 0.9 },
    ];
    const covered = foldGlow(mask, w, w, layers);
    const coverage = Float32Array.from({ length: w * w }, (_, p) => mask[p * 4 + 3]! / 255);
    const shadows = layers.map((l) => shadowBlur(coverage, w, w, l.blur / 2));
    for (const p of [0, 5 * w + 5, 9 * w + 15, 15 * w + 15, 21 * w + 12]) {
      // Layer by layer: its shadow, then its fill, each over what is there.
      let a = 0;
      layers.forEach((l, k) => {
        a = l.alpha * shadows[k]![p]! + a * (1 - l.alpha * shadows[k]![p]!);
        a = l.alpha * coverage[p]! + a * (1 - l.alpha * coverage[p]!);
      });
      expect(covered[p]).toBeCloseTo(a, 5);
    }
    expect(covered[15 * w + 15]).toBeGreaterThan(0.99);
  });
});
