// The message protocol between the embedding service and its worker, and the worker's request
// handling over any embedder (the real model in the worker, a deterministic one in tests).
import { errorMessage } from "../platform/errors";

export const EMBEDDING_MODEL = "Xenova/all-MiniLM-L6-v2";
export const EMBEDDING_DIMENSIONS = 384;
export const EMBED_BATCH_SIZE = 8;
/** The public model hub, unless the program's settings name another. */
export const DEFAULT_MODEL_HUB = "https://huggingface.co";

/** Said while the model cannot be downloaded; the chat then answers from its summaries. */
export const MODEL_UNAVAILABLE_MESSAGE = "Answers use chapter summaries until the search model is downloaded";

/** The model's files could not be had from the hub (no network, or the hub refused them). */
export class ModelUnavailableError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ModelUnavailableError";
  }
}

/** Where the worker fetches the model from; posted once, before the first request. */
export interface WorkerSetup {
  type: "setup";
  modelHub: string;
}

export type WorkerRequest =
  | { id: number; type: "init" }
  | { id: number; type: "embed"; text: string }
  | { id: number; type: "embedBatch"; texts: string[] };

export type WorkerMessage = WorkerSetup | WorkerRequest;

export type WorkerAnswer =
  | { id: number; type: "init-done" }
  | { type: "loadProgress"; progress: number }
  | { id: number; type: "result"; vector: Float32Array }
  | { id: number; type: "batchProgress"; done: number; total: number }
  | { id: number; type: "result"; vectors: Float32Array[] }
  | { id: number; type: "error"; message: string; unavailable?: true };

export interface Embedder {
  /** Takes the worker's settings before any request. */
  configure?(setup: WorkerSetup): void;
  /** Loads the model once; `onProgress` gets the load percentage. */
  load(onProgress: (progress: number) => void): Promise<void>;
  /** Mean-pooled, unit-length embedding of one text. */
  embed(text: string): Promise<Float32Array>;
}

type Post = (message: WorkerAnswer, transfer: Transferable[]) => void;

/** Answers the service's requests one at a time, in the order they arrive. */
export function createRequestHandler(embedder: Embedder, post: Post): (message: WorkerMessage) => Promise<void> {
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
      post(error instanceof ModelUnavailableError ? { id, type: "error", message, unavailable: true } : { id, type: "error", message }, []);
    }
  }

  return (message) => {
    if (message.type === "setup") {
      embedder.configure?.(message);
      return queue;
    }
    queue = queue.then(() => handle(message));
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
