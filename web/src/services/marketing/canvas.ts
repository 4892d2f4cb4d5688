// The drawing shared by the front cover, back cover and spine: text-element settings with their
// defaults, the canvas font, the text-effect renderer, wrapped and stacked layouts, and the
// canvas environment (canvas, image loading, PNG encoding) that tests replace.
import { base64ToBytes } from "../../platform/base64";
import { glowMargin, paintGlowLayers } from "./glowLayers";
import { encodePngInWorkers } from "./pngWorkers";
import { COPIES_MARGIN, type CopyRun, paintOffsetCopies } from "./offsetCopies";
import { startStep } from "./steps";
import { TextMasks } from "./textLayers";
import type { TextElementStyle, WordStyle } from "./records";

export type Ctx = CanvasRenderingContext2D;

export interface CanvasEnv {
  createCanvas(width: number, height: number): { canvas: unknown; ctx: Ctx };
  /** Rejects when the image cannot be loaded. */
  loadImage(url: string): Promise<CanvasImageSource & { naturalWidth: number; naturalHeight: number }>;
  encodePng(canvas: unknown): Promise<Uint8Array>;
}

type LoadedImage = CanvasImageSource & { naturalWidth: number; naturalHeight: number };

/**
 * Images decoded lately, by URL, most recent last: previews of one cover draw the same
 * ones. Only pictures that cannot change are kept: concepts, each written once under a name of
 * its own, and data URLs. Any other (an upload, a file the author may change) is read again
 * for every composition.
 */
const decoded = new Map<string, Promise<LoadedImage>>();
const DECODED_KEPT = 4;
const WRITTEN_ONCE = /^asset:\/\/localhost\/.*\/assets\/covers\/concept-\d+-\d+\.png$/;
/** Whether a decoded picture may be kept for later compositions. */
export const keepsDecoded = (url: string) => url.startsWith("data:") || WRITTEN_ONCE.test(url);

function loadAndDecode(url: string): Promise<LoadedImage> {
  return new Promise<HTMLImageElement>((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Failed to load image: ${url}`));
    image.src = url;
  }).then(async (image) => {
    // A bitmap keeps the decoded pixels, which an image element may drop and decode again.
    if (typeof createImageBitmap !== "function") return image;
    const bitmap = await createImageBitmap(image).catch(() => null);
    return bitmap ? Object.assign(bitmap, { naturalWidth: bitmap.width, naturalHeight: bitmap.height }) : image;
  });
}

function decodedImage(url: string): Promise<LoadedImage> {
  if (!keepsDecoded(url)) return loadAndDecode(url);
  const known = decoded.get(url);
  if (known) {
    decoded.delete(url);
    decoded.set(url, known);
    return known;
  }
  const loading = loadAndDecode(url);
  decoded.set(url, loading);
  loading.catch(() => decoded.get(url) === loading && decoded.delete(url));
  while (decoded.size > DECODED_KEPT) decoded.delete(decoded.keys().next().value!);
  return loading;
}

/** Forgets the decoded images, so a file written again at the same path is read anew. */
export function forgetDecodedImages(): void {
  decoded.clear();
}

export const browserCanvasEnv: CanvasEnv = {
  createCanvas(width, height) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("The canvas has no 2D context.");
    return { canvas, ctx };
  },
  loadImage(url) {
    return decodedImage(url);
  },
  async encodePng(canvas) {
    const element = canvas as HTMLCanvasElement;
    const ctx = element.getContext("2d");
    if (ctx) {
      // Each band read on its own, into a buffer of its own that goes to its worker: no copy of
      // the whole picture to make and collect.
      const rows = (top: number, count: number) => {
        const { data } = ctx.getImageData(0, top, element.width, count);
        return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
      };
      const bytes = await encodePngInWorkers(rows, element.width, element.height);
      if (bytes) return bytes;
    }
    // The canvas's own encoder: its data URL comes sooner than a blob of the same bytes.
    const url = element.toDataURL("image/png");
    if (!url.startsWith("data:image/png;base64,")) throw new Error("The canvas could not be encoded as PNG.");
    return base64ToBytes(url.slice(url.indexOf(",") + 1));
  },
};

export const METALLIC_PRESETS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  gold: ["#FFD700", "#B8860B", "#FFD700", "#DAA520", "#FFD700"],
  silver: ["#E8E8E8", "#808080", "#E8E8E8", "#A0A0A0", "#E8E8E8"],
  copper: ["#DA8A67", "#B87333", "#DA8A67", "#CD7F32", "#DA8A67"],
  chrome: ["#FFFFFF", "#888888", "#FFFFFF", "#AAAAAA", "#E8E8E8"],
});

type OwnDefaults = Pick<TextElementStyle, "FontSize" | "Y" | "Shadow" | "Uppercase" | "Bold" | "Italic"> & { StackedGap?: number };

const own = (FontSize: number, Y: number, Shadow: boolean, Uppercase: boolean, Bold: boolean, Italic: boolean, StackedGap?: number): OwnDefaults => ({
  FontSize,
  Y,
  Shadow,
  Uppercase,
  Bold,
  Italic,
  ...(StackedGap === undefined ? {} : { StackedGap }),
});

/** The defaults that differ per cover side and element. */
export const ELEMENT_DEFAULTS = {
  front: { title: own(96, 0.15, true, true, true, false, 8), subtitle: own(48, 0.35, true, false, false, true, 6), author: own(48, 0.88, true, false, false, false, 4) },
  back: { title: own(64, 0.08, false, true, true, false, 8), blurb: own(36, 0.35, false, false, false, false), author: own(40, 0.88, false, false, false, false, 4) },
  spine: { title: own(48, 0.4, false, true, true, false), author: own(32, 0.8, false, false, false, false) },
} as const;

const COMMON: Omit<TextElementStyle, keyof OwnDefaults | "StackedGap"> = {
  FontFamily: "Georgia",
  Color: "#FFFFFF",
  Outline: false,
  OutlineColor: "#000000",
  OutlineWidth: 2,
  Glow: false,
  GlowColor: "#FFFFFF",
  LetterSpacing: 0,
  Emboss: false,
  Etched: false,
  GradientFill: false,
  GradientColors: ["#FFD700", "#FFA500"],
  Metallic: false,
  MetallicPreset: "gold",
  Extrude: false,
  ExtrudeDepth: 6,
  ExtrudeColor: "#000000",
  LongShadow: false,
  LongShadowColor: "rgba(0,0,0,0.5)",
  Neon: false,
  NeonColor: "#ff00ff",
  Opacity: 1,
  Stacked: false,
  WordStyles: [],
};

/** One element's settings: the stored keys under `prefix`, else `fallback`, else the defaults. */
export function textStyle(settings: Record<string, unknown> | null | undefined, prefix: string, defaults: OwnDefaults, fallback: Partial<TextElementStyle> = {}): TextElementStyle {
  const base = { ...COMMON, StackedGap: 0, ...defaults, ...fallback } as TextElementStyle;
  const out = { ...base } as Record<string, unknown>;
  for (const key of Object.keys(base)) {
    const value = settings?.[`${prefix}${key}`];
    if (value !== undefined && value !== null) out[key] = value;
  }
  return out as unknown as TextElementStyle;
}

/** The canvas font text: bold 96px "Georgia", serif. */
export function canvasFont(style: { bold: boolean; italic: boolean; size: number; family: string }): string {
  return [style.italic ? "italic" : "", style.bold ? "bold" : "", `${style.size}px`, `"${style.family}",`, "serif"].filter(Boolean).join(" ");
}

export function resetEffects(ctx: Ctx): void {
  ctx.shadowColor = "transparent";
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
  (ctx as { letterSpacing?: string }).letterSpacing = "0px";
}

export function darkenHex(hex: string, amount: number): string {
  const clean = hex.replace("#", "");
  const channel = (i: number) => {
    const value = parseInt(clean.slice(i * 2, i * 2 + 2), 16);
    return Math.max(0, (Number.isNaN(value) ? 0 : value) - amount).toString(16).padStart(2, "0");
  };
  return `#${channel(0)}${channel(1)}${channel(2)}`;
}

/** How an element draws itself on a context: the cover's, or the mask its copies are folded from. */
export interface TextDrawing {
  fill(target: Ctx): void;
  stroke(target: Ctx): void;
  /** Sets the element's font; `keepShadow` is the main fill's, which keeps the drop shadow. */
  setup(target: Ctx, keepShadow?: boolean): void;
}

/** How the offset copies are drawn: folded in one pass where the context allows, or one by one. */
export type CopyDrawing = "folded" | "one-by-one";

/** The neon passes, outermost first: shadow blur and alpha. */
const NEON_LAYERS = [[30, 0.3], [20, 0.5], [10, 0.7], [5, 0.9]] as const;

/** The effect passes of one element, from the furthest back to the front. */
export function applyTextEffects(ctx: Ctx, drawing: TextDrawing, style: TextElementStyle, y: number, copies: CopyDrawing = "folded"): void {
  const fill = () => drawing.fill(ctx);
  const stroke = () => drawing.stroke(ctx);
  const setup = (keepShadow?: boolean) => drawing.setup(ctx, keepShadow);
  const reset = () => resetEffects(ctx);
  const size = style.FontSize;
  const opacity = style.Opacity ?? 1;
  const remembered = ctx.globalAlpha;
  ctx.globalAlpha = opacity;
  const offset = Math.max(1, Math.round(size / 40));
  const copy = (dx: number, dy: number, fillStyle: string, alpha?: number) => {
    ctx.save();
    setup();
    ctx.translate(dx, dy);
    ctx.fillStyle = fillStyle;
    if (alpha !== undefined) ctx.globalAlpha = alpha;
    fill();
    ctx.restore();
    reset();
  };

  // What the one-pass effects fold from: the element painted once, without its main-fill state.
  const neon = NEON_LAYERS.map(([blur, alpha]) => ({ blur, alpha: alpha * opacity }));
  const masks = new TextMasks(
    { setup: (target: Ctx) => drawing.setup(target), fill: (target: Ctx) => drawing.fill(target) },
    Math.max(COPIES_MARGIN, style.Neon ? glowMargin(neon) : 0),
  );
  // The long shadow and the extrusion: runs of copies moved by (i, i), deepest first.
  const runs: (CopyRun & { foldable: boolean })[] = [];
  if (style.LongShadow) {
    const n = Math.round(size * 0.6);
    const color = style.LongShadowColor ?? "";
    const own = color.startsWith("rgba") || color.startsWith("#");
    // The faint black of a colour name rounds away copy by copy, which a fold would not.
    runs.push({ count: n, color: (i) => (own ? color : `rgba(0,0,0,${0.15 * (1 - i / n)})`), alpha: (i) => (1 - i / (n + 1)) * opacity, foldable: own });
  }
  if (style.Extrude) {
    const d = Math.max(1, Math.round((style.ExtrudeDepth * size) / 60));
    runs.push({ count: d, color: (i) => darkenHex(style.ExtrudeColor, Math.max(0, 40 - Math.round((40 * i) / d))), alpha: () => opacity, foldable: true });
  }
  const oneByOne = (run: CopyRun) => {
    for (let i = run.count; i >= 1; i--) copy(i, i, run.color(i), run.alpha(i));
  };
  for (let k = 0; k < runs.length; ) {
    let next = k;
    while (next < runs.length && runs[next]!.foldable) next++;
    const folded = runs.slice(k, next);
    const done = startStep("  copies", ctx);
    if (folded.length > 0 && !(copies === "folded" && paintOffsetCopies(ctx, masks, folded))) folded.forEach(oneByOne);
    done();
    if (next < runs.length) oneByOne(runs[next]!);
    k = next + 1;
  }
  if (runs.length > 0) reset();
  if (style.Neon) {
    const draw = ({ blur, alpha }: { blur: number; alpha: number }) => {
      setup();
      ctx.shadowColor = style.NeonColor;
      ctx.fillStyle = style.NeonColor;
      ctx.shadowBlur = blur;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;
      ctx.globalAlpha = alpha;
      fill();
      ctx.globalAlpha = opacity;
      reset();
    };
    // Canvas shadows around large glyphs are slow: the layers are folded in one where the
    // context and the glyphs allow.
    const done = startStep("  neon", ctx);
    if (!(copies === "folded" && paintGlowLayers(ctx, masks, style.NeonColor, neon))) neon.forEach(draw);
    done();
    setup();
  } else if (style.Glow) {
    setup();
    ctx.shadowColor = style.GlowColor;
    ctx.fillStyle = style.GlowColor;
    ctx.shadowBlur = 20;
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = 0;
    fill();
    reset();
    setup();
  }
  if (style.Emboss) {
    copy(-offset, -offset, "rgba(255,255,255,0.6)");
    copy(offset, offset, "rgba(0,0,0,0.6)");
  } else if (style.Etched) {
    copy(-offset, -offset, "rgba(0,0,0,0.6)");
    copy(offset, offset, "rgba(255,255,255,0.5)");
  }
  if (style.Shadow && !style.Neon) {
    ctx.shadowColor = "rgba(0, 0, 0, 0.7)";
    ctx.shadowBlur = Math.max(8, 0.12 * size);
    ctx.shadowOffsetX = 2;
    ctx.shadowOffsetY = 2;
  }
  setup(true);
  if (style.Metallic) {
    const stops = METALLIC_PRESETS[style.MetallicPreset] ?? METALLIC_PRESETS.gold!;
    const gradient = ctx.createLinearGradient(0, y - size, 0, y + size);
    stops.forEach((c, i) => gradient.addColorStop(i / (stops.length - 1), c));
    ctx.fillStyle = gradient;
  } else if (style.GradientFill) {
    const [top, bottom] = style.GradientColors?.length >= 2 ? style.GradientColors : ["#FFD700", "#FFA500"];
    const gradient = ctx.createLinearGradient(0, y - size, 0, y + size);
    gradient.addColorStop(0, top);
    gradient.addColorStop(1, bottom);
    ctx.fillStyle = gradient;
  } else {
    ctx.fillStyle = style.Color;
  }
  fill();
  reset();
  if (style.Outline) {
    setup();
    ctx.strokeStyle = style.OutlineColor;
    ctx.lineWidth = style.OutlineWidth;
    ctx.lineJoin = "round";
    stroke();
    reset();
  }
  ctx.globalAlpha = remembered;
}

/** Greedy line filling at single spaces; a word wider than the limit keeps a line of its own. */
export function wrapLines(words: readonly string[], maxWidth: number, measure: (text: string) => number): string[] {
  const lines: string[] = [];
  let current = "";
  for (const word of words) {
    const joined = current ? `${current} ${word}` : word;
    if (current && measure(joined) > maxWidth) {
      lines.push(current);
      current = word;
    } else current = joined;
  }
  if (current) lines.push(current);
  return lines;
}

/** The wrapped layout: lines centred as a block on y. */
export function wrapText(ctx: Ctx, text: string, x: number, y: number, maxWidth: number, lineHeight: number, stroke = false): { text: string; y: number }[] {
  const lines = wrapLines(text.split(" "), maxWidth, (t) => ctx.measureText(t).width);
  const placed = lines.map((line, k) => ({ text: line, y: y - ((lines.length - 1) * lineHeight) / 2 + k * lineHeight }));
  for (const line of placed) (stroke ? ctx.strokeText(line.text, x, line.y) : ctx.fillText(line.text, x, line.y));
  return placed;
}

export interface StackedLine {
  text: string;
  font: string;
  letterSpacing: number;
  size: number;
  y: number;
}

/** The stacked layout: one word per line with its own style, centred as a block on y. */
export function stackedLines(text: string, style: TextElementStyle, y: number): StackedLine[] {
  const words = text.split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  const lines = words.map((word, i) => {
    const own: WordStyle = style.WordStyles?.[i] ?? {};
    const size = own.FontSize ?? style.FontSize;
    const upper = own.Uppercase ?? style.Uppercase;
    return {
      text: upper ? word.toUpperCase() : word,
      font: canvasFont({ bold: own.Bold ?? style.Bold, italic: own.Italic ?? style.Italic, size, family: style.FontFamily }),
      letterSpacing: own.LetterSpacing ?? style.LetterSpacing,
      size,
      y: 0,
    };
  });
  const gap = style.StackedGap ?? 0;
  const height = lines.reduce((sum, l) => sum + l.size, 0) + gap * (lines.length - 1);
  let top = y - height / 2;
  for (const line of lines) {
    line.y = top + line.size / 2;
    top += line.size + gap;
  }
  return lines;
}

export function drawStackedWords(ctx: Ctx, lines: readonly StackedLine[], x: number, stroke = false): void {
  const spacing = ctx as { letterSpacing?: string };
  for (const line of lines) {
    ctx.font = line.font;
    spacing.letterSpacing = line.letterSpacing ? `${line.letterSpacing}px` : "0px";
    ctx.textBaseline = "middle";
    if (stroke) ctx.strokeText(line.text, x, line.y);
    else ctx.fillText(line.text, x, line.y);
  }
}

/** Sets an element's font and letter spacing on `target`. */
export const elementSetup = (style: TextElementStyle) => (target: Ctx) => {
  target.font = canvasFont({ bold: style.Bold, italic: style.Italic, size: style.FontSize, family: style.FontFamily });
  if (style.LetterSpacing) (target as { letterSpacing?: string }).letterSpacing = `${style.LetterSpacing}px`;
};

/** A title-like element (front elements, back title and author) at (x, y), wrapped or stacked. */
export function drawTextElement(ctx: Ctx, text: string, style: TextElementStyle, x: number, y: number, canvasWidth: number, copies: CopyDrawing = "folded"): void {
  if (style.Stacked) {
    const lines = stackedLines(text, style, y);
    if (lines.length === 0) return;
    applyTextEffects(
      ctx,
      {
        fill: (target) => drawStackedWords(target, lines, x),
        stroke: (target) => drawStackedWords(target, lines, x, true),
        setup: (target, keepShadow) => {
          if (!keepShadow) resetEffects(target);
        },
      },
      style,
      y,
      copies,
    );
    return;
  }
  const shown = style.Uppercase ? text.toUpperCase() : text;
  const maxWidth = canvasWidth * 0.8;
  const lineHeight = style.FontSize * 1.2;
  applyTextEffects(
    ctx,
    {
      fill: (target) => void wrapText(target, shown, x, y, maxWidth, lineHeight),
      stroke: (target) => void wrapText(target, shown, x, y, maxWidth, lineHeight, true),
      setup: elementSetup(style),
    },
    style,
    y,
    copies,
  );
}

/** Paragraphs at runs of two or more line feeds, lines filled greedily from `top` down; the height used. */
export function wrapParagraphText(
  ctx: Ctx,
  text: string,
  x: number,
  top: number,
  maxWidth: number,
  lineHeight: number,
  paragraphGap: number,
  stroke = false,
): number {
  const paragraphs = text.split(/\n{2,}/);
  let y = top;
  paragraphs.forEach((paragraph, index) => {
    const words = paragraph.trim().split(/\s+/).filter(Boolean);
    for (const line of wrapLines(words, maxWidth, (t) => ctx.measureText(t).width)) {
      if (stroke) ctx.strokeText(line, x, y);
      else ctx.fillText(line, x, y);
      y += lineHeight;
    }
    if (index < paragraphs.length - 1) y += paragraphGap;
  });
  return y - top;
}

/** A colour background: a vertical gradient of two colours, else the first colour. */
export function paintColours(ctx: Ctx, type: string | undefined, colors: readonly string[] | undefined, width: number, height: number): void {
  if (type === "gradient" && colors && colors.length >= 2) {
    const gradient = ctx.createLinearGradient(0, 0, 0, height);
    gradient.addColorStop(0, colors[0]!);
    gradient.addColorStop(1, colors[1]!);
    ctx.fillStyle = gradient;
  } else ctx.fillStyle = colors?.[0] || "#1a1a2e";
  ctx.fillRect(0, 0, width, height);
}

/** A wash of `color` at `opacity` over the whole canvas; nothing at 0. */
export function wash(ctx: Ctx, color: string, opacity: number, width: number, height: number): void {
  if (!(opacity > 0)) return;
  ctx.save();
  ctx.globalAlpha = opacity;
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, width, height);
  ctx.restore();
}
