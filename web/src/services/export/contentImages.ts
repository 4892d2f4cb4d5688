// Pictures placed in the text: where their bytes are and what kind of image they hold, so a
// package can carry them itself instead of pointing into the project folder.
import { base64ToBytes } from "../../platform/base64";
import { isMissingError, isSafeRelativePath } from "../project/fileSystem";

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

// ---- Pictures an export can use ------------------------------------------------------------

/** How the author knows a picture: its file name in quotation marks, or "written into the text itself". */
export function pictureName(src: string): string {
  if (src.startsWith("data:")) return "written into the text itself";
  const last = src.split(/[\\/]/).pop() ?? "";
  try {
    return `\u201c${decodeURIComponent(last)}\u201d`;
  } catch {
    return `\u201c${last}\u201d`;
  }
}

// A picture whose pixels take more than 512 MiB decoded (four bytes a pixel) is no book's picture:
// a reader or Word runs out of memory opening it. The typesetter holds to the same bound.
export const MAX_PICTURE_PIXELS = (512 * 1024 * 1024) / 4;

const u16be = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const u16le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const u24le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16);
const u32be = (b: Uint8Array, at: number) => ((b[at]! << 24) >>> 0) + ((b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!);

/** The pixel size a raster picture's header gives, or null when the header cannot be read. */
export function rasterSize(bytes: Uint8Array, ext: string): { width: number; height: number } | null {
  if (ext === "png") return bytes.length >= 24 && ascii(bytes, 12, 16) === "IHDR" ? { width: u32be(bytes, 16), height: u32be(bytes, 20) } : null;
  if (ext === "gif") return bytes.length >= 10 ? { width: u16le(bytes, 6), height: u16le(bytes, 8) } : null;
  if (ext === "jpg") {
    for (let at = 2; at + 9 < bytes.length; ) {
      if (bytes[at] !== 0xff) return null;
      const marker = bytes[at + 1]!;
      if (marker === 0xff) {
        at++;
        continue;
      }
      // Start of frame (baseline, progressive, …; not DHT, JPG or DAC).
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) return { width: u16be(bytes, at + 7), height: u16be(bytes, at + 5) };
      at += 2 + u16be(bytes, at + 2);
    }
    return null;
  }
  if (ext === "webp" && bytes.length >= 30) {
    const chunk = ascii(bytes, 12, 16);
    if (chunk === "VP8X") return { width: u24le(bytes, 24) + 1, height: u24le(bytes, 27) + 1 };
    if (chunk === "VP8L") {
      const bits = (bytes[21]! | (bytes[22]! << 8) | (bytes[23]! << 16) | (bytes[24]! << 24)) >>> 0;
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === "VP8 ") return { width: u16le(bytes, 26) & 0x3fff, height: u16le(bytes, 28) & 0x3fff };
  }
  return null;
}

const PREDEFINED_ENTITIES = new Set(["amp", "lt", "gt", "quot", "apos"]);

/**
 * An SVG's text as a package can hold it: its document type declaration removed and the entities
 * it declares written out (drawing programs declare their namespaces that way). Null when it
 * declares an entity that reads another file or an address (it would reach outside the book) or
 * uses one that it does not declare.
 */
export function safeSvgText(svg: string): string | null {
  const doctype = /<!DOCTYPE\b(?:[^[>]|\[[\s\S]*?\])*>/i.exec(svg);
  const entities = new Map<string, string>();
  if (doctype) {
    for (const match of doctype[0].matchAll(/<!ENTITY\s+(%\s+)?([^\s"']+)\s+(?:"([^"]*)"|'([^']*)'|(SYSTEM|PUBLIC)\b[^>]*)>/gi)) {
      if (match[1] || match[5]) return null;
      entities.set(match[2]!, match[3] ?? match[4] ?? "");
    }
    if (/<!ENTITY\b/i.test(doctype[0].replace(/<!ENTITY\s+[^\s"'%]+\s+(?:"[^"]*"|'[^']*')\s*>/gi, ""))) return null;
    svg = svg.slice(0, doctype.index) + svg.slice(doctype.index + doctype[0].length);
  }
  let unknown = false;
  const out = svg.replace(/&([A-Za-z_][\w.-]*);/g, (whole, name: string) => {
    if (PREDEFINED_ENTITIES.has(name)) return whole;
    const value = entities.get(name);
    if (value === undefined) unknown = true;
    // One level only: a declared value's own references are not written out again.
    return (value ?? "").replace(/&(?!(?:amp|lt|gt|quot|apos|#\d+|#x[\da-fA-F]+);)/g, "&amp;");
  });
  return unknown ? null : out;
}

/** A picture of the text ready for a package, or why it cannot be used (words for the author). */
export type ContentPicture =
  | { ok: true; bytes: Uint8Array; ext: "png" | "jpg" | "gif" | "webp" | "svg"; width: number | null; height: number | null }
  | { ok: false; why: string };

/** Reads one picture of the text (its address as the editor wrote it) and checks that it can be used. */
export async function readContentPicture(
  src: string,
  projectPath: string | null,
  readBinaryFile: (projectPath: string, relative: string) => Promise<Uint8Array>,
): Promise<ContentPicture> {
  let bytes = dataUrlBytes(src);
  if (!bytes) {
    const relative = projectImagePath(src, projectPath);
    if (!relative || !projectPath) return { ok: false, why: "it is not a file of the project" };
    try {
      bytes = await readBinaryFile(projectPath, relative);
    } catch (error) {
      console.warn(`Failed to read picture ${src.slice(0, 80)}:`, error);
      return { ok: false, why: isMissingError(error) ? "its file was not found" : "its file could not be read" };
    }
  }
  const ext = sniffImageExtension(bytes);
  if (!ext) return { ok: false, why: "it is no PNG, JPEG, GIF, WebP or SVG picture" };
  if (ext === "svg") {
    const svg = safeSvgText(new TextDecoder().decode(bytes));
    if (svg === null) return { ok: false, why: "it refers to other files on this computer" };
    return { ok: true, bytes: new TextEncoder().encode(svg), ext, width: null, height: null };
  }
  const size = rasterSize(bytes, ext);
  if (!size || !size.width || !size.height) return { ok: false, why: "its file is damaged" };
  if (size.width * size.height > MAX_PICTURE_PIXELS) {
    return { ok: false, why: `it is far too large a picture (${size.width.toLocaleString("en")} \u00d7 ${size.height.toLocaleString("en")} pixels)` };
  }
  return { ok: true, bytes, ext, ...size };
}
