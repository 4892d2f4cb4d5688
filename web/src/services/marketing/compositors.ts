// The three cover compositors: the front over its base image, the back from colours, a picture
// and the description, and the spine with its turned lines. Each answers PNG bytes.
import {
  type CanvasEnv,
  type CopyDrawing,
  type Ctx,
  ELEMENT_DEFAULTS,
  applyTextEffects,
  browserCanvasEnv,
  canvasFont,
  drawTextElement,
  elementSetup,
  paintColours,
  resetEffects,
  textStyle,
  wash,
  wrapParagraphText,
} from "./canvas";
import { startStep } from "./steps";
import type { BackCoverOverlaySettings, CoverOverlaySettings, SpineOverlaySettings } from "./records";

export const COVER_WIDTH = 1600;
export const COVER_HEIGHT = 2560;

export type FrontOptions = CoverOverlaySettings & { subtitleText?: string; width?: number; height?: number; textColor?: string; textShadow?: boolean };

/** Draws the front cover on `ctx` over an already loaded image. */
export function drawFrontCover(ctx: Ctx, image: CanvasImageSource, title: string, author: string, options: FrontOptions, width: number, height: number, copies: CopyDrawing = "folded"): void {
  const o = options as Record<string, unknown>;
  const background = startStep("background", ctx);
  ctx.drawImage(image, 0, 0, width, height);
  if (options.bgOverlay) wash(ctx, options.bgOverlayColor ?? "#000000", options.bgOverlayOpacity ?? 0.3, width, height);
  if (options.bgGradientOverlay) {
    const band = (from: number, to: number, stops: [string, string], opacity: number) => {
      if (!(opacity > 0)) return;
      const gradient = ctx.createLinearGradient(0, from, 0, to);
      gradient.addColorStop(0, stops[0]);
      gradient.addColorStop(1, stops[1]);
      ctx.save();
      ctx.globalAlpha = opacity;
      ctx.fillStyle = gradient;
      ctx.fillRect(0, from, width, to - from);
      ctx.restore();
    };
    band(0, height * 0.4, [options.bgGradientTop ?? "#000000", "transparent"], options.bgGradientTopOpacity ?? 0.6);
    band(height * 0.6, height, ["transparent", options.bgGradientBottom ?? "#000000"], options.bgGradientBottomOpacity ?? 0.4);
  }
  background();
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  const fallback = { ...(options.textColor ? { Color: options.textColor } : {}), ...(options.textShadow !== undefined ? { Shadow: options.textShadow } : {}) };
  const elements: [string, string][] = [["title", title], ["subtitle", options.subtitleText ?? ""], ["author", author]];
  for (const [prefix, text] of elements) {
    if (!text) continue;
    const style = textStyle(o, prefix, ELEMENT_DEFAULTS.front[prefix as keyof typeof ELEMENT_DEFAULTS.front], fallback);
    ctx.textBaseline = "middle";
    const drawn = startStep(`text ${prefix}`, ctx);
    drawTextElement(ctx, text, style, width / 2, style.Y * height, width, copies);
    drawn();
  }
}

export async function compositeCoverWithText(imageUrl: string, title: string, author: string, options: FrontOptions = {}, env: CanvasEnv = browserCanvasEnv): Promise<Uint8Array> {
  const loaded = startStep("load");
  const image = await env.loadImage(imageUrl);
  loaded();
  const width = options.width ?? COVER_WIDTH;
  const height = options.height ?? COVER_HEIGHT;
  const { canvas, ctx } = env.createCanvas(width, height);
  drawFrontCover(ctx, image, title, author, options, width, height);
  const encoded = startStep("encode");
  const bytes = await env.encodePng(canvas);
  encoded();
  return bytes;
}

export type BackOptions = BackCoverOverlaySettings & {
  titleText?: string;
  backgroundType?: "solid" | "gradient";
  backgroundColors?: string[];
  bgImageUrl?: string | null;
  bgOverlayColor?: string;
  bgOverlayOpacity?: number;
  imagePath?: string | null;
  imageX?: number;
  imageY?: number;
  imageSize?: number;
  imageCircle?: boolean;
  width?: number;
  height?: number;
};

/** The box of the back-cover picture, and the clip circle's radius when cropped. */
export function pictureBox(natural: { width: number; height: number }, options: Pick<BackOptions, "imageX" | "imageY" | "imageSize">, width: number, height: number) {
  const w = (options.imageSize ?? 0.15) * width;
  const h = natural.width > 0 ? (w * natural.height) / natural.width : w;
  const cx = (options.imageX ?? 0.5) * width;
  const cy = (options.imageY ?? 0.8) * height;
  return { x: cx - w / 2, y: cy - h / 2, width: w, height: h, cx, cy, radius: w / 2 };
}

export const BLURB_MAX_WIDTH_PERCENT = 70;
export const BLURB_LINE_HEIGHT = 1.6;

/** The description column: width, line height and paragraph gap of a font size. */
export const descriptionMetrics = (fontSize: number, width: number) => ({
  maxWidth: (BLURB_MAX_WIDTH_PERCENT / 100) * width,
  lineHeight: BLURB_LINE_HEIGHT * fontSize,
  paragraphGap: 0.8 * fontSize,
});

async function tryLoad(env: CanvasEnv, url: string | null | undefined, warning: string) {
  if (!url) return null;
  try {
    return await env.loadImage(url);
  } catch (error) {
    console.warn(warning, error);
    return null;
  }
}

export async function compositeBackCover(description: string, author: string, options: BackOptions = {}, env: CanvasEnv = browserCanvasEnv): Promise<Uint8Array> {
  const width = options.width ?? COVER_WIDTH;
  const height = options.height ?? COVER_HEIGHT;
  const { canvas, ctx } = env.createCanvas(width, height);
  const o = options as Record<string, unknown>;
  const background = await tryLoad(env, options.bgImageUrl, "[CoverGenerator] Failed to load back cover bg image:");
  if (background) {
    ctx.drawImage(background, 0, 0, width, height);
    wash(ctx, options.bgOverlayColor ?? "#000000", options.bgOverlayOpacity ?? 0.5, width, height);
  } else paintColours(ctx, options.backgroundType, options.backgroundColors, width, height);

  const picture = await tryLoad(env, options.imagePath, "[CoverGenerator] Failed to load back cover image:");
  if (picture) {
    const box = pictureBox({ width: picture.naturalWidth, height: picture.naturalHeight }, options, width, height);
    ctx.save();
    if (options.imageCircle ?? true) {
      ctx.beginPath();
      ctx.arc(box.cx, box.cy, box.radius, 0, Math.PI * 2);
      ctx.closePath();
      ctx.clip();
    }
    ctx.drawImage(picture, box.x, box.y, box.width, box.height);
    ctx.restore();
  }

  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  if (options.showTitle && options.titleText) {
    const style = textStyle(o, "title", ELEMENT_DEFAULTS.back.title);
    drawTextElement(ctx, options.titleText, style, width / 2, style.Y * height, width);
  }
  if (description && (options.showBlurb ?? true)) {
    const style = { ...textStyle(o, "blurb", ELEMENT_DEFAULTS.back.blurb), Stacked: false };
    const text = style.Uppercase ? description.toUpperCase() : description;
    const top = style.Y * height;
    const m = descriptionMetrics(style.FontSize, width);
    ctx.textBaseline = "top";
    applyTextEffects(
      ctx,
      {
        fill: (target) => void wrapParagraphText(target, text, width / 2, top, m.maxWidth, m.lineHeight, m.paragraphGap),
        stroke: (target) => void wrapParagraphText(target, text, width / 2, top, m.maxWidth, m.lineHeight, m.paragraphGap, true),
        setup: elementSetup(style),
      },
      style,
      top,
    );
    ctx.textBaseline = "middle";
  }
  if (author && (options.showAuthor ?? true)) {
    const style = textStyle(o, "author", ELEMENT_DEFAULTS.back.author);
    drawTextElement(ctx, author, style, width / 2, style.Y * height, width);
  }
  return env.encodePng(canvas);
}

/** The manuscript's estimated page count, the count in use and the clamped spine width in pixels. */
export function spineWidth(totalWords: number, dimensions: { pageCount?: number | null; width?: number | null } | null | undefined) {
  const estimatedPages = Math.max(20, Math.round(totalWords / 250));
  const pageCount = dimensions?.pageCount ?? estimatedPages;
  const raw = dimensions?.width ?? Math.round(pageCount * 0.75);
  return { estimatedPages, pageCount, width: Math.min(600, Math.max(45, raw)) };
}

/** The source strip of the front image that the spine shows. */
export function spineCropRect(natural: { width: number; height: number }, canvas: { width: number; height: number }, crop: { cropX?: number; cropY?: number; cropZoom?: number }) {
  const zoom = Math.max(1, crop.cropZoom ?? 1);
  const scale = natural.height / canvas.height;
  const w = (canvas.width * scale) / zoom;
  const h = natural.height / zoom;
  const clamp = (v: number, hi: number) => Math.min(Math.max(v, 0), Math.max(0, hi));
  const x = clamp((crop.cropX ?? 0.5) * natural.width - w / 2, natural.width - w);
  const y = clamp((crop.cropY ?? 0.5) * natural.height - h / 2, natural.height - h);
  return { x, y, width: w, height: h };
}

export type SpineOptions = SpineOverlaySettings & {
  width?: number;
  height?: number;
  backgroundType?: "solid" | "gradient";
  backgroundColors?: string[];
  bgImageUrl?: string | null;
  bgOverlayColor?: string;
  bgOverlayOpacity?: number;
  cropSourceUrl?: string | null;
  cropX?: number;
  cropY?: number;
  cropZoom?: number;
};

export async function compositeSpine(title: string, author: string, options: SpineOptions = {}, env: CanvasEnv = browserCanvasEnv): Promise<Uint8Array> {
  const width = options.width ?? 225;
  const height = options.height ?? COVER_HEIGHT;
  const { canvas, ctx } = env.createCanvas(width, height);
  const o = options as Record<string, unknown>;
  const washColor = options.bgOverlayColor ?? "#000000";
  const washOpacity = options.bgOverlayOpacity ?? 0.5;
  let drawn = false;
  const crop = await tryLoad(env, options.cropSourceUrl, "[CoverGenerator] Failed to load spine crop source:");
  if (crop) {
    const r = spineCropRect({ width: crop.naturalWidth, height: crop.naturalHeight }, { width, height }, options);
    ctx.drawImage(crop, r.x, r.y, r.width, r.height, 0, 0, width, height);
    wash(ctx, washColor, washOpacity, width, height);
    drawn = true;
  }
  if (!drawn) {
    const custom = await tryLoad(env, options.bgImageUrl, "[CoverGenerator] Failed to load spine bg image:");
    if (custom) {
      ctx.drawImage(custom, 0, 0, width, height);
      wash(ctx, washColor, washOpacity, width, height);
      drawn = true;
    }
  }
  if (!drawn) paintColours(ctx, options.backgroundType, options.backgroundColors, width, height);

  const maxWidth = 0.35 * height;
  const turned = (position: number, rotation: string, draw: () => void) => {
    ctx.save();
    ctx.translate(width / 2, height * position);
    ctx.rotate(rotation === "top-to-bottom" ? Math.PI / 2 : -Math.PI / 2);
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    draw();
    ctx.restore();
  };
  for (const [prefix, raw] of [["title", title], ["author", author]] as const) {
    if (!raw) continue;
    const style = { ...textStyle(o, prefix, ELEMENT_DEFAULTS.spine[prefix]), Stacked: false };
    const text = style.Uppercase ? raw.toUpperCase() : raw;
    const rotation = o[`${prefix}Rotation`] as string | undefined;
    turned(style.Y, rotation ?? "top-to-bottom", () =>
      applyTextEffects(
        ctx,
        {
          fill: (target) => target.fillText(text, 0, 0, maxWidth),
          stroke: (target) => target.strokeText(text, 0, 0, maxWidth),
          setup: elementSetup(style),
        },
        style,
        0,
      ),
    );
  }
  if (options.showPublisher && options.publisherText) {
    turned(0.95, options.publisherRotation ?? "top-to-bottom", () => {
      resetEffects(ctx);
      ctx.globalAlpha = 1;
      ctx.font = canvasFont({ bold: options.publisherBold ?? false, italic: options.publisherItalic ?? false, size: options.publisherFontSize ?? 18, family: options.publisherFontFamily ?? "Georgia" });
      ctx.fillStyle = options.publisherColor ?? "#FFFFFF";
      ctx.fillText(options.publisherText!, 0, 0, maxWidth);
    });
  }
  return env.encodePng(canvas);
}
