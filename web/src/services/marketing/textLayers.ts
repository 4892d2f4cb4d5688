// What the one-pass text effects share: whether a context allows them, the text painted once as
// a coverage mask at the cover's pixel phase, colours as numbers, and the finished layer drawn
// back over the cover.
import { startStep } from "./steps";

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

/** The text's box and its smallest glyph, as the context would lay it out; null when squeezed. */
interface TextBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
  smallestGlyph: number;
}

function measureText(ctx: CanvasRenderingContext2D, scratch: CanvasRenderingContext2D, source: TextSource): TextBox | null {
  textState(ctx, scratch);
  source.setup(scratch);
  const box: TextBox = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity, smallestGlyph: Infinity };
  // Set when the mask cannot stand for the text as drawn.
  let squeezed = false;
  const recorder = new Proxy(scratch, {
    get(target, key) {
      if (key === "fillText")
        return (text: string, x: number, y: number, maxWidth?: number) => {
          if (maxWidth !== undefined) squeezed = true;
          for (const glyph of new Set(text.replace(/\s/g, ""))) {
            const g = target.measureText(glyph);
            box.smallestGlyph = Math.min(box.smallestGlyph, Math.max(g.actualBoundingBoxLeft + g.actualBoundingBoxRight, g.actualBoundingBoxAscent + g.actualBoundingBoxDescent));
          }
          const m = target.measureText(text);
          box.left = Math.min(box.left, x - m.actualBoundingBoxLeft);
          box.right = Math.max(box.right, x + m.actualBoundingBoxRight);
          box.top = Math.min(box.top, y - m.actualBoundingBoxAscent);
          box.bottom = Math.max(box.bottom, y + m.actualBoundingBoxDescent);
        };
      const value = Reflect.get(target, key, target);
      return typeof value === "function" ? value.bind(target) : value;
    },
    set(target, key, value) {
      return Reflect.set(target, key, value, target);
    },
  });
  source.fill(recorder);
  return squeezed ? null : box;
}

/**
 * The text painted once in white, `margin` pixels around its box (the whole text, parts off the
 * canvas too), for every effect of an element that folds from it: measured and painted at the
 * first ask. The context must keep its transform meanwhile. The mask is "empty" without any
 * text; null when a line is squeezed to a width (its box is not the measured one), a glyph's box
 * is smaller than `glyphsFrom` in both directions, or the mask would be too large.
 */
export class TextMasks {
  private box: TextBox | null | undefined;
  private painted: TextMask | "empty" | null | undefined;

  constructor(
    private readonly source: TextSource,
    private readonly margin: number,
  ) {}

  mask(ctx: CanvasRenderingContext2D, scratch: CanvasRenderingContext2D, glyphsFrom = 0): TextMask | "empty" | null {
    if (this.box === undefined) this.box = measureText(ctx, scratch, this.source);
    const box = this.box;
    if (box === null) return null;
    if (!(box.right > box.left && box.bottom > box.top)) return "empty";
    if (box.smallestGlyph < glyphsFrom) return null;
    if (this.painted === undefined) {
      const done = startStep("    mask (in the first effect that folds)");
      this.painted = paintMask(ctx, this.source, box, this.margin);
      done();
    }
    return this.painted;
  }
}

function paintMask(ctx: CanvasRenderingContext2D, source: TextSource, box: TextBox, margin: number): TextMask | null {
  const m = ctx.getTransform();
  // Device pixels of the box, with room for antialiasing and glyph overhangs.
  const x = Math.floor(box.left + m.e) - margin - 2;
  const y = Math.floor(box.top + m.f) - margin - 2;
  const width = Math.ceil(box.right + m.e) + margin + 2 - x;
  const height = Math.ceil(box.bottom + m.f) + margin + 2 - y;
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
