// What the one-pass text effects share: whether a context allows them, the text painted once as
// a coverage mask at the cover's pixel phase, colours as numbers, and the finished layer drawn
// back over the cover.

/** The text as the context would draw it: its font state and its fillText calls. */
export interface TextSource {
  setup(target: CanvasRenderingContext2D): void;
  fill(target: CanvasRenderingContext2D): void;
}

/**
 * A scratch context when `ctx` allows layers: a canvas behind it, a whole-pixel translation and
 * plain source-over, so a layer drawn back lands on the pixels the text would. Null otherwise.
 */
export function layerContext(ctx: CanvasRenderingContext2D): CanvasRenderingContext2D | null {
  const canvas = (ctx as { canvas?: unknown }).canvas;
  if (!canvas || typeof document === "undefined" || typeof ctx.getTransform !== "function") return null;
  if (ctx.globalCompositeOperation !== "source-over" || ((ctx as { filter?: string }).filter ?? "none") !== "none") return null;
  const m = ctx.getTransform();
  if (m.a !== 1 || m.b !== 0 || m.c !== 0 || m.d !== 1 || !Number.isInteger(m.e) || !Number.isInteger(m.f)) return null;
  return document.createElement("canvas").getContext("2d");
}

/** Parses a canvas colour to rgb and alpha; null when the canvas refuses it. */
export function colourParser(probe: CanvasRenderingContext2D) {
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

/** Gives `to` the text state of `from`, which the element's setup may then change. */
function textState(from: CanvasRenderingContext2D, to: CanvasRenderingContext2D): void {
  to.textAlign = from.textAlign;
  to.textBaseline = from.textBaseline;
  to.direction = from.direction;
  to.font = from.font;
  (to as { letterSpacing?: string }).letterSpacing = (from as { letterSpacing?: string }).letterSpacing ?? "0px";
}

const MAX_MASK_PIXELS = 4096 * 4096;

export interface TextMask {
  /** RGBA; the alpha is the text's coverage. */
  data: Uint8ClampedArray;
  /** The mask's place on the canvas, in device pixels. */
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * The text painted once in white, `margin` pixels around its box (the whole text, parts off the
 * canvas too). "empty" without any text; null when a line is squeezed to a width (its box is
 * not the measured one), a glyph's box is smaller than `glyphsFrom` in both directions, or the
 * mask would be too large.
 */
export function textMask(ctx: CanvasRenderingContext2D, scratch: CanvasRenderingContext2D, source: TextSource, margin: number, glyphsFrom = 0): TextMask | "empty" | null {
  const m = ctx.getTransform();
  textState(ctx, scratch);
  source.setup(scratch);
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  // Set when the mask cannot stand for the text as drawn.
  let squeezed = false;
  const recorder = new Proxy(scratch, {
    get(target, key) {
      if (key === "fillText")
        return (text: string, x: number, y: number, maxWidth?: number) => {
          if (maxWidth !== undefined) squeezed = true;
          if (glyphsFrom > 0)
            for (const glyph of new Set(text.replace(/\s/g, ""))) {
              const g = target.measureText(glyph);
              if (Math.max(g.actualBoundingBoxLeft + g.actualBoundingBoxRight, g.actualBoundingBoxAscent + g.actualBoundingBoxDescent) < glyphsFrom) squeezed = true;
            }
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
  if (squeezed) return null;
  if (!(right > left && bottom > top)) return "empty";
  // Device pixels of the box, with room for antialiasing and glyph overhangs.
  const x = Math.floor(left + m.e) - margin - 2;
  const y = Math.floor(top + m.f) - margin - 2;
  const width = Math.ceil(right + m.e) + margin + 2 - x;
  const height = Math.ceil(bottom + m.f) + margin + 2 - y;
  // A mask far larger than any cover is left to the canvas.
  if (width * height > MAX_MASK_PIXELS) return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const mask = canvas.getContext("2d");
  if (!mask) return null;
  textState(ctx, mask);
  source.setup(mask);
  // The same whole-pixel offset as on the cover, so the glyphs land on the same pixel phase.
  mask.setTransform(1, 0, 0, 1, m.e - x, m.f - y);
  mask.fillStyle = "#ffffff";
  mask.globalAlpha = 1;
  source.fill(mask);
  return { data: mask.getImageData(0, 0, width, height).data, x, y, width, height };
}

/** Draws a layer (RGBA, not premultiplied) over `ctx` at device pixel (x, y). */
export function drawLayer(ctx: CanvasRenderingContext2D, data: Uint8ClampedArray<ArrayBuffer>, width: number, height: number, x: number, y: number): boolean {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const layer = canvas.getContext("2d");
  if (!layer) return false;
  layer.putImageData(new ImageData(data, width, height), 0, 0);
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.shadowColor = "transparent";
  ctx.shadowBlur = 0;
  ctx.drawImage(canvas, x, y);
  ctx.restore();
  return true;
}
