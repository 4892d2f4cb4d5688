// Project-relative disk access over the shell's file-system plug-in: atomic writes,
// the multi-file transaction marker and the sweep of left-over temporaries. The manuscript's
// files (project.json, scene, section and chapter files) are written only when they are on disk
// as this layer last read or wrote them: what another program changed meanwhile is kept beside,
// under a name that says so (never read as a scene), or merged into project.json.
import * as platformFs from "../../platform/fs";
import { FileChangedOnDiskError, FilesNotWrittenError, contentFingerprint } from "../../platform/fs";
import { errorMessage } from "../../platform/errors";

import { LOCK_FILE_NAME, PROJECT_FILE_NAME, TXN_FILE_NAME, isStaleTempFile, isoNow, serializeProjectJson } from "./format";

/** The plug-in operations this layer needs; tests pass an in-memory implementation. */
export interface FsApi {
  exists(path: string): Promise<boolean>;
  mkdir(path: string, options?: { recursive?: boolean }): Promise<void>;
  readDir(path: string): Promise<platformFs.DirEntry[]>;
  readFile(path: string): Promise<Uint8Array>;
  /** `keep`: a file this layer will write; the program keeps a long text for that write to build on. */
  readTextFile(path: string, keep?: boolean): Promise<string>;
  /** Replaces the file in one call (temporary sibling, sync, rename), making missing folders. */
  writeFileAtomic(path: string, data: Uint8Array): Promise<void>;
  /** With `expect`, a file whose fingerprint on disk differs is left alone (`FileChangedOnDiskError`). */
  writeTextFileAtomic(path: string, contents: string, expect?: string): Promise<void>;
  /** Replaces the files of `before` one after another and then `last`, in one call; `last` only when all were written (else `FilesNotWrittenError`). */
  writeTextFilesThen(before: readonly platformFs.TextFileToWrite[], last: platformFs.TextFileToWrite): Promise<void>;
  rename(oldPath: string, newPath: string): Promise<void>;
  remove(path: string, options?: { recursive?: boolean }): Promise<void>;
  /** Takes a project folder's lock: who holds it, if another program; where it was open here before it moved, if it did. */
  lockProject?(path: string): Promise<platformFs.ProjectLockAnswer>;
  unlockProject?(path: string): Promise<void>;
}

/** A manuscript file another program changed while the project was open. */
export interface OutsideChange {
  handle: string;
  /** The file, relative to the project folder. */
  file: string;
  /** Where the other program's version was put (relative), or null when it was merged. */
  keptAs: string | null;
  /** What was merged, in words (project.json). */
  merged?: string[];
}

/** What a save makes of project.json that another program changed since it was read. */
export interface ManifestResolution {
  /** The text to write over it. */
  text: string;
  /** Whether everything the other program changed is in `text`; else its version is kept beside too. */
  complete: boolean;
  merged: string[];
}
export type ResolveManifest = (base: string | null, theirs: string) => ManifestResolution | Promise<ManifestResolution>;

/** Files whose changes by other programs are looked for before each write. */
export const isManuscriptFile = (relative: string): boolean =>
  relative === PROJECT_FILE_NAME || (relative.startsWith("content/") && (relative.endsWith(".md") || relative.endsWith("/_meta.yaml")));

/** The name beside `relative` for another program's version of it: never a scene's or a section's (".txt"). */
export function outsideVersionName(relative: string, when: Date, n = 1): string {
  const pad = (v: number) => String(v).padStart(2, "0");
  const stamp = `${when.getFullYear()}-${pad(when.getMonth() + 1)}-${pad(when.getDate())} ${pad(when.getHours())}.${pad(when.getMinutes())}.${pad(when.getSeconds())}`;
  return `${relative} (changed by another program, ${stamp}${n > 1 ? `, ${n}` : ""}).txt`;
}

/** Backslashes become "/" and trailing "/" go; non-strings and "" come back unchanged. */
export function normalizePath<T>(path: T): T {
  if (typeof path !== "string" || path === "") return path;
  return path.replace(/\\/g, "/").replace(/\/+$/, "") as T;
}

export const isMissingError = (error: unknown): boolean => /No such file|not found|does not exist/i.test(errorMessage(error));

/** Why a file or folder could not be read, in words. */
export function readFailureReason(error: unknown): string {
  const text = errorMessage(error);
  if (isMissingError(error)) return "it is missing";
  if (/symbolic link/i.test(text)) return "it is a symbolic link";
  if (/not a regular file/i.test(text)) return "it is not a regular file";
  if (/not a folder|not a directory/i.test(text)) return "it is not a folder";
  if (/too large|larger than|file too big/i.test(text)) return "it is too large";
  if (/permission denied|forbidden/i.test(text)) return "permission was denied";
  const said = text.trim().split("\n")[0]!.slice(0, 200);
  return said ? `the system answered “${said}”` : "the system gave no reason";
}

/** Text without a leading UTF-8 byte-order mark, which some editors write and JSON and YAML readers refuse. */
export const stripBom = (text: string): string => (text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);

/** A path from a project file that would leave the project folder. */
export class UnsafePathError extends Error {
  constructor(readonly path: string) {
    super(`Path leaves the project folder: ${path}`);
    this.name = "UnsafePathError";
  }
}

/**
 * Whether a relative path stays inside the folder it is joined to: no root, drive or
 * backslash, no empty, "." or ".." segment. Names in project files go through this
 * before any read, write or delete.
 */
export function isSafeRelativePath(relative: unknown): relative is string {
  if (typeof relative !== "string" || relative === "") return false;
  if (relative.includes("\\") || relative.includes("\0") || relative.startsWith("/") || /^[A-Za-z]:/.test(relative)) return false;
  return relative.split("/").every((segment) => segment !== "" && segment !== "." && segment !== "..");
}

/** One folder or file name: a safe path without "/". */
export const isSafeName = (name: unknown): name is string => isSafeRelativePath(name) && !name.includes("/");

export function assertSafeRelativePath(relative: string): string {
  if (!isSafeRelativePath(relative)) throw new UnsafePathError(String(relative));
  return relative;
}

/** The address under which the web view loads a local file (images in the page). */
export const getAssetUrl = (handle: string, relative: string): string =>
  `asset://localhost${`${handle}/${relative}`.split("/").map(encodeURIComponent).join("/")}`;

export const DEFAULT_SCAN_SUBDIRS = ["content/body", "reference", "styles", "knowledge/notebook", "knowledge/chat"];

export interface CleanupOptions {
  scanSubdirs?: readonly string[];
}

export type FileSystem = ReturnType<typeof createFileSystem>;

export function createFileSystem(api: FsApi) {
  const join = (handle: string, relative: string) => `${handle}/${assertSafeRelativePath(relative)}`;
  const readText = async (path: string) => stripBom(await api.readTextFile(path));

  // Manuscript files as this layer last read or wrote them (absolute path → fingerprint), and
  // the text of each project.json, the base of a merge.
  const seen = new Map<string, string>();
  const manifests = new Map<string, string>();
  const outsideListeners = new Set<(change: OutsideChange) => void>();
  function remember(path: string, text: string) {
    seen.set(path, contentFingerprint(text));
    if (path.endsWith(`/${PROJECT_FILE_NAME}`)) manifests.set(path, text);
  }
  function forget(path: string, withinFolder = false) {
    for (const map of [seen, manifests]) {
      map.delete(path);
      if (withinFolder) for (const key of [...map.keys()]) if (key.startsWith(`${path}/`)) map.delete(key);
    }
  }
  const tell = (change: OutsideChange) => outsideListeners.forEach((l) => l(change));

  /** Reads a project file, remembering a manuscript file as read. */
  async function readProjectText(handle: string, relative: string): Promise<string> {
    const path = join(handle, relative);
    const raw = await api.readTextFile(path, isManuscriptFile(relative));
    if (isManuscriptFile(relative)) remember(path, raw);
    return stripBom(raw);
  }

  /** Puts another program's version of a file beside it and takes it as read; its name. */
  async function keepOutsideVersion(handle: string, relative: string): Promise<string> {
    const path = join(handle, relative);
    const theirs = await api.readTextFile(path, true);
    const now = new Date();
    let name = outsideVersionName(relative, now);
    for (let n = 2; await api.exists(join(handle, name)); n++) name = outsideVersionName(relative, now, n);
    await api.writeTextFileAtomic(join(handle, name), theirs);
    remember(path, theirs);
    console.warn(`${relative} was changed by another program; its version is kept as ${name}`);
    return name;
  }

  /** Reads project.json as another program left it, merges it, and gives the text to write over it. */
  async function resolveManifest(handle: string, ours: string, resolve?: ResolveManifest): Promise<string> {
    const path = join(handle, PROJECT_FILE_NAME);
    const base = manifests.get(path) ?? null;
    const theirs = await api.readTextFile(path, true);
    let resolution: ManifestResolution = { text: ours, complete: false, merged: [] };
    if (resolve) {
      try {
        resolution = await resolve(base, stripBom(theirs));
      } catch (error) {
        console.warn("project.json of another program could not be merged:", error);
      }
    }
    const keptAs = resolution.complete ? null : await keepOutsideVersion(handle, PROJECT_FILE_NAME);
    remember(path, theirs);
    tell({ handle, file: PROJECT_FILE_NAME, keptAs, merged: resolution.merged });
    return resolution.text;
  }

  /** Writes a manuscript file unless another program changed it since; then its version is kept beside first. */
  async function writeGuarded(handle: string, relative: string, text: string, resolve?: ResolveManifest): Promise<void> {
    const path = join(handle, relative);
    let contents = text;
    for (let round = 0; ; round++) {
      try {
        await api.writeTextFileAtomic(path, contents, seen.get(path));
        remember(path, contents);
        return;
      } catch (error) {
        if (!(error instanceof FileChangedOnDiskError) || round >= 3) throw error;
      }
      if (relative === PROJECT_FILE_NAME) contents = await resolveManifest(handle, contents, resolve);
      else tell({ handle, file: relative, keptAs: await keepOutsideVersion(handle, relative) });
    }
  }

  const writeAbsoluteText = (path: string, text: string) => api.writeTextFileAtomic(path, text);
  const writeAbsoluteBinary = (path: string, data: Uint8Array) => api.writeFileAtomic(path, data);

  async function readEntries(path: string): Promise<platformFs.DirEntry[]> {
    try {
      return await api.readDir(path);
    } catch (error) {
      if (isMissingError(error)) return [];
      throw error;
    }
  }

  /** Removes a project file; a manuscript file another program changed since is kept beside first, and told. */
  async function deleteFile(handle: string, relative: string): Promise<void> {
    const path = join(handle, relative);
    const known = seen.get(path);
    if (known !== undefined && isManuscriptFile(relative)) {
      const now = await api.readTextFile(path).then(
        (raw) => contentFingerprint(raw),
        () => known, // Gone already, or unreadable: the removal below says which.
      );
      if (now !== known) tell({ handle, file: relative, keptAs: await keepOutsideVersion(handle, relative) });
    }
    await api.remove(path);
    forget(path);
  }

  async function beginTransaction(handle: string, metadata: Record<string, unknown>): Promise<void> {
    await writeAbsoluteText(join(handle, TXN_FILE_NAME), JSON.stringify({ startedAt: isoNow(), ...metadata }, null, 2));
  }

  async function endTransaction(handle: string): Promise<void> {
    try {
      await deleteFile(handle, TXN_FILE_NAME);
    } catch {
      // A marker left behind only gives a harmless warning on the next open.
    }
  }

  async function sweep(dir: string, descend: boolean): Promise<number> {
    let entries: platformFs.DirEntry[];
    try {
      entries = await api.readDir(dir);
    } catch {
      return 0;
    }
    // Folders are swept side by side: one at a time, a book of many chapters waits a round trip each.
    const counts = await Promise.all(
      entries.map(async (entry) => {
        const path = `${dir}/${entry.name}`;
        if (entry.isDirectory) return descend && !entry.name.startsWith(".") ? sweep(path, true) : 0;
        if (!isStaleTempFile(entry.name)) return 0;
        try {
          await api.remove(path);
          return 1;
        } catch {
          return 0; // Tried again at the next open.
        }
      }),
    );
    return counts.reduce((a, b) => a + b, 0);
  }

  async function copyDirectoryRecursive(source: string, destination: string): Promise<void> {
    try {
      await api.mkdir(destination, { recursive: true });
    } catch {
      // An existing destination is fine; a real failure shows on the first write.
    }
    for (const entry of await api.readDir(source)) {
      // The copy is not open anywhere.
      if (entry.name === LOCK_FILE_NAME && !entry.isDirectory) continue;
      const from = `${source}/${entry.name}`;
      const to = `${destination}/${entry.name}`;
      if (entry.isDirectory) await copyDirectoryRecursive(from, to);
      else await writeAbsoluteBinary(to, await api.readFile(from));
    }
  }

  async function ensureDirectory(handle: string, relative: string): Promise<void> {
    try {
      await api.mkdir(join(handle, relative), { recursive: true });
    } catch (error) {
      if (error instanceof UnsafePathError || !errorMessage(error).includes("exists")) throw error;
    }
  }

  return {
    readFile: readProjectText,
    writeFile: async (handle: string, relative: string, text: string) =>
      isManuscriptFile(relative) ? writeGuarded(handle, relative, text) : writeAbsoluteText(join(handle, relative), text),
    readBinaryFile: async (handle: string, relative: string) => api.readFile(join(handle, relative)),
    writeBinaryFile: async (handle: string, relative: string, data: Uint8Array) =>
      writeAbsoluteBinary(join(handle, relative), data),
    fileExists: async (handle: string, relative: string) => api.exists(join(handle, relative)),
    ensureDirectory,
    async listDirectory(handle: string, relative: string): Promise<string[]> {
      return (await readEntries(join(handle, relative))).filter((e) => !e.isDirectory).map((e) => e.name);
    },
    async listSubdirectories(handle: string, relative: string): Promise<string[]> {
      return (await readEntries(join(handle, relative))).filter((e) => e.isDirectory).map((e) => e.name);
    },
    deleteFile,
    async deleteDirectory(handle: string, relative: string) {
      await api.remove(join(handle, relative), { recursive: true });
      forget(join(handle, relative), true);
    },
    async renameEntry(handle: string, from: string, to: string) {
      const [source, target] = [join(handle, from), join(handle, to)];
      await api.rename(source, target);
      for (const key of [...seen.keys()]) {
        if (key !== source && !key.startsWith(`${source}/`)) continue;
        seen.set(target + key.slice(source.length), seen.get(key)!);
        seen.delete(key);
      }
    },
    async readProjectJson(handle: string): Promise<unknown> {
      return JSON.parse(await readProjectText(handle, PROJECT_FILE_NAME)) as unknown;
    },
    /** Writes project.json; one another program changed since it was read is merged by `resolve` (else kept beside). */
    writeProjectJson: (handle: string, project: unknown, resolve?: ResolveManifest) =>
      writeGuarded(handle, PROJECT_FILE_NAME, serializeProjectJson(project), resolve),
    /**
     * Writes the project's files (relative paths) and then project.json (its text), each
     * atomically, in one native call; project.json only once every file is written. A failure
     * is a `FilesNotWrittenError` naming the files that were not written. Files that another
     * program changed meanwhile get its version kept beside first and are written then; so is a
     * project.json that `resolve` merges.
     */
    async writeFilesThenProjectJson(handle: string, files: readonly { path: string; text: string }[], manifest: string, resolve?: ResolveManifest) {
      const manifestPath = join(handle, PROJECT_FILE_NAME);
      let pending = files.map((f, index) => ({ relative: f.path, path: join(handle, f.path), text: f.text, index }));
      let text = manifest;
      for (let round = 0; ; round++) {
        try {
          await api.writeTextFilesThen(
            pending.map((f) => ({ path: f.path, contents: f.text, ...(isManuscriptFile(f.relative) && seen.has(f.path) ? { expect: seen.get(f.path) } : {}) })),
            { path: manifestPath, contents: text, ...(seen.has(manifestPath) ? { expect: seen.get(manifestPath) } : {}) },
          );
          pending.forEach((f) => remember(f.path, f.text));
          remember(manifestPath, text);
          return;
        } catch (error) {
          if (error instanceof FilesNotWrittenError) {
            const failed = new Set(error.failed);
            pending.forEach((f, i) => failed.has(i) || remember(f.path, f.text));
            const changed = new Set(error.changed);
            for (const i of changed) tell({ handle, file: pending[i]!.relative, keptAs: await keepOutsideVersion(handle, pending[i]!.relative) });
            const others = error.failed.filter((i) => !changed.has(i));
            if (others.length > 0 || round >= 3) {
              throw new FilesNotWrittenError(error.failed.map((i) => pending[i]!.index), error.message, error.changed.map((i) => pending[i]!.index));
            }
            pending = pending.filter((_, i) => failed.has(i));
            continue;
          }
          if (!(error instanceof FileChangedOnDiskError) || round >= 3) throw error;
          pending.forEach((f) => remember(f.path, f.text));
          pending = [];
          text = await resolveManifest(handle, text, resolve);
        }
      }
    },
    /** Hears of manuscript files that other programs changed while a project was open; gives the unsubscribe. */
    onOutsideChange(listener: (change: OutsideChange) => void): () => void {
      outsideListeners.add(listener);
      return () => outsideListeners.delete(listener);
    },
    /** Takes the lock of a project folder: null when this program holds it now (or no lock can be made), else its holder. */
    lockProject: async (folder: string): Promise<platformFs.ProjectLockAnswer> =>
      api.lockProject ? api.lockProject(normalizePath(folder)) : { heldBy: null, movedFrom: null },
    unlockProject: async (folder: string) => api.unlockProject?.(normalizePath(folder)),

    writeAbsoluteText,
    writeAbsoluteBinary,
    copyDirectoryRecursive,
    async createProjectDirectory(path: string): Promise<string> {
      const normalized = normalizePath(path);
      try {
        await api.mkdir(normalized, { recursive: true });
      } catch (error) {
        if (!errorMessage(error).includes("exists")) throw error;
      }
      return normalized;
    },
    /** Names of the entries of an absolute folder; a missing folder gives []. */
    async listEntriesAbsolute(folder: string): Promise<string[]> {
      return (await readEntries(normalizePath(folder))).map((e) => e.name);
    },
    /** Every file below the folder (absolute paths), skipping names that begin with ".". */
    async listFilesRecursive(folder: string): Promise<string[]> {
      const out: string[] = [];
      const walk = async (dir: string) => {
        for (const entry of await readEntries(dir)) {
          if (entry.name.startsWith(".")) continue;
          const path = `${dir}/${entry.name}`;
          if (entry.isDirectory) await walk(path);
          else out.push(path);
        }
      };
      await walk(normalizePath(folder));
      return out;
    },
    async directoryExists(path: string): Promise<boolean> {
      try {
        return await api.exists(path);
      } catch {
        return false;
      }
    },

    beginTransaction,
    endTransaction,
    async withTransaction<T>(
      handle: string | null,
      metadata: Record<string, unknown>,
      operation: () => Promise<T>,
    ): Promise<T> {
      if (!handle) return operation();
      await beginTransaction(handle, metadata);
      const result = await operation();
      await endTransaction(handle);
      return result;
    },
    async readInterruptedTransaction(handle: string): Promise<Record<string, unknown> | null> {
      try {
        const parsed: unknown = JSON.parse(await readText(join(handle, TXN_FILE_NAME)));
        return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)
          ? (parsed as Record<string, unknown>)
          : null;
      } catch {
        return null;
      }
    },
    clearInterruptedTransaction: endTransaction,

    async cleanupStaleTempFiles(folder: string, options: CleanupOptions = {}): Promise<number> {
      let removed = await sweep(folder, false);
      for (const sub of options.scanSubdirs ?? DEFAULT_SCAN_SUBDIRS) removed += await sweep(`${folder}/${sub}`, true);
      return removed;
    },
  };
}

/**
 * A folder's JSON file that must hold an object (project.json, series.json), read and parsed;
 * each failure says in words what is wrong, naming the folder and the file as `label` ("project file").
 */
export async function readJsonObjectFile(fs: FileSystem, folder: string, file: string, label: string, kind: string): Promise<Record<string, unknown>> {
  const name = folder.slice(folder.lastIndexOf("/") + 1) || folder;
  const what = `its ${label} (${file})`;
  let text: string;
  try {
    text = await fs.readFile(folder, file);
  } catch (error) {
    console.warn(`Failed to read ${file}:`, error);
    if (isMissingError(error)) throw new Error(`“${name}” holds no ${label} (${file}).`);
    throw new Error(`“${name}” could not be opened: ${what} could not be read (${readFailureReason(error)}).`);
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.warn(`${file} is not valid JSON:`, error);
    throw new Error(`“${name}” could not be opened: ${what} is damaged (it is not valid JSON). Nothing was changed on disk.`);
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) throw new Error(`“${name}” could not be opened: ${what} does not describe a ${kind}.`);
  return parsed as Record<string, unknown>;
}

/** The layer over the shell's plug-in. */
export const fileSystem: FileSystem = createFileSystem(platformFs);
