// Ornament paragraphs and page-corner ornaments of the DOCX writer.
import {
  FrameAnchorType,
  FrameWrap,
  HorizontalPositionAlign,
  HorizontalPositionRelativeFrom,
  ImageRun,
  Paragraph,
  TextRun,
  TextWrappingType,
  VerticalPositionRelativeFrom,
} from "docx";
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";
import { base64ToBytes } from "../../../platform/base64";
import type { OrnamentData, OrnamentLibrary } from "../types";
import { type BodyStyle, nearest, pageSizeTwips, parsePtToTwips } from "./measures";

const DEFAULT_PX = 48;
type ImageType = "png" | "jpg" | "gif" | "bmp";

const imageType = (ext: string | undefined): ImageType => {
  const e = (ext ?? "png").toLowerCase();
  return e === "jpeg" || e === "jpg" ? "jpg" : e === "gif" ? "gif" : e === "bmp" ? "bmp" : "png";
};

const factorOf = (size: number | null | undefined, entry: OrnamentData) => (size ? size : entry.defaultSize ? entry.defaultSize : 1);

/** The artwork bytes, or null when there is none that Word can show. */
function rasterBytes(entry: OrnamentData): Uint8Array | null {
  if (!entry.imageData || entry.imageExt === "svg") return null;
  try {
    const bytes = base64ToBytes(entry.imageData);
    return bytes.length ? bytes : null;
  } catch {
    return null;
  }
}

function displaySize(entry: OrnamentData, factor: number) {
  const w = entry.imageWidth || DEFAULT_PX;
  const h = entry.imageHeight || DEFAULT_PX;
  const height = nearest(DEFAULT_PX * factor);
  return { width: nearest(height * (w / h)), height };
}

const textRun = (text: string, size: number, body: BodyStyle) => new TextRun({ text, size, font: body.font });

export function buildOrnamentParagraph(
  ornamentId: string,
  sizeFactor: number | null | undefined,
  library: OrnamentLibrary,
  bodyStyle: BodyStyle,
  spacing?: { before?: number; after?: number },
): Paragraph {
  const entry = library[ornamentId];
  if (!entry) {
    return new Paragraph({
      alignment: "center",
      spacing: { before: spacing?.before ?? 160, after: spacing?.after ?? 240 },
      children: [new TextRun({ text: "***", font: bodyStyle.font })],
    });
  }
  const factor = factorOf(sizeFactor, entry);
  const textSize = nearest((bodyStyle.size ?? 22) * factor);
  const before = spacing?.before ?? parsePtToTwips(entry.defaultSpacingAbove as StyleValue) ?? 160;
  const after = spacing?.after ?? parsePtToTwips(entry.defaultSpacingBelow as StyleValue) ?? 160;
  const bytes = rasterBytes(entry);
  const run = bytes
    ? new ImageRun({ type: imageType(entry.imageExt), data: bytes, transformation: displaySize(entry, factor) })
    : textRun(entry.previewText || entry.value || "***", textSize, bodyStyle);
  return new Paragraph({ alignment: "center", spacing: { before, after }, children: [run] });
}

export interface PageGeometry {
  margins?: { top?: number; bottom?: number; left?: number; right?: number; gutter?: number };
  pageSize?: { width: number; height: number };
}

export function buildCornerOrnamentParagraphs(
  ornamentation: Record<string, StyleValue> | null | undefined,
  library: OrnamentLibrary,
  bodyStyle: BodyStyle,
  geometry: PageGeometry = {},
): Paragraph[] {
  const id = ornamentation?.cornerOrnament;
  if (typeof id !== "string" || !id || !library[id]) return [];
  const entry = library[id]!;
  const factor = factorOf(typeof ornamentation?.cornerOrnamentSize === "number" ? ornamentation.cornerOrnamentSize : null, entry);
  const size = displaySize(entry, factor);
  const page = geometry.pageSize ?? pageSizeTwips(null);
  const bytes = rasterBytes(entry);
  if (bytes) {
    const corners: [HorizontalAlign, boolean, boolean, boolean][] = [
      ["left", false, false, false],
      ["right", true, false, false],
      ["left", false, true, true],
      ["right", true, true, true],
    ];
    const runs = corners.map(
      ([align, flipH, flipV, bottom]) =>
        new ImageRun({
          type: imageType(entry.imageExt),
          data: bytes,
          transformation: { ...size, flip: { horizontal: flipH, vertical: flipV } },
          floating: {
            horizontalPosition: {
              relative: HorizontalPositionRelativeFrom.PAGE,
              align: align === "left" ? HorizontalPositionAlign.LEFT : HorizontalPositionAlign.RIGHT,
            },
            verticalPosition: {
              relative: VerticalPositionRelativeFrom.PAGE,
              offset: nearest((bottom ? page.height - size.height * 15 : 0) * 635),
            },
            behindDocument: true,
            allowOverlap: true,
            lockAnchor: true,
            wrap: { type: TextWrappingType.NONE },
          },
        }),
    );
    return [new Paragraph({ spacing: { before: 0, after: 0 }, children: runs })];
  }
  const text = entry.previewText || entry.value;
  if (!text) return [];
  const textSize = nearest((bodyStyle.size ?? 22) * factor);
  const w = size.width * 15;
  const h = size.height * 15;
  const m = geometry.margins ?? {};
  const top = m.top ?? 1440;
  const bottom = m.bottom ?? 1440;
  const left = m.left ?? 1440;
  const right = m.right ?? 1440;
  const gutter = m.gutter ?? 0;
  const clamp = (v: number, max: number) => Math.min(Math.max(v, 0), max);
  const places: [number, number][] = [
    [left + gutter - w, top - h],
    [page.width - right, top - h],
    [left + gutter - w, page.height - bottom],
    [page.width - right, page.height - bottom],
  ];
  return places.map(
    ([x, y]) =>
      new Paragraph({
        alignment: "center",
        frame: {
          type: "absolute",
          position: { x: nearest(clamp(x, page.width)), y: nearest(clamp(y, page.height)) },
          width: nearest(w),
          height: nearest(h),
          anchor: { horizontal: FrameAnchorType.PAGE, vertical: FrameAnchorType.PAGE },
          wrap: FrameWrap.NONE,
        },
        children: [textRun(text, textSize, bodyStyle)],
      }),
  );
}

type HorizontalAlign = "left" | "right";
