// The import pipeline: read → detect → parse → normalise → map, once per file, then merge.
// Everything after reading runs in a module worker except sanitising the HTML, which needs the
// page's DOM and runs here in short slices, so a long manuscript never holds the window.
import { type ImportAnswer, type ImportRequest, handleImportRequest } from "../../workers/importProtocol";
import type { ImportFormat } from "./formats";
import { type IngestFs, type IngestedFile, ingestFiles } from "./ingest";
import { type ImportedProjectData, finishImportedData, mapToProjectData, normalizeStructure } from "./mapping";
import { type FileImport, type ImportResult, mergeImportResults } from "./merge";
import { detectFormat, parseStructure } from "./structure";
import { nextTask } from "../../utils/nextTask";
import { ImportPictures } from "./pictures";

export * from "./formats";
export * from "./ingest";
export * from "./mapping";
export * from "./merge";
export * from "./pictures";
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
  return { filename: file.filename, format, data: mapToProjectData(structure, format), docxWarnings: file.warnings, title: file.title ?? null };
}

/** Detection, parsing, normalisation and mapping of one file's text, wherever they run; the HTML is not yet sanitised. */
export interface StructureParsing {
  parse(file: IngestedFile): Promise<{ format: ImportFormat; data: ImportedProjectData }>;
  end(): void;
}

/** The messages a worker thread offers; an in-thread stand-in offers the same. */
export interface ImportWorkerLike {
  onmessage: ((event: MessageEvent<ImportAnswer>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(request: ImportRequest): void;
  terminate(): void;
}

/** A stand-in that answers on this thread (tests, and where no worker starts). */
export function inThreadImportWorker(): ImportWorkerLike {
  const worker: ImportWorkerLike = {
    onmessage: null,
    onerror: null,
    postMessage(request) {
      setTimeout(() => handleImportRequest(request, (answer) => worker.onmessage?.({ data: answer } as MessageEvent<ImportAnswer>)), 0);
    },
    terminate() {},
  };
  return worker;
}

const startWorker = (): ImportWorkerLike =>
  typeof Worker === "function"
    ? (new Worker(new URL("../../workers/importWorker.ts", import.meta.url), { type: "module" }) as unknown as ImportWorkerLike)
    : inThreadImportWorker();

/** Parsing over a worker, started once per import; a worker that cannot start gives way to this thread. */
export function workerParsing(start: () => ImportWorkerLike = startWorker): StructureParsing {
  let worker: ImportWorkerLike | null = null;
  let nextId = 1;
  const waiting = new Map<number, { resolve(v: { format: ImportFormat; data: ImportedProjectData }): void; reject(e: Error): void; request: ImportRequest }>();
  const fallBack = () => {
    console.warn("The import worker did not start; parsing on the page instead.");
    worker?.terminate();
    worker = inThreadImportWorker();
    listen(worker);
    for (const { request } of waiting.values()) worker.postMessage(request);
  };
  const listen = (w: ImportWorkerLike) => {
    w.onmessage = ({ data }) => {
      const entry = waiting.get(data.id);
      if (!entry || data.type === "progress") return;
      waiting.delete(data.id);
      if (data.type === "result") entry.resolve({ format: data.format, data: data.data });
      else entry.reject(new Error(data.message));
    };
    w.onerror = (event) => {
      event.preventDefault?.();
      fallBack();
    };
  };
  return {
    parse(file) {
      if (!worker) {
        try {
          worker = start();
        } catch {
          worker = inThreadImportWorker();
        }
        listen(worker);
      }
      const request: ImportRequest = { id: nextId++, filename: file.filename, extension: file.extension, content: file.content };
      return new Promise((resolve, reject) => {
        waiting.set(request.id, { resolve, reject, request });
        worker!.postMessage(request);
      });
    },
    end() {
      worker?.terminate();
      worker = null;
      for (const { reject } of waiting.values()) reject(new Error("The import was stopped."));
      waiting.clear();
    },
  };
}

/** Reads all files first, then runs each through the pipeline and merges the results. */
export async function importManuscriptFiles(
  paths: readonly string[],
  fs?: IngestFs,
  parsing: () => StructureParsing = () => workerParsing(),
): Promise<ImportResult> {
  const pictures = new ImportPictures();
  const files = await ingestFiles(paths, fs, undefined, pictures);
  const parser = parsing();
  try {
    const imports: FileImport[] = [];
    for (const file of files) {
      const parsed = await parser.parse(file);
      const format = parsed.format;
      const data = await finishImportedData(parsed.data, nextTask);
      imports.push({ filename: file.filename, format, data, docxWarnings: file.warnings, title: file.title ?? null });
    }
    const result = mergeImportResults(imports);
    return pictures.pictures.length > 0 ? { ...result, pictures: pictures.pictures } : result;
  } finally {
    parser.end();
  }
}
