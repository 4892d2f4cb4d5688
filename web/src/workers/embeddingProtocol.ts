// The message protocol between the embedding service and its worker, and the worker's request
// handling over any embedder (the real model in the worker, a deterministic one in tests).
import { errorMessage } from "../platform/errors";

export const EMBEDDING_MODEL = "Xenova/all-MiniLM-L6-v2";
export const EMBEDDING_DIMENSIONS = 384;
export const EMBED_BATCH_SIZE = 8;

export type WorkerRequest =
  | { id: number; type: "init" }
  | { id: number; type: "embed"; text: string }
  | { id: number; type: "embedBatch"; texts: string[] };

export type WorkerAnswer =
  | { id: number; type: "init-done" }
  | { type: "loadProgress"; progress: number }
  | { id: number; type: "result"; vector: Float32Array }
  | { id: number; type: "batchProgress"; done: number; total: number }
  | { id: number; type: "result"; vectors: Float32Array[] }
  | { id: number; type: "error"; message: string };

export interface Embedder {
  /** Loads the model once; `onProgress` gets the load percentage. */
  load(onProgress: (progress: number) => void): Promise<void>;
  /** Mean-pooled, unit-length embedding of one text. */
  embed(text: string): Promise<Float32Array>;
}

type Post = (message: WorkerAnswer, transfer: Transferable[]) => void;

/** Answers the service's requests one at a time, in the order they arrive. */
export function createRequestHandler(embedder: Embedder, post: Post): (request: WorkerRequest) => Promise<void> {
  let loading: Promise<void> | null = null;
  const ready = () => {
    loading ??= embedder.load((progress) => post({ type: "loadProgress", progress }, [])).catch((error) => {
      loading = null;
      throw error;
    });
    return loading;
  };
  let queue: Promise<void> = Promise.resolve();

  async function handle(request: WorkerRequest): Promise<void> {
    const { id } = request;
    try {
      await ready();
      if (request.type === "init") {
        post({ id, type: "init-done" }, []);
      } else if (request.type === "embed") {
        const vector = await embedder.embed(request.text);
        post({ id, type: "result", vector }, [vector.buffer]);
      } else if (request.type === "embedBatch") {
        const texts = request.texts;
        const vectors: Float32Array[] = [];
        for (let start = 0; start < texts.length; start += EMBED_BATCH_SIZE) {
          for (const text of texts.slice(start, start + EMBED_BATCH_SIZE)) vectors.push(await embedder.embed(text));
          post({ id, type: "batchProgress", done: Math.min(start + EMBED_BATCH_SIZE, texts.length), total: texts.length }, []);
        }
        post({ id, type: "result", vectors }, vectors.map((v) => v.buffer));
      } else {
        throw new Error(`Unknown request ${(request as { type?: unknown }).type}`);
      }
    } catch (error) {
      const message = errorMessage(error, "Worker error");
      post({ id, type: "error", message }, []);
    }
  }

  return (request) => {
    queue = queue.then(() => handle(request));
    return queue;
  };
}

/** Scales a vector to unit length in place (a zero vector stays zero). */
export function normalize(vector: Float32Array): Float32Array {
  let sum = 0;
  for (const x of vector) sum += x * x;
  const norm = Math.sqrt(sum);
  if (norm > 0) for (let i = 0; i < vector.length; i++) vector[i] = (vector[i] ?? 0) / norm;
  return vector;
}

type Fetch = (input: string | URL, init?: RequestInit) => Promise<Response>;

/**
 * The application answers any unknown path with its page, so a model file that is not installed
 * comes back as HTML with status 200. Reports that as 404 for files under `folder`, so the model
 * loader fails cleanly instead of parsing (and caching) the page as the model.
 */
export function missingFilesAsNotFound(folder: string, fetchFile: Fetch = (input, init) => fetch(input, init)): Fetch {
  return async (input, init) => {
    const response = await fetchFile(input, init);
    const url = typeof input === "string" ? input : input.href;
    const page = (response.headers.get("content-type") ?? "").startsWith("text/html");
    return url.startsWith(folder) && response.ok && page ? new Response(null, { status: 404, statusText: "Not Found" }) : response;
  };
}
