// The sentence-embedding model as the worker runs it: files fetched from the model hub whose
// address the worker is given, kept in the program's data folder, so a later start loads them
// without the network. A failed download is told apart from other failures.
import { DEFAULT_MODEL_HUB, EMBEDDING_MODEL, type Embedder, ModelUnavailableError, normalize } from "./embeddingProtocol";
import { indexedDbModelCache, type ModelFileCache } from "./modelCache";

type Fetch = (input: string | URL, init?: RequestInit) => Promise<Response>;
type Extractor = (text: string, options: { pooling: "mean"; normalize: boolean }) => Promise<{ data: ArrayLike<number> }>;

/** The parts of the inference library the embedder uses. */
export interface ModelLibrary {
  env: {
    allowRemoteModels: boolean;
    allowLocalModels: boolean;
    remoteHost: string;
    remotePathTemplate: string;
    useBrowserCache: boolean;
    useCustomCache: boolean;
    customCache: ModelFileCache | null;
    fetch: Fetch;
    backends: { onnx: { wasm?: { wasmPaths?: unknown } } };
  };
  pipeline(task: "feature-extraction", model: string, options: { progress_callback(info: { status?: string; progress?: number }): void }): Promise<unknown>;
}

export interface ModelOptions {
  library?: () => Promise<ModelLibrary>;
  fetchFile?: Fetch;
  cache?: ModelFileCache;
  /** Where the inference runtime's own files are served (the application's assets). */
  runtimePath?: string;
}

/** The hub's base address with exactly one trailing slash. */
export function hubBase(address: string): string {
  return `${(address.trim() || DEFAULT_MODEL_HUB).replace(/\/+$/, "")}/`;
}

export function modelEmbedder(options: ModelOptions = {}): Embedder {
  const library = options.library ?? (() => import("@huggingface/transformers") as unknown as Promise<ModelLibrary>);
  const fetchFile: Fetch = options.fetchFile ?? ((input, init) => fetch(input, init));
  const cache = options.cache ?? indexedDbModelCache();
  let hub = hubBase(DEFAULT_MODEL_HUB);
  let extractor: Extractor | null = null;
  return {
    configure(setup) {
      hub = hubBase(setup.modelHub);
    },
    async load(onProgress) {
      if (extractor) return;
      onProgress(10);
      const { env, pipeline } = await library();
      let failedDownload: string | null = null;
      env.allowLocalModels = false;
      env.allowRemoteModels = true;
      env.remoteHost = hub;
      env.remotePathTemplate = "{model}/resolve/{revision}/";
      env.useBrowserCache = false;
      env.useCustomCache = true;
      env.customCache = cache;
      env.fetch = async (input, init) => {
        const url = typeof input === "string" ? input : input.href;
        const fromHub = url.startsWith(hub);
        try {
          const response = await fetchFile(input, init);
          if (fromHub && !response.ok) failedDownload ??= `${response.status} ${response.statusText}`.trim();
          return response;
        } catch (error) {
          if (fromHub) failedDownload ??= error instanceof Error ? error.message : String(error);
          throw error;
        }
      };
      const wasm = env.backends.onnx.wasm;
      if (wasm && options.runtimePath) wasm.wasmPaths = options.runtimePath;
      try {
        const made = await pipeline("feature-extraction", EMBEDDING_MODEL, {
          progress_callback: (info) => {
            if (info.status === "progress" && typeof info.progress === "number") onProgress(Math.min(90, Math.round(info.progress)));
          },
        });
        extractor = made as Extractor;
      } catch (error) {
        if (failedDownload === null) throw error;
        throw new ModelUnavailableError(`The search model could not be downloaded from ${hub} (${failedDownload})`);
      }
      onProgress(100);
    },
    async embed(text) {
      if (!extractor) throw new Error("Model not loaded");
      const output = await extractor(text, { pooling: "mean", normalize: true });
      return normalize(Float32Array.from(output.data));
    },
  };
}
