// Style values of the book design as WordprocessingML measures: twips, half-points, line
// units and EMU; the condensed style records of the DOCX writer; and the ornament library
// prepared for Word (SVG artwork rendered to PNG).
import { STYLE_TARGETS, type ResolvedStyle, type StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { DEFAULT_TRIM_SIZE } from "@proselane/shared/models/styleExportDefaults.js";
import { base64ToBytes, bytesToBase64 } from "../../../platform/base64";
import type { BookDesign, OrnamentLibrary } from "../types";

/** Nearest integer, halves up. */
export const nearest = (value: number) => Math.floor(value + 0.5);

const leading = (value: StyleValue | undefined): number | null => {
  if (value === null || value === undefined || value === "" || typeof value === "boolean") return null;
  const match = /^\s*(-?(?:\d+\.?\d*|\.\d+))/.exec(String(value));
  return match ? Number(match[1]) : null;
};

/** Width and height of a trim size in inches. */
export function parseTrimSize(trimSize: string | null | undefined): { width: number; height: number } {
  const text = (trimSize ?? "").trim().toLowerCase();
  if (text === "a5") return { width: 148 / 25.4, height: 210 / 25.4 };
  if (text === "us-letter") return { width: 8.5, height: 11 };
  const match = /(\d+(?:\.\d+)?)\s*x\s*(\d+(?:\.\d+)?)/i.exec(text);
  if (match) return { width: Number(match[1]), height: Number(match[2]) };
  return parseTrimSize(DEFAULT_TRIM_SIZE);
}

/** Page size in twips (whole part of inches × 1440). */
export function pageSizeTwips(trimSize: string | null | undefined): { width: number; height: number } {
  const { width, height } = parseTrimSize(trimSize);
  return { width: Math.floor(width * 1440 + 1e-9), height: Math.floor(height * 1440 + 1e-9) };
}

export function cssToDocxFont(value: StyleValue | undefined): string | undefined {
  if (value === null || value === undefined || value === "" || typeof value !== "string") return undefined;
  const first = value.split(",")[0]!.trim().replace(/["']/g, "");
  if (!first) return undefined;
  const generic: Record<string, string> = { serif: "Georgia", "sans-serif": "Arial", monospace: "Courier New" };
  return generic[first.toLowerCase()] ?? first;
}

export function parsePtToTwips(value: StyleValue | undefined): number | undefined {
  const n = leading(value);
  return n === null ? undefined : nearest(n * 20);
}

export function parsePtToHalfPts(value: StyleValue | undefined): number | undefined {
  const n = leading(value);
  return n === null ? undefined : nearest(n * 2);
}

export function parseLetterSpacingToTwips(value: StyleValue | undefined, fontSize?: StyleValue): number | undefined {
  const n = leading(value);
  if (n === null || n === 0) return undefined;
  if (String(value).includes("em")) return nearest(n * (leading(fontSize) ?? 11) * 20);
  return nearest(n * 20);
}

export type DocxAlign = "left" | "center" | "right" | "both";

export function cssAlignToDocx(value: StyleValue | undefined): DocxAlign | undefined {
  if (value === null || value === undefined || value === "") return undefined;
  if (value === "center") return "center";
  if (value === "right") return "right";
  if (value === "justify") return "both";
  return "left";
}

export function resolveEmToPt(value: StyleValue | undefined, base?: number | null): number | undefined {
  const n = leading(value);
  if (n === null) return undefined;
  if (String(value).trim().endsWith("em")) return n * (base ? base : 11);
  return n;
}

export function applyTextTransform(text: string, transform: StyleValue | undefined): string {
  if (transform === "uppercase") return text.toUpperCase();
  if (transform === "lowercase") return text.toLowerCase();
  // A word starts at a letter after anything but a letter, digit or an apostrophe inside a
  // word: "dog's" and "élan" take one capital each, "'tis" one, as a style sheet's capitalize
  // gives them (and the book PDF).
  if (transform === "capitalize")
    return text.replace(/(^|[^\p{L}\p{M}\p{N}'\u2019]|(?<![\p{L}\p{M}\p{N}])['\u2019])(\p{L})/gu, (_, before: string, c: string) => before + c.toUpperCase());
  return text;
}

/**
 * A run's text and case for a CSS text transform: capitals are set by the run's caps property
 * over the author's own case (the text stays as typed); the other transforms change the text.
 */
export function transformedText(text: string, transform: StyleValue | undefined): { text: string; allCaps?: true } {
  return transform === "uppercase" ? { text, allCaps: true } : { text: applyTextTransform(text, transform) };
}

/** Line spacing in 240ths of a line from a unitless line height. */
export function lineSpacing(value: StyleValue | undefined): number | undefined {
  const n = leading(value);
  return n === null || n === 0 ? undefined : nearest(n * 240);
}

/** Weight "bold" or a number of at least 700. */
export const isBold = (weight: StyleValue | undefined) => weight === "bold" || (leading(weight) ?? 0) >= 700;

export type StyleMap = Record<string, ResolvedStyle>;

export function resolveStylesForExport(design: BookDesign): StyleMap {
  return Object.fromEntries(STYLE_TARGETS.map((target) => [target, design.resolve(target, "print")]));
}

export interface BodyStyle {
  font?: string;
  size?: number;
  lineSpacing?: number;
  firstLineIndent?: number;
  justify?: boolean;
  alignment?: DocxAlign;
  italic?: boolean;
  bold?: boolean;
  leftIndent?: number;
  spaceBefore?: number;
  spaceAfter?: number;
}

export function resolveBodyStyle(styles: StyleMap): BodyStyle {
  const p = styles.paragraph;
  if (!p) return {};
  return {
    font: cssToDocxFont(p.typography.fontFamily),
    size: parsePtToHalfPts(p.typography.fontSize),
    lineSpacing: lineSpacing(p.typography.lineHeight),
    firstLineIndent: parsePtToTwips(p.spacing.firstLineIndent),
    justify: p.alignment.textAlign === "justify",
  };
}

export interface HeadingStyle {
  font?: string;
  size?: number;
  textTransform?: StyleValue;
  letterSpacing?: number;
  bold?: boolean;
  italic?: boolean;
  marginTop?: number;
  marginBottom?: number;
}

function headingRecord(style: ResolvedStyle | undefined): HeadingStyle {
  if (!style) return {};
  const t = style.typography;
  return {
    font: cssToDocxFont(t.fontFamily),
    size: parsePtToHalfPts(t.fontSize),
    textTransform: t.textTransform,
    letterSpacing: parseLetterSpacingToTwips(t.letterSpacing, t.fontSize),
    bold: t.fontWeight === null || t.fontWeight === undefined ? undefined : isBold(t.fontWeight),
    italic: t.fontStyle === null || t.fontStyle === undefined ? undefined : t.fontStyle === "italic",
    marginTop: parsePtToTwips(style.spacing.marginTop),
    marginBottom: parsePtToTwips(style.spacing.marginBottom),
  };
}

export const resolveHeadingStyle = (styles: StyleMap) => headingRecord(styles.chapter_title);
export const resolveSubtitleStyle = (styles: StyleMap) => headingRecord(styles.chapter_subtitle);
export const resolvePartStyle = (styles: StyleMap) => headingRecord(styles.part_title);
export const resolveFirstParagraphStyle = (styles: StyleMap): Record<string, StyleValue> =>
  (styles.first_paragraph?.openingScene as Record<string, StyleValue> | undefined) ?? {};

// ---- SVG ornaments to PNG -------------------------------------------------------------------

function renderSvgToPng(svg: string, width: number, height: number): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
    const done = () => URL.revokeObjectURL(url);
    image.onload = () => {
      try {
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        const ctx = canvas.getContext("2d");
        if (!ctx) throw new Error("Canvas toBlob failed");
        ctx.drawImage(image, 0, 0, width, height);
        canvas.toBlob(async (blob) => {
          done();
          if (!blob) reject(new Error("Canvas toBlob failed"));
          else resolve(new Uint8Array(await blob.arrayBuffer()));
        }, "image/png");
      } catch (error) {
        done();
        reject(error);
      }
    };
    image.onerror = () => {
      done();
      reject(new Error("Failed to load SVG as image"));
    };
    image.src = url;
  });
}

/** Canvas size of an SVG for a 300-pixel target, from its viewBox aspect. */
export function svgCanvasSize(svg: string): { width: number; height: number } {
  const box = /viewBox\s*=\s*["']([^"']*)["']/i.exec(svg)?.[1]?.split(/[\s,]+/).filter(Boolean).map(Number) ?? [];
  const w = box[2];
  const h = box[3];
  const aspect = w && h && Number.isFinite(w) && Number.isFinite(h) ? w / h : 1;
  return aspect >= 1 ? { width: 300, height: nearest(300 / aspect) } : { width: nearest(300 * aspect), height: 300 };
}

/** The renderer the page uses; tests replace it. */
export let svgRenderer: (svg: string, width: number, height: number) => Promise<Uint8Array> = renderSvgToPng;
export function setSvgRenderer(renderer?: typeof svgRenderer): void {
  svgRenderer = renderer ?? renderSvgToPng;
}

export async function rasterizeSvgOrnaments(library: OrnamentLibrary): Promise<void> {
  await Promise.all(
    Object.entries(library).map(async ([id, entry]) => {
      if (entry.imageExt !== "svg" || !entry.imageData) return;
      try {
        let svg = new TextDecoder().decode(base64ToBytes(entry.imageData));
        svg = svg.replace(/fill=(["'])currentColor\1/g, 'fill="#000000"');
        const { width, height } = svgCanvasSize(svg);
        svg = svg.replace(/(<svg\b[^>]*?\swidth=)(["'])[^"']*\2/, `$1"${width}"`).replace(/(<svg\b[^>]*?\sheight=)(["'])[^"']*\2/, `$1"${height}"`);
        if (!/<svg\b[^>]*\swidth=/.test(svg)) svg = svg.replace(/<svg\b/, `<svg width="${width}"`);
        if (!/<svg\b[^>]*\sheight=/.test(svg)) svg = svg.replace(/<svg\b/, `<svg height="${height}"`);
        const png = await svgRenderer(svg, width, height);
        entry.imageData = bytesToBase64(png);
        entry.imageExt = "png";
        entry.imageWidth = width;
        entry.imageHeight = height;
      } catch (error) {
        console.warn(`Failed to rasterize SVG ornament ${id}:`, error);
      }
    }),
  );
}
