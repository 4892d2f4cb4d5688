// The pictures a manuscript refers to. Each one found (a file beside a Markdown manuscript, a
// picture held in a Word document or an EPUB book) is taken into the import under a name of its
// own in the project's "assets/images", and the reference is rewritten to that place; one that
// cannot be taken keeps its reference and is named in the import's warnings. Web addresses are
// left as they are: the import fetches nothing.
import { dataUrlBytes, sniffImageExtension } from "../export/contentImages";
import { errorMessage } from "../../platform/errors";
import { type FileSystem, getAssetUrl, readFailureReason } from "../project/fileSystem";
import { slugify, uniqueName } from "../project/format";
import type { ImportResult } from "../project/projectEnv";

export const PICTURE_FOLDER = "assets/images";

const MB = 1024 * 1024;

export interface PictureLimits {
  /** One picture, in bytes. */
  each: number;
  /** All pictures of one import, in bytes. */
  total: number;
}

export const PICTURE_LIMITS: PictureLimits = { each: 64 * MB, total: 512 * MB };

/** A picture taken into an import: where it goes in the project, and its bytes. */
export interface ImportedPicture {
  path: string;
  bytes: Uint8Array;
}

/** What a reference leads to: the picture's bytes and the name it had, or why there is none. */
export type PictureFind = { bytes: Uint8Array; name: string } | { missing: string };

/** How one file's references are looked up; `key` names the same picture the same way. */
export interface PictureSource {
  /** The file the references are in, as the author knows it. */
  file: string;
  key(reference: string): string;
  find(reference: string): Promise<PictureFind>;
  /** A sentence for a picture found outside the manuscript's own folder, or null. */
  notice?(reference: string): string | null;
}

/** The pictures of one import, each source once, each under a name no other one has. */
export class ImportPictures {
  readonly pictures: ImportedPicture[] = [];
  private readonly byKey = new Map<string, string | null>();
  private readonly stems = new Set<string>();
  private total = 0;

  constructor(readonly limits: PictureLimits = PICTURE_LIMITS) {}

  /** The project path of the picture behind `key`, finding it the first time; null when it cannot be taken. */
  async take(source: PictureSource, reference: string, warnings: string[]): Promise<string | null> {
    const key = source.key(reference);
    if (this.byKey.has(key)) return this.byKey.get(key)!;
    const leftOut = (why: string) => {
      const picture = reference.startsWith("data:") ? "A picture written into the text of" : `The picture \u201c${shown(reference)}\u201d in`;
      warnings.push(`${picture} \u201c${source.file}\u201d is not in the project: ${why}.`);
      this.byKey.set(key, null);
      return null;
    };
    if (isWebAddress(reference)) return leftOut("it is a web address, and the import fetches nothing from the network");
    if (hasScheme(reference) && !/^(data|file):|^asset:\/\/localhost\//i.test(reference)) return leftOut("it is no file of this computer");
    let found: PictureFind;
    try {
      found = await source.find(reference);
    } catch (error) {
      console.warn(`Failed to read picture ${reference.slice(0, 120)}:`, error);
      found = { missing: "it could not be read" };
    }
    if ("missing" in found) return leftOut(found.missing);
    const kind = sniffImageExtension(found.bytes);
    if (!kind) return leftOut("it is no PNG, JPEG, GIF, WebP or SVG picture");
    if (found.bytes.length > this.limits.each) return leftOut(`it is larger than the ${this.limits.each / MB} MB a picture may be`);
    if (this.total + found.bytes.length > this.limits.total) return leftOut(`the import's pictures would take more than ${this.limits.total / MB} MB`);
    this.total += found.bytes.length;
    const stem = uniqueName(pictureStem(found.name), this.stems);
    this.stems.add(stem);
    const path = `${PICTURE_FOLDER}/${stem}.${pictureExtension(found.name, kind)}`;
    this.pictures.push({ path, bytes: found.bytes });
    this.byKey.set(key, path);
    const notice = source.notice?.(reference);
    if (notice) warnings.push(notice);
    return path;
  }
}

const shown = (reference: string) => (reference.length > 200 ? `${reference.slice(0, 200)}\u2026` : reference);

const isWebAddress = (reference: string) => /^(https?:)?\/\//i.test(reference);
const hasScheme = (reference: string) => /^[A-Za-z][A-Za-z0-9+.-]*:/.test(reference) && !/^[A-Za-z]:[\\/]/.test(reference);

/** The stem a picture is stored under: its own name's, in letters, digits and single hyphens. */
function pictureStem(name: string): string {
  const last = name.split(/[\\/]/).pop() ?? "";
  const dot = last.lastIndexOf(".");
  return slugify((dot > 0 ? last.slice(0, dot) : last).replace(/[._]+/g, "-")) || "picture";
}

const OWN_EXTENSIONS: Record<string, string[]> = { png: ["png"], jpg: ["jpg", "jpeg"], gif: ["gif"], webp: ["webp"], svg: ["svg"] };

/** Its own extension when that fits what the bytes are, else the kind's. */
function pictureExtension(name: string, kind: string): string {
  const ext = /\.([A-Za-z0-9]+)$/.exec(name)?.[1]?.toLowerCase() ?? "";
  return OWN_EXTENSIONS[kind]!.includes(ext) ? ext : kind;
}

// ---- references in Markdown ----

// ![alt](destination "title"): the destination in angle brackets or without spaces (balanced
// parentheses allowed), an optional title.
const MARKDOWN_IMAGE = /(!\[(?:[^\[\]\\\n]|\\.)*\]\(\s*)(<[^<>\n]*>|(?:[^\s()<>\\]|\\.|\([^\s()]*\))+)((?:\s+(?:"[^"\n]*"|'[^'\n]*'|\([^()\n]*\)))?\s*\))/g;
const HTML_IMAGE = /(<img\b[^>]*?\ssrc\s*=\s*)("[^"]*"|'[^']*'|[^\s"'>]+)/gi;
// ![alt][label], ![label][] and ![label], whose destination a definition "[label]: destination" gives.
const REFERENCE_IMAGE = /!\[((?:[^\[\]\\\n]|\\.)*)\](?:\[((?:[^\[\]\\\n]|\\.)*)\])?(?!\()/g;
const DEFINITION = /^( {0,3}\[((?:[^\[\]\\\n]|\\.)+)\]:[ \t]*)(<[^<>\n]*>|\S+)(.*)$/gm;

const labelKey = (label: string) => label.trim().replace(/\s+/g, " ").toLowerCase();

/** The labels of the definitions that images take their destinations from. */
function imageLabels(markdown: string): Set<string> {
  const out = new Set<string>();
  for (const m of markdown.matchAll(REFERENCE_IMAGE)) out.add(labelKey(m[2] || m[1]!));
  return out;
}

const HTML_ENTITIES: Record<string, string> = { amp: "&", quot: '"', apos: "'", lt: "<", gt: ">", "#39": "'" };

/** A destination as written → the address it means (brackets, backslash escapes, percent escapes undone). */
function markdownAddress(written: string): string {
  const bare = written.startsWith("<") ? written.slice(1, -1) : written.replace(/\\([!-/:-@[-`{-~])/g, "$1");
  return percentDecoded(bare.trim());
}

function htmlAddress(written: string): string {
  const bare = /^["']/.test(written) ? written.slice(1, -1) : written;
  return percentDecoded(bare.replace(/&(amp|quot|apos|lt|gt|#39);/g, (_m, name: string) => HTML_ENTITIES[name]!).trim());
}

function percentDecoded(address: string): string {
  if (/^(data|asset):/.test(address) || isWebAddress(address)) return address;
  try {
    return decodeURI(address);
  } catch {
    return address;
  }
}

/**
 * The text with every picture reference the source can find rewritten to the picture's place
 * in the project; the others stay as they are and are named in `warnings`.
 */
export async function takePictures(markdown: string, source: PictureSource, pictures: ImportPictures, warnings: string[]): Promise<string> {
  const places = new Map<string, string | null>();
  const wanted: string[] = [];
  for (const m of markdown.matchAll(MARKDOWN_IMAGE)) wanted.push(markdownAddress(m[2]!));
  for (const m of markdown.matchAll(HTML_IMAGE)) wanted.push(htmlAddress(m[2]!));
  const labels = imageLabels(markdown);
  const ofImage = (label: string) => labels.has(labelKey(label));
  for (const m of markdown.matchAll(DEFINITION)) if (ofImage(m[2]!)) wanted.push(markdownAddress(m[3]!));
  for (const address of wanted) {
    if (address !== "" && !places.has(address)) places.set(address, await pictures.take(source, address, warnings));
  }
  if (![...places.values()].some((p) => p !== null)) return markdown;
  return markdown
    .replace(MARKDOWN_IMAGE, (whole, head: string, written: string, tail: string) => {
      const place = places.get(markdownAddress(written));
      return place ? `${head}${place}${tail}` : whole;
    })
    .replace(HTML_IMAGE, (whole, head: string, written: string) => {
      const place = places.get(htmlAddress(written));
      return place ? `${head}"${place}"` : whole;
    })
    .replace(DEFINITION, (whole, head: string, label: string, written: string, tail: string) => {
      const place = ofImage(label) ? places.get(markdownAddress(written)) : null;
      return place ? `${head}${place}${tail}` : whole;
    });
}

// ---- where the pictures are ----

/** "a/./b/../c" → "a/c"; null when ".." climbs above the start. */
export function resolvedPath(path: string): string | null {
  const absolute = path.startsWith("/");
  const out: string[] = [];
  for (const segment of path.split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (out.length === 0) return null;
      out.pop();
    } else out.push(segment);
  }
  return (absolute ? "/" : "") + out.join("/");
}

const folderOf = (path: string) => path.slice(0, path.lastIndexOf("/") + 1);

/** A picture held in its own address ("data:image/png;base64,…"). */
function dataPicture(reference: string): PictureFind | null {
  if (!reference.startsWith("data:")) return null;
  const bytes = dataUrlBytes(reference);
  if (!bytes) return { missing: "its data cannot be read" };
  return { bytes, name: "picture" };
}

/**
 * Pictures beside a Markdown manuscript: a relative reference is read from the manuscript's
 * folder, an absolute path or "file:" address where it names. Only picture files are read.
 */
export function manuscriptPictures(manuscript: string, file: string, read: (manuscript: string, path: string) => Promise<Uint8Array>): PictureSource {
  const folder = folderOf(manuscript);
  const target = (reference: string): string | null => {
    let path = reference;
    if (/^file:/i.test(path)) path = path.replace(/^file:(\/\/(localhost)?)?/i, "");
    // The web view's address of a local file, as this program's own scene files hold it.
    else if (/^asset:\/\/localhost\//i.test(path)) {
      try {
        path = path.slice("asset://localhost".length).split("/").map(decodeURIComponent).join("/");
      } catch {
        return null;
      }
    }
    path = path.replace(/\\/g, "/");
    if (/^[A-Za-z]:\//.test(path)) return path;
    return resolvedPath(path.startsWith("/") ? path : folder + path);
  };
  return {
    file,
    key: (reference) => (reference.startsWith("data:") ? reference : `file:${target(reference) ?? reference}`),
    async find(reference) {
      const held = dataPicture(reference);
      if (held) return held;
      const path = target(reference);
      if (!path) return { missing: "its path cannot be read" };
      try {
        return { bytes: await read(manuscript, path), name: path };
      } catch (error) {
        return { missing: pictureReadFailure(error) };
      }
    },
    notice(reference) {
      if (reference.startsWith("data:")) return null;
      const path = target(reference);
      return path && !path.startsWith(folder)
        ? `The picture \u201c${reference}\u201d in \u201c${file}\u201d was copied from outside the manuscript's folder: ${path}.`
        : null;
    },
  };
}

function pictureReadFailure(error: unknown): string {
  if (/not a picture/i.test(errorMessage(error))) return "it is no PNG, JPEG, GIF, WebP or SVG picture";
  const reason = readFailureReason(error);
  return reason === "it is missing" ? "it was not found" : reason;
}

/** Pictures inside a container (an EPUB's ZIP): references are resolved from `page`'s folder. */
export function containerPictures(file: string, page: string, read: (entry: string) => Promise<Uint8Array | null>, missing: string): PictureSource {
  const entry = (reference: string) => resolvedPath(reference.startsWith("/") ? reference.slice(1) : folderOf(page) + reference);
  return {
    file,
    key: (reference) => (reference.startsWith("data:") ? reference : `entry:${file}:${entry(reference) ?? reference}`),
    async find(reference) {
      const held = dataPicture(reference);
      if (held) return held;
      const name = entry(reference);
      const bytes = name ? await read(name) : null;
      return bytes && name ? { bytes, name } : { missing };
    },
  };
}

/** Pictures a Word document holds: the reader gives them in their addresses; a linked one is outside it. */
export function documentPictures(file: string): PictureSource {
  return {
    file,
    key: (reference) => reference,
    async find(reference) {
      return dataPicture(reference) ?? { missing: "the Word document links to it and does not hold it" };
    },
  };
}

// ---- into the new project ----

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * Writes the import's pictures into the new project and points the text's references at them
 * with the addresses the editor shows and the exports read.
 */
export async function writeImportedPictures<R extends ImportResult>(fs: Pick<FileSystem, "writeBinaryFile">, project: string, result: R): Promise<R> {
  const pictures = result.pictures ?? [];
  if (pictures.length === 0) return result;
  for (const picture of pictures) await fs.writeBinaryFile(project, picture.path, picture.bytes);
  const pattern = new RegExp(`(<img\\b[^>]*?\\ssrc=)(["'])(${pictures.map((p) => escapeRegExp(p.path)).join("|")})\\2`, "g");
  const address = (path: string) => getAssetUrl(project, path).replace(/&/g, "&amp;").replace(/"/g, "&quot;");
  const rewrite = <T extends { content: string }>(record: T): T => {
    const content = record.content.replace(pattern, (_m, head: string, _q: string, path: string) => `${head}"${address(path)}"`);
    return content === record.content ? record : { ...record, content };
  };
  return {
    ...result,
    scenes: result.scenes.map(rewrite),
    frontMatter: result.frontMatter.map(rewrite),
    backMatter: result.backMatter.map(rewrite),
  };
}
