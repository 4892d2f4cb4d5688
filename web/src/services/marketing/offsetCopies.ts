// Runs of offset copies of one text (the long shadow, the extrusion): copy i of a run is the text
// moved by (i, i) in its own colour and alpha, drawn from the deepest copy to the nearest. Instead
// of laying the glyphs out once per copy, the text is painted once as a coverage mask and the
// copies are composited along each 45° diagonal in one pass: the copies that reach a pixel are
// the mask's pixels up the same diagonal, so each pixel folds only the mask runs within reach.

/** One run; copies 1..count, copy i drawn in `color(i)` at `alpha(i)`. */
export interface CopyRun {
  count: number;
  color(i: number): string;
  alpha(i: number): number;
}

/** A run with its colours resolved: rgb (0–255) per copy at 3·i, alpha per copy at i. */
export interface ResolvedRun {
  count: number;
  rgb: Float64Array;
  alpha: Float64Array;
}

/** Whether every copy of a run has one colour and is see-through, so runs fold as products. */
function oneColour(run: ResolvedRun): boolean {
  for (let i = 1; i <= run.count; i++) {
    if (run.alpha[i]! >= 1) return false;
    for (let c = 0; c < 3; c++) if (run.rgb[3 * i + c] !== run.rgb[3 + c]) return false;
  }
  return true;
}

/** The mask along one diagonal as segments: full-coverage stretches and single partial pixels. */
interface Segments {
  start: Int32Array;
  end: Int32Array;
  value: Int32Array;
}

/** The segments of the diagonal x − y = `diagonal` of the mask; their count. */
function diagonalSegments(mask: ArrayLike<number>, w: number, h: number, diagonal: number, seg: Segments): number {
  const { start, end, value } = seg;
  const first = Math.max(0, -diagonal);
  const last = Math.min(h, w - diagonal);
  let count = 0;
  for (let u = first; u < last; u++) {
    const v = mask[(u * w + u + diagonal) * 4 + 3]!;
    if (v === 0) continue;
    if (v === 255 && count > 0 && value[count - 1] === 255 && end[count - 1] === u - 1) end[count - 1] = u;
    else {
      start[count] = u;
      end[count] = u;
      value[count] = v;
      count++;
    }
  }
  return count;
}

/**
 * Composites the copies reaching one diagonal of the layer from the mask's segments on it
 * (`front`: the runs nearest first; `products`: a one-colour run's Π(1 − αᵢ), else null).
 * A function of its own, called per diagonal, so that the script engine optimises it early.
 */
function foldDiagonal(seg: Segments, count: number, diagonal: number, front: readonly ResolvedRun[], products: readonly (Float64Array | null)[], reach: number, data: Uint8ClampedArray, width: number, height: number): void {
  const { start, end, value } = seg;
  let nearest = -1;
  const bottom = Math.min(end[count - 1]! + reach, height - 1);
  for (let y = start[0]! + 1; y <= bottom; y++) {
    const x = y + diagonal;
    if (x < 0 || x >= width) continue;
    while (nearest + 1 < count && start[nearest + 1]! <= y - 1) nearest++;
    let through = 1;
    let r = 0;
    let g = 0;
    let b = 0;
    for (let k = 0; k < front.length && through > 0; k++) {
      const run = front[k]!;
      const reachOf = y - run.count;
      const product = products[k];
      if (product) {
        // One colour: the run covers as one layer of 1 − Π(1 − αᵢ·coverage).
        let kept = 1;
        for (let s = nearest; s >= 0 && end[s]! >= reachOf; s--) {
          const lo = Math.max(start[s]!, reachOf);
          const hi = Math.min(end[s]!, y - 1);
          if (value[s] === 255) kept *= product[y - lo]! / product[y - hi - 1]!;
          else kept *= 1 - (run.alpha[y - hi]! * value[s]!) / 255;
        }
        const weight = through * (1 - kept);
        r += weight * run.rgb[3]!;
        g += weight * run.rgb[4]!;
        b += weight * run.rgb[5]!;
        through -= weight;
        continue;
      }
      for (let s = nearest; s >= 0 && end[s]! >= reachOf && through > 0; s--) {
        const lo = Math.max(start[s]!, reachOf);
        const coverage = value[s]! / 255;
        for (let u = Math.min(end[s]!, y - 1); u >= lo && through > 0; u--) {
          const i = y - u;
          const weight = through * run.alpha[i]! * coverage;
          r += weight * run.rgb[3 * i]!;
          g += weight * run.rgb[3 * i + 1]!;
          b += weight * run.rgb[3 * i + 2]!;
          through -= weight;
          if (through < 1e-12) through = 0;
        }
      }
    }
    const covered = 1 - through;
    if (covered <= 0) continue;
    const p = (y * width + x) * 4;
    data[p] = r / covered;
    data[p + 1] = g / covered;
    data[p + 2] = b / covered;
    data[p + 3] = covered * 255;
  }
}

/**
 * Composites the runs (in drawing order) of a coverage mask (alpha of RGBA, w × h) into a
 * layer of (w + reach) × (h + reach) pixels, RGBA not premultiplied, where reach is the
 * longest run: the layer drawn over a picture at the mask's place gives the copies drawn one
 * by one over it, up to rounding.
 */
export function foldOffsetCopies(mask: ArrayLike<number>, w: number, h: number, runs: readonly ResolvedRun[], scratch: Scratch = freshScratch): { data: Uint8ClampedArray<ArrayBuffer>; width: number; height: number } {
  const reach = runs.reduce((most, run) => Math.max(most, run.count), 0);
  const width = w + reach;
  const height = h + reach;
  const data = scratch.bytes("layer", width * height * 4, true);
  // Nearest run first: a pixel is built front to back.
  const front = runs.filter((run) => run.count > 0).reverse();
  const products = front.map((run) => {
    if (!oneColour(run)) return null;
    const through = new Float64Array(run.count + 1);
    through[0] = 1;
    for (let i = 1; i <= run.count; i++) through[i] = through[i - 1]! * (1 - run.alpha[i]!);
    return through;
  });
  const seg = { start: new Int32Array(h), end: new Int32Array(h), value: new Int32Array(h) };
  for (let diagonal = 1 - h; diagonal < w; diagonal++) {
    const count = diagonalSegments(mask, w, h, diagonal, seg);
    if (count > 0) foldDiagonal(seg, count, diagonal, front, products, reach, data, width, height);
  }
  return { data, width, height };
}

import { type Scratch, freshScratch, keptScratch } from "./scratch";
import { startStep } from "./steps";
import { type TextMasks, colourParser, drawLayer, layerContext } from "./textLayers";

/** The margin the copies need around the text's mask. */
export const COPIES_MARGIN = 4;

/**
 * Paints the runs on `ctx` as the copies drawn one by one would, when the context allows it
 * (see `layerContext`). False when it does not (the caller then draws each copy); nothing is
 * drawn then.
 */
export function paintOffsetCopies(ctx: CanvasRenderingContext2D, masks: TextMasks, runs: readonly CopyRun[]): boolean {
  const scratch = layerContext(ctx);
  if (!scratch) return false;
  const parse = colourParser(scratch);
  const resolved: ResolvedRun[] = [];
  for (const run of runs) {
    const rgb = new Float64Array(3 * (run.count + 1));
    const alpha = new Float64Array(run.count + 1);
    for (let i = 1; i <= run.count; i++) {
      const colour = parse(run.color(i));
      if (!colour) return false;
      rgb.set(colour.slice(0, 3), 3 * i);
      alpha[i] = Math.min(1, Math.max(0, colour[3] * run.alpha(i)));
    }
    resolved.push({ count: run.count, rgb, alpha });
  }
  const mask = masks.mask(ctx, scratch);
  if (mask === null) return false;
  if (mask === "empty") return true;
  const folding = startStep("    copies folded");
  const layer = foldOffsetCopies(mask.data, mask.width, mask.height, resolved, keptScratch);
  folding();
  const drawing = startStep("    copies layer drawn", ctx);
  const drawn = drawLayer(ctx, layer.data, layer.width, layer.height, mask.x, mask.y);
  drawing();
  return drawn;
}
