// Glow layers of one colour (the neon passes): each fills the text at an alpha with a canvas
// shadow of a blur radius in the same colour. Canvas shadows of small radii are slow to draw, so
// those layers are folded into one from the text painted once: a shadow of blur b is the
// coverage blurred by a Gaussian of σ = b / 2, and layers of one colour cover together as
// 1 − Π(1 − α·shadow)(1 − α·coverage).
import { colourParser, drawLayer, layerContext, textMask, type TextSource } from "./textLayers";

export interface GlowLayer {
  blur: number;
  alpha: number;
}

/** `plane` (w × h, row by row) blurred by a Gaussian of `sigma`, cut at 3σ; outside counts as 0. */
export function gaussianBlur(plane: Float32Array, w: number, h: number, sigma: number): Float32Array {
  if (!(sigma > 0)) return Float32Array.from(plane);
  const radius = Math.ceil(3 * sigma);
  const kernel = new Float32Array(2 * radius + 1);
  let total = 0;
  for (let k = -radius; k <= radius; k++) total += kernel[k + radius] = Math.exp(-(k * k) / (2 * sigma * sigma));
  for (let k = 0; k < kernel.length; k++) kernel[k]! /= total;
  // Across each row, then down, adding whole rows so that memory is read in order.
  const across = new Float32Array(w * h);
  const used = new Uint8Array(h);
  for (let y = 0; y < h; y++) {
    const row = y * w;
    let first = -1;
    let last = -1;
    for (let x = 0; x < w; x++)
      if (plane[row + x] !== 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    used[y] = 1;
    const to = Math.min(w - 1, last + radius);
    for (let x = Math.max(0, first - radius); x <= to; x++) {
      const lo = Math.max(first, x - radius);
      const hi = Math.min(last, x + radius);
      let sum = 0;
      for (let j = lo; j <= hi; j++) sum += plane[row + j]! * kernel[j - x + radius]!;
      across[row + x] = sum;
    }
  }
  const out = new Float32Array(w * h);
  for (let y = 0; y < h; y++) {
    const row = y * w;
    const lo = Math.max(0, y - radius);
    const hi = Math.min(h - 1, y + radius);
    for (let k = lo; k <= hi; k++) {
      if (!used[k]) continue;
      const weight = kernel[k - y + radius]!;
      const from = k * w;
      for (let x = 0; x < w; x++) out[row + x]! += weight * across[from + x]!;
    }
  }
  return out;
}

/** The folded coverage of the layers over a coverage mask (alpha of RGBA, w × h). */
export function foldGlow(mask: ArrayLike<number>, w: number, h: number, layers: readonly GlowLayer[]): Float32Array {
  const coverage = new Float32Array(w * h);
  for (let p = 0; p < coverage.length; p++) coverage[p] = mask[p * 4 + 3]! / 255;
  const through = new Float32Array(w * h).fill(1);
  for (const { blur, alpha } of layers) {
    const shadow = gaussianBlur(coverage, w, h, blur / 2);
    for (let p = 0; p < through.length; p++) through[p]! *= (1 - alpha * shadow[p]!) * (1 - alpha * coverage[p]!);
  }
  for (let p = 0; p < through.length; p++) through[p] = 1 - through[p]!;
  return through;
}

/**
 * Glyphs whose box reaches this size are drawn as outlines, whose shadows blur as a Gaussian
 * (and slowly); smaller glyphs come from the glyph atlas, whose shadows blur otherwise.
 */
const OUTLINE_GLYPH = 264;

/**
 * Paints the layers in `color` on `ctx` when the context allows it and every glyph is drawn as
 * an outline; false (nothing drawn) when not.
 */
export function paintGlowLayers(ctx: CanvasRenderingContext2D, source: TextSource, color: string, layers: readonly GlowLayer[]): boolean {
  const scratch = layerContext(ctx);
  if (!scratch) return false;
  const colour = colourParser(scratch)(color);
  if (!colour) return false;
  const widest = layers.reduce((most, layer) => Math.max(most, layer.blur), 0);
  const mask = textMask(ctx, scratch, source, Math.ceil(1.5 * widest) + 1, OUTLINE_GLYPH);
  if (mask === null) return false;
  if (mask === "empty") return true;
  const covered = foldGlow(mask.data, mask.width, mask.height, layers.map((l) => ({ blur: l.blur, alpha: Math.min(1, l.alpha * colour[3]) })));
  const data = new Uint8ClampedArray(covered.length * 4);
  for (let p = 0; p < covered.length; p++) {
    if (!(covered[p]! > 0)) continue;
    data[p * 4] = colour[0];
    data[p * 4 + 1] = colour[1];
    data[p * 4 + 2] = colour[2];
    data[p * 4 + 3] = covered[p]! * 255;
  }
  return drawLayer(ctx, data, mask.width, mask.height, mask.x, mask.y);
}
