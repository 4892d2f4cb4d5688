// The message protocol between the import service and its worker, and the work the worker does:
// format detection, structural parsing, text normalisation and the records with their HTML (not
// yet sanitised, which needs the page's DOM) of one file's text. For a long manuscript this takes
// seconds to minutes, so it runs off the page's thread.
import type { ImportFormat } from "../services/import/formats";
import { type ImportedProjectData, importTextToRawHtml, mapToProjectData, normalizeStructure } from "../services/import/mapping";
import { detectFormat, parseStructure } from "../services/import/structure";

export interface ImportRequest {
  id: number;
  filename: string;
  extension: string;
  content: string;
}

export type ImportAnswer =
  | { id: number; type: "progress"; stage: "parsing" | "normalising" | "converting" }
  | { id: number; type: "result"; format: ImportFormat; data: ImportedProjectData }
  | { id: number; type: "error"; message: string };

/** Parses, normalises and maps one file, telling each stage as it starts. */
export function handleImportRequest(request: ImportRequest, post: (answer: ImportAnswer) => void): void {
  const { id } = request;
  try {
    post({ id, type: "progress", stage: "parsing" });
    const format = detectFormat(request);
    const parsed = parseStructure(request.content, format);
    post({ id, type: "progress", stage: "normalising" });
    const structure = normalizeStructure(parsed, format);
    post({ id, type: "progress", stage: "converting" });
    post({ id, type: "result", format, data: mapToProjectData(structure, format, importTextToRawHtml) });
  } catch (error) {
    console.error(`Failed to parse ${request.filename}:`, error);
    post({ id, type: "error", message: `${request.filename} could not be read as a manuscript.` });
  }
}
