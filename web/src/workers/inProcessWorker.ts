// A worker stand-in that runs the embedding protocol on the page's own thread, over a given
// embedder; used where no worker thread can be started (tests).
import type { WorkerLike } from "../services/ai/rag/embeddingService";
import { createRequestHandler, EMBEDDING_DIMENSIONS, type Embedder, normalize } from "./embeddingProtocol";

export function inProcessWorker(embedder: Embedder): WorkerLike & { terminated: boolean } {
  const worker: WorkerLike & { terminated: boolean } = {
    onmessage: null,
    onerror: null,
    terminated: false,
    postMessage(request) {
      queueMicrotask(() => {
        if (!worker.terminated) void handle(request);
      });
    },
    terminate() {
      worker.terminated = true;
    },
  };
  const handle = createRequestHandler(embedder, (message) => {
    if (!worker.terminated) worker.onmessage?.({ data: message } as MessageEvent);
  });
  return worker;
}

/** A deterministic embedder: word hashes folded into a unit vector, so texts sharing words score high. */
export function hashingEmbedder(): Embedder & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    async load(onProgress) {
      onProgress(100);
    },
    async embed(text) {
      calls.push(text);
      const v = new Float32Array(EMBEDDING_DIMENSIONS);
      for (const word of text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []) {
        let h = 0;
        for (let i = 0; i < word.length; i++) h = (Math.imul(h, 31) + word.charCodeAt(i)) | 0;
        const slot = Math.abs(h) % EMBEDDING_DIMENSIONS;
        v[slot] = (v[slot] ?? 0) + 1;
      }
      return normalize(v);
    },
  };
}
