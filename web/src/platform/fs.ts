import { base64ToBytes, bytesToBase64 } from "./base64";
import { invokePlugin } from "./bridge";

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

export const readFile = async (path: string): Promise<Uint8Array> =>
  base64ToBytes(await fs<string>("read_file", { path }));

export const readTextFile = (path: string) => fs<string>("read_text_file", { path });

export const writeFile = (path: string, data: Uint8Array, options: AppendOption = {}) =>
  fs<void>("write_file", { path, data: bytesToBase64(data), append: options.append });

export const writeTextFile = (path: string, contents: string, options: AppendOption = {}) =>
  fs<void>("write_text_file", { path, contents, append: options.append });

/** Replaces the file in one native step (temporary sibling, sync, rename); missing folders are made. */
export const writeFileAtomic = (path: string, data: Uint8Array) =>
  fs<void>("write_file_atomic", { path, data: bytesToBase64(data) });

/** As writeFileAtomic, for text. */
export const writeTextFileAtomic = (path: string, contents: string) =>
  fs<void>("write_text_file_atomic", { path, contents });

/** A file of `writeTextFilesThen`. */
export interface TextFileToWrite {
  path: string;
  contents: string;
}

/** Files of `writeTextFilesThen` that could not be written (by their place in the list); the last file was left as it was. */
export class FilesNotWrittenError extends Error {
  constructor(
    readonly failed: readonly number[],
    message: string,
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
  const answer = await fs<{ failed?: { index: number; error: string }[] } | null>("write_text_file_atomic", { ...last, before });
  const failed = answer?.failed ?? [];
  if (failed.length > 0) throw new FilesNotWrittenError(failed.map((f) => f.index), failed[0]!.error);
}

export const rename = (oldPath: string, newPath: string) => fs<void>("rename", { oldPath, newPath });

export const remove = (path: string, options: RecursiveOption = {}) =>
  fs<void>("remove", { path, recursive: options.recursive });
