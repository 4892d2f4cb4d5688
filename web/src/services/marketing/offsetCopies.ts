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

/**
 * Composites the runs (in drawing order) of a coverage mask (alpha of RGBA, w × h) into a
 * layer of (w + reach) × (h + reach) pixels, RGBA not premultiplied, where reach is the
 * longest run: the layer drawn over a picture at the mask's place gives the copies drawn one
 * by one over it, up to rounding.
 */
export function foldOffsetCopies(mask: ArrayLike<number>, w: number, h: number, runs: readonly ResolvedRun[]): { data: Uint8ClampedArray<ArrayBuffer>; width: number; height: number } {
  const reach = runs.reduce((most, run) => Math.max(most, run.count), 0);
  const width = w + reach;
  const height = h + reach;
  const data = new Uint8ClampedArray(width * height * 4);
  // Nearest run first: a pixel is built front to back.
  const front = runs.filter((run) => run.count > 0).reverse();
  const products = front.map((run) => {
    if (!oneColour(run)) return null;
    const through = new Float64Array(run.count + 1);
    through[0] = 1;
    for (let i = 1; i <= run.count; i++) through[i] = through[i - 1]! * (1 - run.alpha[i]!);
    return through;
  });
  // The mask along one diagonal as segments: full-coverage stretches and single partial pixels.
  const start = new Int32Array(h);
  const end = new Int32Array(h);
  const value = new Int32Array(h);
  for (let diagonal = 1 - h; diagonal < w; diagonal++) {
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
    if (count === 0) continue;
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
  return { data, width, height };
}

type MaybeCanvasCtx = CanvasRenderingContext2D & { canvas?: HTMLCanvasElement };

/** Parses a canvas colour to rgb and alpha; null when the canvas refuses it. */
function colourParser(probe: CanvasRenderingContext2D) {
  const known = new Map<string, [number, number, number, number] | null>();
  return (colour: string) => {
    if (known.has(colour)) return known.get(colour)!;
    let parsed: [number, number, number, number] | null = null;
    // A refused colour leaves either sentinel in place.
    probe.fillStyle = "#010203";
    probe.fillStyle = colour;
    const first = String(probe.fillStyle);
    probe.fillStyle = "#040506";
    probe.fillStyle = colour;
    if (first === String(probe.fillStyle)) {
      const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(first);
      const rgba = /^rgba?\(([^)]*)\)$/.exec(first);
      if (hex) parsed = [parseInt(hex[1]!, 16), parseInt(hex[2]!, 16), parseInt(hex[3]!, 16), 1];
      else if (rgba) {
        const parts = rgba[1]!.split(",").map((p) => Number(p.trim()));
        if (parts.length >= 3 && parts.every((p) => Number.isFinite(p))) parsed = [parts[0]!, parts[1]!, parts[2]!, parts[3] ?? 1];
      }
    }
    known.set(colour, parsed);
    return parsed;
  };
}

/** The text as the context would draw it: its font state and its fillText calls. */
export interface CopySource {
  setup(target: CanvasRenderingContext2D): void;
  fill(target: CanvasRenderingContext2D): void;
}

/** Gives `to` the text state of `from`, which the element's setup may then change. */
function textState(from: CanvasRenderingContext2D, to: CanvasRenderingContext2D): void {
  to.textAlign = from.textAlign;
  to.textBaseline = from.textBaseline;
  to.direction = from.direction;
  to.font = from.font;
  (to as { letterSpacing?: string }).letterSpacing = (from as { letterSpacing?: string }).letterSpacing ?? "0px";
}

/**
 * Paints the runs on `ctx` as the copies drawn one by one would, when the context allows it:
 * a canvas behind it, a whole-pixel translation, plain source-over. False when it does not
 * (the caller then draws each copy); nothing is drawn then.
 */
export function paintOffsetCopies(ctx: CanvasRenderingContext2D, source: CopySource, runs: readonly CopyRun[]): boolean {
  const canvas = (ctx as MaybeCanvasCtx).canvas;
  if (!canvas || typeof document === "undefined" || typeof ctx.getTransform !== "function") return false;
  if (ctx.globalCompositeOperation !== "source-over" || ((ctx as { filter?: string }).filter ?? "none") !== "none") return false;
  const m = ctx.getTransform();
  if (m.a !== 1 || m.b !== 0 || m.c !== 0 || m.d !== 1 || !Number.isInteger(m.e) || !Number.isInteger(m.f)) return false;
  const scratch = document.createElement("canvas").getContext("2d");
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
  // The text's box from its fillText calls in the context's state.
  textState(ctx, scratch);
  source.setup(scratch);
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  let squeezed = false;
  const recorder = new Proxy(scratch, {
    get(target, key) {
      if (key === "fillText")
        return (text: string, x: number, y: number, maxWidth?: number) => {
          if (maxWidth !== undefined) squeezed = true;
          const box = target.measureText(text);
          left = Math.min(left, x - box.actualBoundingBoxLeft);
          right = Math.max(right, x + box.actualBoundingBoxRight);
          top = Math.min(top, y - box.actualBoundingBoxAscent);
          bottom = Math.max(bottom, y + box.actualBoundingBoxDescent);
        };
      const value = Reflect.get(target, key, target);
      return typeof value === "function" ? value.bind(target) : value;
    },
    set(target, key, value) {
      return Reflect.set(target, key, value, target);
    },
  });
  source.fill(recorder);
  if (squeezed) return false;
  if (!(right > left && bottom > top)) return true;
  // Device pixels of the box, with a margin for antialiasing and glyph overhangs.
  const x0 = Math.floor(left + m.e) - 4;
  const y0 = Math.floor(top + m.f) - 4;
  const w = Math.ceil(right + m.e) + 4 - x0;
  const h = Math.ceil(bottom + m.f) + 4 - y0;
  const reach = resolved.reduce((most, run) => Math.max(most, run.count), 0);
  // Nothing of the copies can reach the canvas.
  if (x0 >= canvas.width || y0 >= canvas.height || x0 + w + reach <= 0 || y0 + h + reach <= 0) return true;
  const maskCanvas = document.createElement("canvas");
  maskCanvas.width = w;
  maskCanvas.height = h;
  const maskCtx = maskCanvas.getContext("2d");
  if (!maskCtx) return false;
  textState(ctx, maskCtx);
  source.setup(maskCtx);
  // The same whole-pixel offset as on the cover, so the glyphs land on the same pixel phase.
  maskCtx.setTransform(1, 0, 0, 1, m.e - x0, m.f - y0);
  maskCtx.fillStyle = "#ffffff";
  maskCtx.globalAlpha = 1;
  source.fill(maskCtx);
  const layer = foldOffsetCopies(maskCtx.getImageData(0, 0, w, h).data, w, h, resolved);
  const layerCanvas = document.createElement("canvas");
  layerCanvas.width = layer.width;
  layerCanvas.height = layer.height;
  const layerCtx = layerCanvas.getContext("2d");
  if (!layerCtx) return false;
  layerCtx.putImageData(new ImageData(layer.data, layer.width, layer.height), 0, 0);
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.shadowColor = "transparent";
  ctx.shadowBlur = 0;
  ctx.drawImage(layerCanvas, x0, y0);
  ctx.restore();
  return true;
}
