import { base64ToBytes, bytesToBase64 } from "./base64";
import { nextTask, timeSlicer } from "../utils/nextTask";
import { KeptText, PIECE_CHARS, PIECE_TURN_MS, invokeKeepingAnswer, invokePlugin, pluginCommand } from "./bridge";

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface RecursiveOption {
  recursive?: boolean;
}

export interface AppendOption {
  append?: boolean;
}

const fs = <T>(command: string, args: object) => invokePlugin<T>("fs", command, args);

export const exists = (path: string) => fs<boolean>("exists", { path });

export const mkdir = (path: string, options: RecursiveOption = {}) =>
  fs<void>("mkdir", { path, recursive: options.recursive });

export const readDir = (path: string) => fs<DirEntry[]>("read_dir", { path });

/** The bytes a ranged read asks for at a time (a long file's answer neither holds the program's thread nor the page's in one piece). */
export const READ_STRETCH_BYTES = 512 * 1024;
/** Reads of a file in stretches begun again when it changes between them, before it is read whole in one answer. */
export const READ_STRETCH_TRIES = 3;

/** A stretch of a file: its bytes in base64, the file's size, and its version (another when the file was replaced or changed). */
interface Stretch {
  data: string;
  size: number;
  version: string;
}

export async function readFile(path: string): Promise<Uint8Array> {
  for (let tries = 0; tries < READ_STRETCH_TRIES; tries++) {
    const bytes = await readInStretches(path);
    if (bytes) return bytes;
  }
  // Changed at every try (written to all the while): one answer is one version of it.
  return bytesInTurns(await fs<string>("read_file", { path }));
}

/** The file's bytes, a stretch at a time; null when it changed between two stretches. */
async function readInStretches(path: string): Promise<Uint8Array | null> {
  const read = (offset: number) => fs<Stretch>("read_file", { path, offset, length: READ_STRETCH_BYTES });
  const first = await read(0);
  const head = await bytesInTurns(first.data);
  if (head.length === first.size) return head;
  // Shortened while it was read.
  if (head.length === 0 || head.length > first.size) return null;
  const out = new Uint8Array(first.size);
  out.set(head);
  for (let at = head.length; at < first.size; ) {
    const next = await read(at);
    if (next.version !== first.version) return null;
    const part = await bytesInTurns(next.data);
    if (part.length === 0 || at + part.length > first.size) return null;
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * The bytes of a base64 answer; a long one decoded a slice at a time in turns of the page, so
 * that a key never waits for the whole decode of a large file (a backup reads every file).
 */
async function bytesInTurns(text: string): Promise<Uint8Array> {
  if (text.length <= PIECE_CHARS || text.length % 4 !== 0) return base64ToBytes(text);
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  const out = new Uint8Array((text.length / 4) * 3 - padding);
  const pause = timeSlicer(PIECE_TURN_MS);
  for (let at = 0, put = 0; at < text.length; at += PIECE_CHARS) {
    const part = base64ToBytes(text.slice(at, at + PIECE_CHARS));
    out.set(part, put);
    put += part.length;
    for (let turn = pause(); turn; turn = pause()) await turn;
  }
  return out;
}

/** `keep`: the program keeps a long file's text, so that the file's first write sends only what changed. */
export async function readTextFile(path: string, keep = false): Promise<string> {
  const text = keep
    ? await invokeKeepingAnswer<string>(pluginCommand("fs", "read_text_file"), { path }, pluginCommand("fs", "write_text_file_atomic"), path)
    : await fs<string>("read_text_file", { path });
  if (typeof text === "string" && text.length > PIECE_CHARS) await contentFingerprintInTurns(text);
  return text;
}

/** A picture named by a manuscript the user chose: `path` absolute or relative to its folder; only picture files are given. */
export const readPicture = async (manuscript: string, path: string): Promise<Uint8Array> =>
  base64ToBytes(await fs<string>("read_picture", { manuscript, path }));

export const writeFile = (path: string, data: Uint8Array, options: AppendOption = {}) =>
  fs<void>("write_file", { path, data: bytesToBase64(data), append: options.append });

export const writeTextFile = (path: string, contents: string, options: AppendOption = {}) =>
  fs<void>("write_text_file", { path, contents, append: options.append });

/** Replaces the file in one native step (temporary sibling, sync, rename); missing folders are made. */
export const writeFileAtomic = (path: string, data: Uint8Array) =>
  fs<void>("write_file_atomic", { path, data: bytesToBase64(data) });

/** A file another program changed since it was read: it was left as it is, and nothing was written in its place. */
export class FileChangedOnDiskError extends Error {
  constructor(readonly path: string) {
    super(`failed to write file at path: ${path} with error: the file was changed on disk since it was read`);
    this.name = "FileChangedOnDiskError";
  }
}

/**
 * As writeFileAtomic, for text. With `expect` (the fingerprint of what was last read or written
 * of the file, see `contentFingerprint`), a file that changed on disk since is left alone and the
 * call fails with `FileChangedOnDiskError`.
 */
export async function writeTextFileAtomic(path: string, contents: string, expect?: string): Promise<void> {
  // A long text's fingerprint, which the caller asks for next, is worked out while it is sent.
  const fingerprint = contents.length > PIECE_CHARS ? contentFingerprintInTurns(contents) : null;
  // The program keeps a long text: the next write of the file sends only what changed.
  const answer = await invokePlugin<{ lastChanged?: boolean } | null>("fs", "write_text_file_atomic", { path, contents: new KeptText(path, contents), ...(expect ? { expect } : {}) }, true);
  await fingerprint;
  if (answer?.lastChanged) throw new FileChangedOnDiskError(path);
}

/** A file of `writeTextFilesThen`; `expect` as for writeTextFileAtomic. */
export interface TextFileToWrite {
  path: string;
  contents: string;
  expect?: string;
}

/** Files of `writeTextFilesThen` that could not be written (by their place in the list); the last file was left as it was. */
export class FilesNotWrittenError extends Error {
  constructor(
    readonly failed: readonly number[],
    message: string,
    /** Those of `failed` that were not written because another program had changed them. */
    readonly changed: readonly number[] = [],
  ) {
    super(message);
    this.name = "FilesNotWrittenError";
  }
}

/**
 * Replaces each file of `before` as writeTextFileAtomic does, one after another, and then `last`,
 * in one native call; `last` only when every one of them was written.
 */
export async function writeTextFilesThen(before: readonly TextFileToWrite[], last: TextFileToWrite): Promise<void> {
  const kept = (file: TextFileToWrite) => ({ ...file, contents: new KeptText(file.path, file.contents) });
  // As for one file: the long texts' fingerprints, asked for next, are worked out while they are sent.
  const fingerprints = [...before, last].filter((f) => f.contents.length > PIECE_CHARS).map((f) => contentFingerprintInTurns(f.contents));
  const answer = await invokePlugin<{ failed?: { index: number; error: string; changed?: boolean }[]; lastChanged?: boolean } | null>(
    "fs",
    "write_text_file_atomic",
    { ...kept(last), before: before.map(kept) },
    true,
  );
  await Promise.all(fingerprints);
  const failed = answer?.failed ?? [];
  if (failed.length > 0) {
    const first = failed.find((f) => !f.changed) ?? failed[0]!;
    throw new FilesNotWrittenError(
      failed.map((f) => f.index),
      first.error,
      failed.filter((f) => f.changed).map((f) => f.index),
    );
  }
  if (answer?.lastChanged) throw new FileChangedOnDiskError(last.path);
}

const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

// FNV-1a over the UTF-8 bytes of text[from, to), going on from `hash`; a lone surrogate counts as
// U+FFFD, as an encoder writes it. No array of the bytes is made.
function hashUtf8(hash: number, text: string, from: number, to: number): { hash: number; size: number } {
  let size = 0;
  for (let i = from; i < to; i++) {
    let c = text.charCodeAt(i);
    if (c < 0x80) {
      hash = Math.imul(hash ^ c, FNV_PRIME);
      size += 1;
      continue;
    }
    if (c < 0x800) {
      hash = Math.imul(hash ^ (0xc0 | (c >> 6)), FNV_PRIME);
      hash = Math.imul(hash ^ (0x80 | (c & 63)), FNV_PRIME);
      size += 2;
      continue;
    }
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < to) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        const cp = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
        i++;
        hash = Math.imul(hash ^ (0xf0 | (cp >> 18)), FNV_PRIME);
        hash = Math.imul(hash ^ (0x80 | ((cp >> 12) & 63)), FNV_PRIME);
        hash = Math.imul(hash ^ (0x80 | ((cp >> 6) & 63)), FNV_PRIME);
        hash = Math.imul(hash ^ (0x80 | (cp & 63)), FNV_PRIME);
        size += 4;
        continue;
      }
    }
    if (c >= 0xd800 && c <= 0xdfff) c = 0xfffd;
    hash = Math.imul(hash ^ (0xe0 | (c >> 12)), FNV_PRIME);
    hash = Math.imul(hash ^ (0x80 | ((c >> 6) & 63)), FNV_PRIME);
    hash = Math.imul(hash ^ (0x80 | (c & 63)), FNV_PRIME);
    size += 3;
  }
  return { hash, size };
}

/** Characters hashed between two looks at the clock: a few milliseconds' work on a slow machine. */
export const FINGERPRINT_STEP = 16 * 1024;

const fingerprintText = (size: number, hash: number) => `${size}:${(hash >>> 0).toString(16).padStart(8, "0")}`;

// The fingerprints of the last long texts read or written, worked out a slice at a time.
const keptFingerprints: { text: string; fingerprint: string }[] = [];
const KEPT_FINGERPRINTS = 2;

/**
 * What `expect` compares: the size in bytes of the UTF-8 text and its 32-bit FNV-1a hash, as
 * "<size>:<8 hex digits>" (the native side computes the same from the file's bytes).
 */
export function contentFingerprint(text: string): string {
  if (text.length > PIECE_CHARS) for (const kept of keptFingerprints) if (kept.text === text) return kept.fingerprint;
  const { hash, size } = hashUtf8(FNV_OFFSET, text, 0, text.length);
  return fingerprintText(size, hash);
}

/**
 * `contentFingerprint` of a long text, a slice at a time in turns of the page, kept so that
 * `contentFingerprint` of the same text answers at once.
 */
export async function contentFingerprintInTurns(text: string): Promise<string> {
  for (const kept of keptFingerprints) if (kept.text === text) return kept.fingerprint;
  // Not in the caller's task (a save's or the journal's, long already): from the next one on.
  if (text.length > FINGERPRINT_STEP) await nextTask();
  const pause = timeSlicer(PIECE_TURN_MS);
  let hash = FNV_OFFSET;
  let size = 0;
  for (let at = 0; at < text.length; ) {
    let end = Math.min(text.length, at + FINGERPRINT_STEP);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end--;
    const slice = hashUtf8(hash, text, at, end);
    hash = slice.hash;
    size += slice.size;
    at = end;
    for (let turn = pause(); turn; turn = pause()) await turn;
  }
  const fingerprint = fingerprintText(size, hash);
  if (text.length > PIECE_CHARS) {
    keptFingerprints.unshift({ text, fingerprint });
    keptFingerprints.length = Math.min(keptFingerprints.length, KEPT_FINGERPRINTS);
  }
  return fingerprint;
}

/** Who holds a project's lock, when another program does. */
export interface ProjectLockHolder {
  host: string;
  pid: number;
  since: string;
  thisHost: boolean;
}

/**
 * A project folder's lock asked for: `heldBy` is the program that holds it, null when this
 * program holds it now (or the folder takes no lock, read-only); `movedFrom` is the folder at
 * which this program had the project open, when the folder was moved here while open.
 */
export interface ProjectLockAnswer {
  heldBy: ProjectLockHolder | null;
  movedFrom: string | null;
}

export async function lockProject(path: string): Promise<ProjectLockAnswer> {
  const answer = await fs<{ heldBy?: ProjectLockHolder; unlocked?: string; movedFrom?: string } | null>("lock_project", { path });
  if (answer?.unlocked) console.warn("The project folder takes no lock:", answer.unlocked);
  return { heldBy: answer?.heldBy ?? null, movedFrom: answer?.movedFrom ?? null };
}

/** Gives the lock of a project folder back (only when this program holds it). */
export const unlockProject = (path: string) => fs<void>("unlock_project", { path });

export const rename = (oldPath: string, newPath: string) => fs<void>("rename", { oldPath, newPath });

export const remove = (path: string, options: RecursiveOption = {}) =>
  fs<void>("remove", { path, recursive: options.recursive });
