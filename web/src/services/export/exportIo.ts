// The machine access of the export writers: the save dialog, atomic writes, project files and
// the native PDF command. Tests replace these through `setExportIo`.
import { saveDialog } from "../../platform/dialog";
import { type BookData, generatePdf } from "../../platform/commands";
import { withDialogCursor } from "../../utils/dialogCursor";
import { fileSystem } from "../project/fileSystem";
import { openProjectFolder } from "../project/openProjectFolder";

export interface ExportIo {
  saveDialog(options: { defaultPath: string; filters: { name: string; extensions: string[] }[] }): Promise<string | null>;
  writeAbsoluteBinary(path: string, data: Uint8Array): Promise<void>;
  readBinaryFile(projectPath: string, relative: string): Promise<Uint8Array>;
  fileExists(projectPath: string, relative: string): Promise<boolean>;
  projectPath(): string | null;
  /** The warnings of the finished book. */
  generatePdf(book: BookData, outputPath: string, projectPath?: string | null): Promise<string[] | void>;
}

const defaults: ExportIo = {
  saveDialog: withDialogCursor((options) => saveDialog(options)),
  writeAbsoluteBinary: (path, data) => fileSystem.writeAbsoluteBinary(path, data),
  readBinaryFile: (projectPath, relative) => fileSystem.readBinaryFile(projectPath, relative),
  fileExists: (projectPath, relative) => fileSystem.fileExists(projectPath, relative),
  projectPath: () => openProjectFolder(),
  generatePdf: (book, outputPath, projectPath) => generatePdf(book, outputPath, projectPath),
};

let current: ExportIo = { ...defaults };

export const exportIo = (): ExportIo => current;

/** Replaces some operations (tests); with no argument, restores the real ones. */
export function setExportIo(overrides?: Partial<ExportIo>): void {
  current = overrides ? { ...current, ...overrides } : { ...defaults };
}

/** The title in lower case, every run of other characters than a–z and 0–9 as one "-", trimmed of "-". */
export function lowerSlug(title: string): string {
  return title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
}

/** As `lowerSlug`, keeping upper and lower case as typed. */
export function caseSlug(title: string): string {
  return title.replace(/[^A-Za-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
}

/** The blob's bytes. */
export async function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}
