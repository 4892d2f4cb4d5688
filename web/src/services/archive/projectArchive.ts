// Project folders packed into ZIP archives and back: export, restore, the in-memory form
// used by cloud sync, and timestamped automatic backups with a bounded count per project.
import JSZip from "jszip";

import * as platformDialog from "../../platform/dialog";
import * as platformFs from "../../platform/fs";
import { errorMessage } from "../../platform/errors";
import { withDialogCursor } from "../../utils/dialogCursor";
import { typingGap } from "../../utils/typingGap";
import { type FileSystem, type FsApi, fileSystem, normalizePath, stripBom } from "../project/fileSystem";
import { LOCK_FILE_NAME, PROJECT_FILE_NAME } from "../project/format";
import { MB, type ZipLimits, openBoundedZip } from "./zipLimits";

/** Every file entry carries this time, so archives of identical folders have identical entries. */
export const ARCHIVE_ENTRY_DATE = new Date(Date.UTC(2000, 0, 1, 0, 0, 0));
export const DEFAULT_MAX_BACKUPS = 10;
const ZIP_FILTER = [{ name: "ZIP Archive", extensions: ["zip"] }];
/** What one archive may unpack to: a file of it, and all of it. */
export const ARCHIVE_LIMITS: ZipLimits = { entry: 256 * MB, total: 2048 * MB };
const ARCHIVE_DAMAGED = "This archive is damaged or not a ZIP file";

/** Lower case; every run of characters other than a–z and 0–9 becomes one "-"; one "-" off each end. */
export function archiveSlug(title: string): string {
  return title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}

/** UTC time as 2024-03-05_14-22-10. */
export function backupTimestamp(date: Date): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return (
    `${date.getUTCFullYear()}-${p(date.getUTCMonth() + 1)}-${p(date.getUTCDate())}_` +
    `${p(date.getUTCHours())}-${p(date.getUTCMinutes())}-${p(date.getUTCSeconds())}`
  );
}

/** A short stable tag of a project's identity (FNV-1a, base 36), keeping its backups apart from others'. */
export function projectTag(identity: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < identity.length; i++) {
    hash ^= identity.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(36).padStart(7, "0");
}

export const backupFileName = (title: string, tag: string, date: Date): string =>
  `${archiveSlug(title || "untitled")}_backup_${backupTimestamp(date)}_${tag}.zip`;

/** An entry name that could leave the destination folder. */
function isUnsafeEntry(name: string): boolean {
  if (name === "" || name.startsWith("/") || /^[A-Za-z]:/.test(name)) return true;
  return name.split("/").includes("..");
}

export interface CreateAutoBackupOptions {
  projectPath: string;
  projectTitle: string;
  backupDir: string;
  maxBackups?: number;
}

export type BackupResult = { ok: true; path: string } | { ok: false; error: string };

export interface ArchiveDialogs {
  open: typeof platformDialog.openDialog;
  save: typeof platformDialog.saveDialog;
}

export interface ArchiveDeps {
  api: FsApi;
  fs: FileSystem;
  dialogs?: ArchiveDialogs;
  now?: () => Date;
  limits?: ZipLimits;
}

export function createProjectArchive({ api, fs, dialogs, now = () => new Date(), limits = ARCHIVE_LIMITS }: ArchiveDeps) {
  const open = dialogs?.open ?? withDialogCursor(platformDialog.openDialog);
  const save = dialogs?.save ?? withDialogCursor(platformDialog.saveDialog);

  async function pack(zip: JSZip, dir: string, prefix: string): Promise<void> {
    const entries = [...(await api.readDir(dir))].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const entry of entries) {
      // The lock says the project is open here; an archive of it is not.
      if (entry.name.startsWith(".") || (prefix === "" && entry.name === LOCK_FILE_NAME)) continue;
      const path = `${dir}/${entry.name}`;
      const name = `${prefix}${entry.name}`;
      if (entry.isDirectory) {
        zip.file(`${name}/`, null, { dir: true, date: ARCHIVE_ENTRY_DATE });
        await pack(zip, path, `${name}/`);
      } else {
        // A long file's answer holds the program's thread that hands the page its keys: asked in a gap of the typing.
        await typingGap();
        zip.file(name, await api.readFile(path), { binary: true, date: ARCHIVE_ENTRY_DATE });
      }
    }
  }

  async function createArchiveBytes(projectPath: string): Promise<Uint8Array> {
    const zip = new JSZip();
    await pack(zip, normalizePath(projectPath), "");
    return zip.generateAsync({ type: "uint8array", compression: "DEFLATE", compressionOptions: { level: 6 } });
  }

  /** The archive opened with every entry's size checked, before anything is written. */
  const openArchive = (bytes: Uint8Array, name: string) => openBoundedZip(bytes, limits, { name, damaged: ARCHIVE_DAMAGED, entryWord: "file" });

  // A folder that is there already (a cloud copy put back over its project) is kept as it is.
  const ensureDir = async (path: string) => {
    if (!(await api.exists(path))) await api.mkdir(path, { recursive: true });
  };

  async function unpack(archive: Awaited<ReturnType<typeof openArchive>>, destination: string): Promise<void> {
    await ensureDir(destination);
    const entries: JSZip.JSZipObject[] = [];
    archive.zip.forEach((_path, entry) => entries.push(entry));
    for (const entry of entries) {
      // The reader resolves ".." in names; the name as stored decides.
      const name = (entry.unsafeOriginalName ?? entry.name).replace(/\\/g, "/");
      if (isUnsafeEntry(name)) continue;
      const relative = name.replace(/\/+$/, "");
      if (relative === "") continue;
      const target = `${destination}/${relative}`;
      if (entry.dir) await ensureDir(target);
      else await fs.writeAbsoluteBinary(target, await archive.read(entry));
    }
  }

  /**
   * Unpacks the archive into `destinationPath`, which must not exist yet; with `overExisting`
   * (a cloud copy put back into its own project folder) the archive's files replace those of
   * the same name and the folder's other files stay.
   */
  async function restoreArchiveBytes(bytes: Uint8Array, destinationPath: string, options: { overExisting?: boolean } = {}): Promise<string> {
    const destination = normalizePath(destinationPath);
    if (!options.overExisting && (await api.exists(destination))) throw new Error(`The restore destination already exists: ${destination}`);
    await unpack(await openArchive(bytes, destination.slice(destination.lastIndexOf("/") + 1)), destination);
    return destination;
  }

  /** The path of the archive written, or null when the dialog was cancelled. */
  async function downloadProjectArchive({ projectPath, projectTitle }: { projectPath: string; projectTitle: string }): Promise<string | null> {
    const defaultPath = `${archiveSlug(projectTitle || "untitled") || "untitled"}.zip`;
    const target = await save({ defaultPath, filters: ZIP_FILTER });
    if (!target) return null;
    const path = normalizePath(target);
    await fs.writeAbsoluteBinary(path, await createArchiveBytes(projectPath));
    return path;
  }

  async function restoreProjectArchive(): Promise<string | null> {
    const chosen = await open({ title: "Select Project Archive", filters: ZIP_FILTER });
    if (typeof chosen !== "string" || !chosen) return null;
    const archivePath = normalizePath(chosen);
    const fileName = archivePath.slice(archivePath.lastIndexOf("/") + 1);
    const zip = await openArchive(await api.readFile(archivePath), fileName);
    const projectName = fileName.replace(/\.zip$/i, "") || "restored-project";
    const folder = await open({ title: "Select Restore Location", directory: true });
    if (typeof folder !== "string" || !folder) return null;
    const destination = `${normalizePath(folder)}/${projectName}`;
    if (await api.exists(destination)) {
      throw new Error(`A folder named "${projectName}" already exists at this location.`);
    }
    await unpack(zip, destination);
    return destination;
  }

  async function identityOf(projectPath: string): Promise<string> {
    try {
      const parsed = JSON.parse(stripBom(await api.readTextFile(`${projectPath}/${PROJECT_FILE_NAME}`))) as { id?: unknown };
      if (typeof parsed.id === "string" && parsed.id !== "") return parsed.id;
    } catch {
      // A project without a readable manifest is known by its folder.
    }
    return projectPath;
  }

  async function pruneBackups(backupDir: string, title: string, tag: string, keep: number): Promise<void> {
    try {
      const prefix = `${archiveSlug(title || "untitled")}_backup_`;
      const suffix = `_${tag}.zip`;
      const names = (await api.readDir(backupDir))
        .filter((e) => !e.isDirectory && e.name.startsWith(prefix) && e.name.endsWith(suffix))
        .map((e) => e.name)
        .sort();
      for (const name of names.slice(0, Math.max(0, names.length - keep))) {
        try {
          await api.remove(`${backupDir}/${name}`);
        } catch {
          // Tried again after the next backup.
        }
      }
    } catch {
      // Retention never fails a backup.
    }
  }

  async function createAutoBackup(options: CreateAutoBackupOptions): Promise<BackupResult> {
    const { projectTitle, maxBackups = DEFAULT_MAX_BACKUPS } = options;
    const projectPath = normalizePath(options.projectPath);
    const backupDir = normalizePath(options.backupDir);
    try {
      try {
        await api.mkdir(backupDir, { recursive: true });
      } catch {
        // The write below reports a real failure.
      }
      const tag = projectTag(await identityOf(projectPath));
      const path = `${backupDir}/${backupFileName(projectTitle, tag, now())}`;
      await fs.writeAbsoluteBinary(path, await createArchiveBytes(projectPath));
      await pruneBackups(backupDir, projectTitle, tag, maxBackups);
      return { ok: true, path };
    } catch (error) {
      console.error("Auto-backup failed:", error);
      return { ok: false, error: errorMessage(error) };
    }
  }

  return { createArchiveBytes, restoreArchiveBytes, downloadProjectArchive, restoreProjectArchive, createAutoBackup };
}

export type ProjectArchive = ReturnType<typeof createProjectArchive>;

const shared: ProjectArchive = createProjectArchive({ api: platformFs, fs: fileSystem });

export const createArchiveBytes = shared.createArchiveBytes;
export const restoreArchiveBytes = shared.restoreArchiveBytes;
export const downloadProjectArchive = shared.downloadProjectArchive;
export const restoreProjectArchive = shared.restoreProjectArchive;
export const createAutoBackup = shared.createAutoBackup;
