// The embedding model in its own thread: sentence embeddings of the manuscript's passages,
// computed on this machine. The model comes from the application's local model folder or the
// web view's cache; nothing is fetched from a model hub.
import { createRequestHandler, EMBEDDING_MODEL, type Embedder, missingFilesAsNotFound, normalize, type WorkerRequest } from "./embeddingProtocol";

type Extractor = (text: string, options: { pooling: "mean"; normalize: boolean }) => Promise<{ data: ArrayLike<number> }>;

function modelEmbedder(): Embedder {
  let extractor: Extractor | null = null;
  return {
    async load(onProgress) {
      if (extractor) return;
      onProgress(10);
      const { env, pipeline } = await import("@huggingface/transformers");
      env.allowRemoteModels = false;
      env.allowLocalModels = true;
      env.localModelPath = new URL("/models/", self.location.href).href;
      env.fetch = missingFilesAsNotFound(env.localModelPath);
      env.useBrowserCache = true;
      // The inference runtime's files come from the application too, never from a CDN.
      const wasm = env.backends.onnx.wasm;
      if (wasm) wasm.wasmPaths = new URL("/ort/", self.location.href).href;
      const made = await pipeline("feature-extraction", EMBEDDING_MODEL, {
        progress_callback: (info: { status?: string; progress?: number }) => {
          if (info.status === "progress" && typeof info.progress === "number") onProgress(Math.min(90, Math.round(info.progress)));
        },
      });
      extractor = made as unknown as Extractor;
      onProgress(100);
    },
    async embed(text) {
      if (!extractor) throw new Error("Model not loaded");
      const output = await extractor(text, { pooling: "mean", normalize: true });
      return normalize(Float32Array.from(output.data));
    },
  };
}

const scope = self as unknown as { onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null; postMessage(m: unknown, t: Transferable[]): void };
const handle = createRequestHandler(modelEmbedder(), (message, transfer) => scope.postMessage(message, transfer));
scope.onmessage = (event) => void handle(event.data);
