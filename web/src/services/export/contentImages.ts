// Pictures placed in the text: where their bytes are and what kind of image they hold, so a
// package can carry them itself instead of pointing into the project folder.
import { base64ToBytes } from "../../platform/base64";
import { isSafeRelativePath } from "../project/fileSystem";

/** The `src` of every `img` in an HTML fragment, in order, each once. */
export function contentImageSources(html: string | null | undefined): string[] {
  const out: string[] = [];
  for (const match of (html ?? "").matchAll(/<img\b[^>]*?\ssrc\s*=\s*("([^"]*)"|'([^']*)')/gi)) {
    const src = decodeAttribute(match[2] ?? match[3] ?? "");
    if (src && !out.includes(src)) out.push(src);
  }
  return out;
}

const decodeAttribute = (value: string) =>
  value.replace(/&(amp|quot|apos|lt|gt|#39);/g, (_m, name: string) => ({ amp: "&", quot: '"', apos: "'", lt: "<", gt: ">", "#39": "'" })[name]!);

const ASSET_PREFIX = "asset://localhost";

/**
 * The project-relative path of an image address: the web view's asset address of a file inside
 * the project, or a relative path. Null for anything else (other folders, the network).
 */
export function projectImagePath(src: string, projectPath: string | null): string | null {
  let relative = src;
  if (src.startsWith(ASSET_PREFIX)) {
    if (!projectPath) return null;
    let absolute: string;
    try {
      absolute = src.slice(ASSET_PREFIX.length).split("/").map(decodeURIComponent).join("/");
    } catch {
      return null;
    }
    const root = projectPath.replace(/\/+$/, "") + "/";
    if (!absolute.startsWith(root)) return null;
    relative = absolute.slice(root.length);
  } else if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(src)) return null;
  return isSafeRelativePath(relative) ? relative : null;
}

/** The bytes of a "data:image/…;base64," address, or null. */
export function dataUrlBytes(src: string): Uint8Array | null {
  const match = /^data:image\/[A-Za-z0-9.+-]+;base64,([A-Za-z0-9+/=\s]*)$/.exec(src);
  if (!match) return null;
  try {
    return base64ToBytes(match[1]!.replace(/\s+/g, ""));
  } catch {
    return null;
  }
}

const startsWith = (bytes: Uint8Array, ...values: number[]) => values.every((v, i) => bytes[i] === v);
const ascii = (bytes: Uint8Array, from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));

/** The image kind the bytes hold ("png", "jpg", "gif", "webp", "svg"), or null for anything else. */
export function sniffImageExtension(bytes: Uint8Array): "png" | "jpg" | "gif" | "webp" | "svg" | null {
  if (bytes.length >= 8 && startsWith(bytes, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return "png";
  if (bytes.length >= 3 && startsWith(bytes, 0xff, 0xd8, 0xff)) return "jpg";
  if (bytes.length >= 6 && ascii(bytes, 0, 3) === "GIF") return "gif";
  if (bytes.length >= 13 && ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 12) === "WEBP") return "webp";
  const head = new TextDecoder().decode(bytes.subarray(0, 512)).replace(/^\uFEFF/, "").trimStart();
  if (head.startsWith("<svg") || (head.startsWith("<?xml") && /<svg\b/.test(new TextDecoder().decode(bytes.subarray(0, 4096))))) return "svg";
  return null;
}

export const IMAGE_MEDIA_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
};

/** A WebP picture redrawn as PNG (for readers that take no WebP); null where the page cannot draw it. */
export async function webpAsPng(bytes: Uint8Array): Promise<Uint8Array | null> {
  if (typeof createImageBitmap !== "function" || typeof document === "undefined") return null;
  try {
    const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: "image/webp" }));
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.drawImage(bitmap, 0, 0);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
  } catch {
    return null;
  }
}
