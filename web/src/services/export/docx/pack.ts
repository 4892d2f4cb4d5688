// Packing a built DOCX document: its parts are made into XML on the page (the document is a
// tree of the docx library's objects, which cannot cross to another thread), and zipped by the
// packing worker, so the page answers while the file is compressed. Where no worker can start
// (tests), the same packing runs on the page.
import { type Document, Packer } from "docx";
import { DOCX_MIME, type DocxPackAnswer, type DocxPackRequest, handleDocxPackRequest } from "../../../workers/docxPackProtocol";

export interface DocxPackWorker {
  onmessage: ((event: MessageEvent<DocxPackAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
  postMessage(request: DocxPackRequest): void;
  terminate(): void;
}

type Compiler = { compile(file: Document, prettify?: unknown, overrides?: unknown[]): Map<string, string | Uint8Array | ArrayBuffer> };

/** The document's parts by their paths, as the docx library's packer makes them. */
export function docxParts(doc: Document): DocxPackRequest["files"] {
  const compiler = (Packer as unknown as { compiler?: Compiler }).compiler;
  if (!compiler) throw new Error("The DOCX packer cannot be reached.");
  return [...compiler.compile(doc, undefined, [])].map(([path, data]) => [path, data instanceof ArrayBuffer ? new Uint8Array(data) : data]);
}

/** A worker stand-in on the page's own thread. */
function onThisThread(): DocxPackWorker {
  const worker: DocxPackWorker = {
    onmessage: null,
    onerror: null,
    postMessage(request) {
      void handleDocxPackRequest(request, (answer) => worker.onmessage?.({ data: answer } as MessageEvent<DocxPackAnswer>));
    },
    terminate() {},
  };
  return worker;
}

const startWorker = (): DocxPackWorker =>
  typeof Worker === "function"
    ? (new Worker(new URL("../../../workers/docxPackWorker.ts", import.meta.url), { type: "module" }) as unknown as DocxPackWorker)
    : onThisThread();

let nextId = 1;

/**
 * The .docx file of `doc`, zipped by a worker of its own that ends with the packing; the
 * drop-cap boxes' real insets are written in on the way. A worker that fails to start gives
 * way to packing on the page.
 */
export async function packDocx(doc: Document, insets: ReadonlyMap<number, number>, start: () => DocxPackWorker = startWorker): Promise<Blob> {
  const request: DocxPackRequest = { id: nextId++, files: docxParts(doc), insets: [...insets] };
  const run = (worker: DocxPackWorker) =>
    new Promise<Uint8Array>((resolve, reject) => {
      worker.onmessage = ({ data }) => {
        if (data.id !== request.id) return;
        if (data.type === "result") resolve(data.bytes);
        else reject(new Error(data.message));
      };
      worker.onerror = () => reject(new WorkerFailed());
      worker.postMessage(request);
    });
  let worker = start();
  let bytes: Uint8Array;
  try {
    bytes = await run(worker);
  } catch (error) {
    if (!(error instanceof WorkerFailed)) throw error;
    console.warn("The DOCX packing worker did not start; packing on the page instead.");
    worker.terminate();
    worker = onThisThread();
    bytes = await run(worker);
  } finally {
    worker.terminate();
  }
  return new Blob([bytes as BlobPart], { type: DOCX_MIME });
}

class WorkerFailed extends Error {}
