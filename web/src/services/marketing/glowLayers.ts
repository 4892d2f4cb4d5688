// Glow layers of one colour (the neon passes): each fills the text at an alpha with a canvas
// shadow of a blur radius in the same colour. Canvas shadows of small radii are slow to draw, so
// those layers are folded into one from the text painted once: a shadow of blur b is the
// coverage blurred by a Gaussian of σ = b / 2, and layers of one colour cover together as
// 1 − Π(1 − α·shadow)(1 − α·coverage).
import { type Scratch, freshScratch, keptScratch } from "./scratch";
import { startStep } from "./steps";
import { type TextMasks, colourParser, drawLayer, layerContext } from "./textLayers";

export interface GlowLayer {
  blur: number;
  alpha: number;
}

/** One conjugate pole pair of the recursive Gaussian: pole z, residue r and r·z, as re/im. */
interface Pole {
  zr: number;
  zi: number;
  rr: number;
  ri: number;
  ar: number;
  ai: number;
}

/**
 * Deriche's fit of a Gaussian of σ = 1 for x ≥ 0 as two damped cosines,
 * (a cos(ωx) + b sin(ωx)) e^(−βx): [a, b, β, ω].
 */
const DERICHE_TERMS = [
  [1.6797, 3.7343, 1.7831, 0.6318],
  [-0.6803, -0.2598, 1.723, 1.9973],
] as const;

/** The two pole pairs of a Gaussian of `sigma`, scaled so that the whole response sums to 1. */
function gaussianPoles(sigma: number): Pole[] {
  const poles = DERICHE_TERMS.map(([a, b, beta, omega]) => {
    const m = Math.exp(-beta / sigma);
    return { zr: m * Math.cos(omega / sigma), zi: m * Math.sin(omega / sigma), rr: a, ri: -b, ar: 0, ai: 0 };
  });
  // h(n) = Σ Re(r·zⁿ); the sum over all n is h(0) + 2 Σ_{n≥1} Re(r·zⁿ) = Σ Re(r) + 2 Re(r·z / (1 − z)).
  let total = 0;
  for (const p of poles) {
    const dr = 1 - p.zr;
    const di = -p.zi;
    const d = dr * dr + di * di;
    const qr = (p.zr * dr + p.zi * di) / d;
    const qi = (p.zi * dr - p.zr * di) / d;
    total += p.rr + 2 * (p.rr * qr - p.ri * qi);
  }
  for (const p of poles) {
    p.rr /= total;
    p.ri /= total;
    p.ar = p.rr * p.zr - p.ri * p.zi;
    p.ai = p.rr * p.zi + p.ri * p.zr;
  }
  return poles;
}

/** Below this a value is stored as 0: Float32 values far smaller are denormal and slow to handle. */
const TINY = 1e-12;
const flush = (v: number) => (v > TINY || v < -TINY ? v : 0);

// The loops below are small functions called per line: the script engine optimises a function
// called often far sooner than a long loop inside one called once.

/**
 * One line, from `from` to `to` by `step` (±1): forwards (`add` false) it writes the kernel's
 * n ≥ 0 part over `src` to out, with residues r; backwards (`add` true) it adds the n < 0 part,
 * with residues r·z.
 */
function lineStep(src: Float32Array, out: Float32Array, from: number, to: number, step: number, r: readonly [number, number, number, number], p: Pole, q: Pole, add: boolean): void {
  const [p1, p2, q1, q2] = r;
  const { zr: p3, zi: p4 } = p;
  const { zr: q3, zi: q4 } = q;
  let pr = 0, pi = 0, qr = 0, qi = 0;
  for (let k = from; step > 0 ? k <= to : k >= to; k += step) {
    if (add) out[k] = flush(out[k]! + pr + qr);
    const v = src[k]!;
    const npr = p1 * v + p3 * pr - p4 * pi;
    pi = p2 * v + p3 * pi + p4 * pr;
    pr = npr;
    const nqr = q1 * v + q3 * qr - q4 * qi;
    qi = q2 * v + q3 * qi + q4 * qr;
    qr = nqr;
    if (!add) out[k] = flush(pr + qr);
  }
}

/**
 * One row of the pass down (or up) the columns, with each column's state in `s` (4 per column);
 * `add` adds to what `out` holds. The residues are r (down) or r·z (up).
 */
function columnStep(src: Float32Array, out: Float32Array, s: Float64Array, row: number, w: number, r: readonly [number, number, number, number], p: Pole, q: Pole, add: boolean): void {
  const [p1, p2, q1, q2] = r;
  const { zr: p3, zi: p4 } = p;
  const { zr: q3, zi: q4 } = q;
  for (let x = 0, j = 0; x < w; x++, j += 4) {
    const pr = s[j]!, pi = s[j + 1]!, qr = s[j + 2]!, qi = s[j + 3]!;
    const v = src[row + x]!;
    if (add) out[row + x] = flush(out[row + x]! + pr + qr);
    const npr = p1 * v + p3 * pr - p4 * pi;
    const nqr = q1 * v + q3 * qr - q4 * qi;
    s[j] = npr;
    s[j + 1] = p2 * v + p3 * pi + p4 * pr;
    s[j + 2] = nqr;
    s[j + 3] = q2 * v + q3 * qi + q4 * qr;
    if (!add) out[row + x] = flush(npr + nqr);
  }
}

/**
 * `plane` (w × h, row by row) blurred by a Gaussian of `sigma`; outside counts as 0.
 * Recursive (Deriche's fourth order, within about 0.05 % of the peak of a sampled Gaussian), so
 * each pixel costs the same at any σ: each line is run forwards (n ≥ 0 of the kernel) and
 * backwards (n < 0).
 */
export function gaussianBlur(plane: Float32Array, w: number, h: number, sigma: number, scratch: Scratch = freshScratch): Float32Array {
  if (!(sigma > 0)) return Float32Array.from(plane);
  const [p, q] = gaussianPoles(sigma) as [Pole, Pole];
  // The response has fallen below 1e-9 of the peak this far from the last value.
  const tail = Math.ceil(13 * sigma);
  const down = [p.rr, p.ri, q.rr, q.ri] as const;
  const up = [p.ar, p.ai, q.ar, q.ai] as const;
  const across = scratch.floats("blur across", w * h, true);
  for (let y = 0; y < h; y++) {
    const row = y * w;
    let first = row;
    let last = row + w - 1;
    while (first <= last && plane[first] === 0) first++;
    if (first > last) continue;
    while (plane[last] === 0) last--;
    lineStep(plane, across, first, Math.min(row + w - 1, last + tail), 1, down, p, q, false);
    lineStep(plane, across, last, Math.max(row, first - tail), -1, up, p, q, true);
  }
  // Down the columns, a row at a time so that memory is read in order.
  // Each row is written whole by the pass down.
  const out = scratch.floats("blur out", w * h, false);
  const s = new Float64Array(4 * w);
  for (let y = 0; y < h; y++) columnStep(across, out, s, y * w, w, down, p, q, false);
  s.fill(0);
  for (let y = h - 1; y >= 0; y--) columnStep(across, out, s, y * w, w, up, p, q, true);
  return out;
}

/** One row of the f × f box sums of `plane` into `out` (row `j` of a grid `gw` wide). */
function shrinkRow(plane: Float32Array, w: number, h: number, f: number, j: number, gw: number, out: Float32Array): void {
  const scale = 1 / (f * f);
  const row = j * gw;
  for (let y = j * f, last = Math.min(h, y + f); y < last; y++) {
    const at = y * w;
    for (let x = 0; x < w; x++) out[row + ((x / f) | 0)]! += plane[at + x]!;
  }
  for (let i = row; i < row + gw; i++) out[i]! *= scale;
}

/** One row of the bilinear enlargement: rows `a` and `b` of the grid weighted `wa` and `wb`. */
function growRow(grid: Float32Array, a: number, b: number, wa: number, wb: number, left: Int32Array, weight: Float32Array, out: Float32Array, at: number, w: number, gw: number): void {
  for (let x = 0; x < w; x++) {
    const i = left[x]!;
    const t = weight[x]!;
    const lo = i >= 0 ? wa * grid[a + i]! + wb * grid[b + i]! : 0;
    const hi = i + 1 < gw ? wa * grid[a + i + 1]! + wb * grid[b + i + 1]! : 0;
    out[at + x] = lo + t * (hi - lo);
  }
}

interface Grid {
  plane: Float32Array;
  w: number;
  h: number;
}

/** The f × f box means of a plane (w × h); cells past its edges count the outside as 0. */
function shrink({ plane, w, h }: Grid, f: number, scratch: Scratch = freshScratch, name = "grid"): Grid {
  const gw = Math.ceil(w / f);
  const gh = Math.ceil(h / f);
  const grid = scratch.floats(name, gw * gh, true);
  for (let j = 0; j < gh; j++) shrinkRow(plane, w, h, f, j, gw, grid);
  return { plane: grid, w: gw, h: gh };
}

/**
 * Runs `row` over each row of the bilinear enlargement (f times) of `grid` to w × h, the row in
 * a buffer of its own. Grid cell i has its centre at i·f + (f − 1)/2 on the plane; outside the
 * grid is 0.
 */
function grow({ plane: grid, w: gw, h: gh }: Grid, f: number, w: number, h: number, row: (values: Float32Array, y: number) => void): void {
  const left = new Int32Array(w);
  const weight = new Float32Array(w);
  for (let x = 0; x < w; x++) {
    const u = (x - (f - 1) / 2) / f;
    left[x] = Math.floor(u);
    weight[x] = u - Math.floor(u);
  }
  const values = new Float32Array(w);
  for (let y = 0; y < h; y++) {
    const v = (y - (f - 1) / 2) / f;
    const j = Math.floor(v);
    const t = v - j;
    // A row outside the grid reads row 0 at weight 0.
    const a = j >= 0 ? j : 0;
    const b = j + 1 < gh ? j + 1 : 0;
    growRow(grid, a * gw, b * gw, j >= 0 ? 1 - t : 0, j + 1 < gh ? t : 0, left, weight, values, 0, w, gw);
    row(values, y);
  }
}

/** The σ of the Gaussian on a grid f times coarser that stands for σ on the plane; 0 when none does. */
function coarseSigma(sigma: number, f: number): number {
  // The box and the interpolation widen the kernel by (f² − 1)/12 and f²/6 in variance.
  const variance = (sigma * sigma - (f * f - 1) / 12 - (f * f) / 6) / (f * f);
  return f > 1 && variance > 0.5 ? Math.sqrt(variance) : 0;
}

/**
 * `plane` blurred by a Gaussian of `sigma` on a grid `f` times coarser: f × f box means, a
 * narrower Gaussian, then bilinear enlargement.
 */
export function coarseGaussianBlur(plane: Float32Array, w: number, h: number, sigma: number, f: number): Float32Array {
  const coarse = coarseSigma(sigma, f);
  if (!coarse) return gaussianBlur(plane, w, h, sigma);
  const grid = shrink({ plane, w, h }, f);
  const out = new Float32Array(w * h);
  grow({ plane: gaussianBlur(grid.plane, grid.w, grid.h, coarse), w: grid.w, h: grid.h }, f, w, h, (values, y) => out.set(values, y * w));
  return out;
}

/**
 * How much coarser a canvas shadow's blur of σ is computed: within 0.005 of the exact blur
 * (0.002 at σ = 5 on a grid of 2, 0.004 at σ = 10 on a grid of 4).
 */
const gridFor = (sigma: number) => (sigma < 5 ? 1 : sigma < 10 ? 2 : 4);

export const shadowBlur = (plane: Float32Array, w: number, h: number, sigma: number) => coarseGaussianBlur(plane, w, h, sigma, gridFor(sigma));

/** The alpha of an RGBA mask as coverage 0–1. */
function coverageOf(mask: ArrayLike<number>, coverage: Float32Array): void {
  for (let p = 0; p < coverage.length; p++) coverage[p] = mask[p * 4 + 3]! / 255;
}

/** Lets a layer's shadow (`shadow` from `from`, `count` values, at `alpha`) cover what `through` still shows at `at`. */
function coverWith(through: Float32Array, at: number, shadow: Float32Array, from: number, count: number, alpha: number): void {
  for (let k = 0; k < count; k++) through[at + k]! *= 1 - alpha * shadow[from + k]!;
}

/** The layers' fills over what the shadows left, as coverage: 1 − through·Π(1 − αᵢ·coverage). */
function finish(through: Float32Array, coverage: Float32Array, alphas: Float64Array): void {
  for (let p = 0; p < through.length; p++) {
    const c = coverage[p]!;
    let kept = through[p]!;
    if (c > 0) for (let k = 0; k < alphas.length; k++) kept *= 1 - alphas[k]! * c;
    through[p] = 1 - kept;
  }
}

/**
 * The folded coverage of the layers over a coverage mask (alpha of RGBA, w × h): each layer's
 * shadow, then its fill, over what is there; in one colour the order does not matter, so the
 * shadows go first and the fills after. Coarse grids are shared: a grid of 4 from one of 2.
 */
export function foldGlow(mask: ArrayLike<number>, w: number, h: number, layers: readonly GlowLayer[], scratch: Scratch = freshScratch): Float32Array {
  const coverage = scratch.floats("glow coverage", w * h, false);
  coverageOf(mask, coverage);
  const through = scratch.floats("glow through", w * h, false).fill(1);
  const grids = new Map<number, Grid>([[1, { plane: coverage, w, h }]]);
  const gridOf = (f: number): Grid => {
    let grid = grids.get(f);
    if (!grid) {
      const half = f % 2 === 0 ? grids.get(f / 2) : undefined;
      // Named by its coarseness: a grid of 4 is read while a grid of 2 is kept.
      grid = half ? shrink(half, 2, scratch, `grid ${f}`) : shrink(grids.get(1)!, f, scratch, `grid ${f}`);
      grids.set(f, grid);
    }
    return grid;
  };
  // Finest grids first, so that each coarser one comes from the one before.
  [...new Set(layers.map((l) => gridFor(l.blur / 2)))].sort((a, b) => a - b).forEach(gridOf);
  for (const { blur, alpha } of layers) {
    const sigma = blur / 2;
    const f = gridFor(sigma);
    const coarse = coarseSigma(sigma, f);
    if (!coarse) {
      if (sigma > 0) coverWith(through, 0, gaussianBlur(coverage, w, h, sigma, scratch), 0, w * h, alpha);
      else coverWith(through, 0, coverage, 0, w * h, alpha);
      continue;
    }
    const grid = gridOf(f);
    grow({ plane: gaussianBlur(grid.plane, grid.w, grid.h, coarse, scratch), w: grid.w, h: grid.h }, f, w, h, (values, y) => coverWith(through, y * w, values, 0, w, alpha));
  }
  finish(through, coverage, Float64Array.from(layers, (l) => l.alpha));
  return through;
}

/** RGBA pixels of one colour at the given coverage. */
function colourPixels(covered: Float32Array, data: Uint8ClampedArray, r: number, g: number, b: number): void {
  for (let p = 0; p < covered.length; p++) {
    const a = covered[p]!;
    if (!(a > 0)) continue;
    data[p * 4] = r;
    data[p * 4 + 1] = g;
    data[p * 4 + 2] = b;
    data[p * 4 + 3] = a * 255;
  }
}

/**
 * Glyphs whose box reaches this size are drawn as outlines, whose shadows blur as a Gaussian
 * (and slowly); smaller glyphs come from the glyph atlas, whose shadows blur otherwise.
 */
const OUTLINE_GLYPH = 264;

/** The margin the layers need around the text's mask: the shadows are gone 3σ out. */
export const glowMargin = (layers: readonly GlowLayer[]) => Math.ceil(1.5 * layers.reduce((most, layer) => Math.max(most, layer.blur), 0)) + 1;

/**
 * Paints the layers in `color` on `ctx` when the context allows it and every glyph is drawn as
 * an outline; false (nothing drawn) when not. The mask needs `glowMargin(layers)` around the text.
 */
export function paintGlowLayers(ctx: CanvasRenderingContext2D, masks: TextMasks, color: string, layers: readonly GlowLayer[]): boolean {
  const scratch = layerContext(ctx);
  if (!scratch) return false;
  const colour = colourParser(scratch)(color);
  if (!colour) return false;
  const mask = masks.mask(ctx, scratch, OUTLINE_GLYPH);
  if (mask === null) return false;
  if (mask === "empty") return true;
  const folding = startStep("    neon folded");
  const covered = foldGlow(mask.data, mask.width, mask.height, layers.map((l) => ({ blur: l.blur, alpha: Math.min(1, l.alpha * colour[3]) })), keptScratch);
  const data = keptScratch.bytes("layer", covered.length * 4, true);
  colourPixels(covered, data, colour[0], colour[1], colour[2]);
  folding();
  const drawing = startStep("    neon layer drawn", ctx);
  const drawn = drawLayer(ctx, data, mask.width, mask.height, mask.x, mask.y);
  drawing();
  return drawn;
}
