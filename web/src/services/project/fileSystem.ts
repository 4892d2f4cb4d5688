// Project-relative disk access over the shell's file-system plug-in: atomic writes,
// the multi-file transaction marker and the sweep of left-over temporaries.
import * as platformFs from "../../platform/fs";
import { errorMessage } from "../../platform/errors";

import { PROJECT_FILE_NAME, TXN_FILE_NAME, isStaleTempFile, isoNow, serializeProjectJson } from "./format";

/** The plug-in operations this layer needs; tests pass an in-memory implementation. */
export interface FsApi {
  exists(path: string): Promise<boolean>;
  mkdir(path: string, options?: { recursive?: boolean }): Promise<void>;
  readDir(path: string): Promise<platformFs.DirEntry[]>;
  readFile(path: string): Promise<Uint8Array>;
  readTextFile(path: string): Promise<string>;
  /** Replaces the file in one call (temporary sibling, sync, rename), making missing folders. */
  writeFileAtomic(path: string, data: Uint8Array): Promise<void>;
  writeTextFileAtomic(path: string, contents: string): Promise<void>;
  /** Replaces the files of `before` one after another and then `last`, in one call; `last` only when all were written (else `FilesNotWrittenError`). */
  writeTextFilesThen(before: readonly platformFs.TextFileToWrite[], last: platformFs.TextFileToWrite): Promise<void>;
  rename(oldPath: string, newPath: string): Promise<void>;
  remove(path: string, options?: { recursive?: boolean }): Promise<void>;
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

  async function deleteFile(handle: string, relative: string): Promise<void> {
    await api.remove(join(handle, relative));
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
    readFile: async (handle: string, relative: string) => readText(join(handle, relative)),
    writeFile: async (handle: string, relative: string, text: string) => writeAbsoluteText(join(handle, relative), text),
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
    deleteDirectory: async (handle: string, relative: string) => api.remove(join(handle, relative), { recursive: true }),
    renameEntry: async (handle: string, from: string, to: string) => api.rename(join(handle, from), join(handle, to)),
    async readProjectJson(handle: string): Promise<unknown> {
      return JSON.parse(await readText(join(handle, PROJECT_FILE_NAME))) as unknown;
    },
    writeProjectJson: (handle: string, project: unknown) =>
      writeAbsoluteText(join(handle, PROJECT_FILE_NAME), serializeProjectJson(project)),
    /**
     * Writes the project's files (relative paths) and then project.json (its text), each
     * atomically, in one native call; project.json only once every file is written. A failure
     * is a `FilesNotWrittenError` naming the files that were not written.
     */
    writeFilesThenProjectJson: (handle: string, files: readonly { path: string; text: string }[], manifest: string) =>
      api.writeTextFilesThen(
        files.map((f) => ({ path: join(handle, f.path), contents: f.text })),
        { path: join(handle, PROJECT_FILE_NAME), contents: manifest },
      ),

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
