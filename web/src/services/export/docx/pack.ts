// The DOCX export's worker: the book's plain data goes to a worker of its own, which builds the
// document, makes its parts into XML and zips them, so the page answers all along. A document
// built on the page already (a tree of the docx library's objects, which cannot cross to another
// thread) is made into parts on the page and only zipped by the worker. Where no worker can
// start (tests), the same work runs on the page.
import type { Document } from "docx";
import {
  DOCX_MIME,
  type DocxPackAnswer,
  type DocxPackRequest,
  type DocxBuildRequest,
  type DocxRequest,
  docxParts,
  handleDocxPackRequest,
} from "../../../workers/docxPackProtocol";
import type { DocxBook } from "./document";

export interface DocxWorker<Request extends DocxRequest = DocxRequest> {
  onmessage: ((event: MessageEvent<DocxPackAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
  postMessage(request: Request): void;
  terminate(): void;
}

/** A worker that is only asked to zip parts. */
export type DocxPackWorker = DocxWorker<DocxPackRequest>;

/** A worker stand-in on the page's own thread. */
export function onThisThread(): DocxWorker {
  const worker: DocxWorker & { onThisThread: true } = {
    onThisThread: true,
    onmessage: null,
    onerror: null,
    postMessage(request) {
      void handleDocxPackRequest(request, (answer) => worker.onmessage?.({ data: answer } as MessageEvent<DocxPackAnswer>));
    },
    terminate() {},
  };
  return worker;
}

const newWorker = (): DocxWorker =>
  typeof Worker === "function"
    ? (new Worker(new URL("../../../workers/docxPackWorker.ts", import.meta.url), { type: "module" }) as unknown as DocxWorker)
    : onThisThread();

// The worker of the last export, kept for the next one for a while: its script is loaded and
// compiled already, and runs faster the more often it has run.
const KEEP_WORKER_MS = 120_000;
let kept: { worker: DocxWorker; timer: ReturnType<typeof setTimeout> } | null = null;

const startWorker = (): DocxWorker => {
  if (!kept) return newWorker();
  clearTimeout(kept.timer);
  const { worker } = kept;
  kept = null;
  return worker;
};

/** Keeps a worker that answered for the next export, or ends it when it is not ours to keep. */
function release(worker: DocxWorker, start: () => DocxWorker, answered: boolean): void {
  if (start !== startWorker || !answered) {
    worker.terminate();
    return;
  }
  worker.onmessage = null;
  // One that fails while it waits is not handed out.
  worker.onerror = () => {
    if (kept?.worker !== worker) return;
    clearTimeout(kept.timer);
    kept = null;
    worker.terminate();
  };
  if (kept) {
    clearTimeout(kept.timer);
    kept.worker.terminate();
  }
  const timer = setTimeout(() => {
    if (kept?.worker !== worker) return;
    kept = null;
    worker.terminate();
  }, KEEP_WORKER_MS);
  kept = { worker, timer };
}

let nextId = 1;

/**
 * The .docx file a worker of its own makes for the request; the worker starts at once, so that
 * its script loads while the request is made. One that fails to start gives way to the page.
 */
async function inWorker<R extends DocxRequest>(request: R | Promise<R>, start: () => DocxWorker<R>, failure: (message: string) => string): Promise<Blob> {
  let worker = start();
  let answered = false;
  // A worker whose script does not load says so before it is asked anything.
  let failed = false;
  worker.onerror = () => (failed = true);
  const run = (asked: R) =>
    new Promise<Uint8Array>((resolve, reject) => {
      worker.onmessage = ({ data }) => {
        if (data.id !== asked.id) return;
        if (data.type === "result") {
          answered = true;
          resolve(data.bytes);
        }
        else reject(new Error(failure(data.message)));
      };
      worker.onerror = () => reject(new WorkerFailed());
      if (failed) reject(new WorkerFailed());
      else worker.postMessage(asked);
    });
  try {
    const asked = await request;
    let bytes: Uint8Array;
    try {
      bytes = await run(asked);
    } catch (error) {
      if (!(error instanceof WorkerFailed)) throw error;
      console.warn("The DOCX worker did not start; making the document on the page instead.");
      worker.terminate();
      worker = onThisThread();
      failed = false;
      answered = false;
      bytes = await run(asked);
    }
    return new Blob([bytes as BlobPart], { type: DOCX_MIME });
  } finally {
    release(worker as DocxWorker, start as () => DocxWorker, answered && !(worker as DocxWorker & { onThisThread?: true }).onThisThread);
  }
}

/** The .docx file of `doc`, zipped by the worker. */
export function packDocx(doc: Document, start: () => DocxPackWorker = startWorker): Promise<Blob> {
  return inWorker({ id: nextId++, files: docxParts(doc) }, start, (message) => message);
}

/** The .docx file of the book (or of the book once it is made), built and zipped by the worker. */
export function buildDocx(book: DocxBook | Promise<DocxBook>, start: () => DocxWorker<DocxBuildRequest> = startWorker): Promise<Blob> {
  const id = nextId++;
  return inWorker(Promise.resolve(book).then((made) => ({ id, book: made })), start, (message) => `The Word document could not be made: ${message}`);
}

class WorkerFailed extends Error {}
