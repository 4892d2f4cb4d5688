// The import pipeline: read → detect → parse → normalise → map, once per file, then merge.
import { type IngestFs, type IngestedFile, ingestFiles } from "./ingest";
import { mapToProjectData, normalizeStructure } from "./mapping";
import { type FileImport, type ImportResult, mergeImportResults } from "./merge";
import { detectFormat, parseStructure } from "./structure";

export * from "./formats";
export * from "./ingest";
export * from "./mapping";
export * from "./merge";
export * from "./structure";
export {
  convertOpeningCaps,
  extractChapterNumber,
  extractPartNumber,
  normalizeImportedText,
  stripChapterPrefix,
  stripInlineMarkup,
  stripPartPrefix,
} from "./normalization";

/** One file through detection, parsing, normalisation and mapping. */
export function importIngestedFile(file: IngestedFile): FileImport {
  const format = detectFormat(file);
  const structure = normalizeStructure(parseStructure(file.content, format), format);
  return { filename: file.filename, format, data: mapToProjectData(structure, format), docxWarnings: file.warnings };
}

/** Reads all files first, then runs each through the pipeline and merges the results. */
export async function importManuscriptFiles(paths: readonly string[], fs?: IngestFs): Promise<ImportResult> {
  const files = await ingestFiles(paths, fs);
  return mergeImportResults(files.map(importIngestedFile));
}
