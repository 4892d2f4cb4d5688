import { describe, expect, it, vi } from "vitest";
import { EMBEDDING_MODEL, ModelUnavailableError } from "./embeddingProtocol";
import { hubBase, type ModelLibrary, modelEmbedder } from "./embeddingModel";
import { indexedDbModelCache } from "./modelCache";

type Fetch = ModelLibrary["env"]["fetch"];

// A stand-in for the inference library: its pipeline fetches the given files through `env.fetch`
// the way the library does, then succeeds or fails.
function fakeLibrary(files: string[], after: "ok" | Error = "ok") {
  const env: ModelLibrary["env"] = {
    allowRemoteModels: false,
    allowLocalModels: true,
    remoteHost: "https://huggingface.co/",
    remotePathTemplate: "{model}/resolve/{revision}/",
    useBrowserCache: true,
    useCustomCache: false,
    customCache: null,
    fetch: async () => new Response("unused"),
    backends: { onnx: { wasm: {} } },
  };
  const calls: { task: string; model: string }[] = [];
  const library: ModelLibrary = {
    env,
    async pipeline(task, model, options) {
      calls.push({ task, model });
      for (const file of files) {
        const url = file.startsWith("/") ? `http://app.test${file}` : `${env.remoteHost}${env.remotePathTemplate.replace("{model}", model).replace("{revision}", "main")}${file}`;
        const response = await env.fetch(url);
        if (!response.ok) throw new Error(`Could not locate file: "${url}".`);
        options.progress_callback({ status: "progress", progress: 97.6 });
      }
      if (after instanceof Error) throw after;
      return async () => ({ data: [3, 4] });
    },
  };
  return { library, env, calls };
}

function embedderWith(files: string[], fetchFile: Fetch, after: "ok" | Error = "ok") {
  const fake = fakeLibrary(files, after);
  const cache = { match: async () => undefined, put: async () => {} };
  const embedder = modelEmbedder({ library: async () => fake.library, fetchFile, cache, runtimePath: "http://app.test/ort/" });
  return { embedder, cache, ...fake };
}

const okFetch: Fetch = async () => new Response("{}", { status: 200 });

describe("the embedding model", () => {
  it("downloads the named model from the hub it is given, never from local files, into the data folder's cache", async () => {
    const fetched: string[] = [];
    const { embedder, env, calls, cache } = embedderWith(["config.json"], async (input) => {
      fetched.push(String(input));
      return new Response("{}", { status: 200 });
    });
    embedder.configure?.({ type: "setup", modelHub: "http://127.0.0.1:4100//" });
    const progress: number[] = [];
    await embedder.load((p) => progress.push(p));
    expect(calls).toEqual([{ task: "feature-extraction", model: EMBEDDING_MODEL }]);
    expect(fetched).toEqual([`http://127.0.0.1:4100/${EMBEDDING_MODEL}/resolve/main/config.json`]);
    expect(env).toMatchObject({ allowLocalModels: false, allowRemoteModels: true, remoteHost: "http://127.0.0.1:4100/" });
    // Kept where the program keeps its data, not in the web view's cache folder.
    expect(env).toMatchObject({ useBrowserCache: false, useCustomCache: true });
    expect(env.customCache).toBe(cache);
    expect(env.backends.onnx.wasm?.wasmPaths).toBe("http://app.test/ort/");
    expect(progress).toEqual([10, 90, 100]);
    expect(Array.from(await embedder.embed("text"))).toEqual([0.6000000238418579, 0.800000011920929]);
  });

  it.each([
    ["the hub cannot be reached", async () => Promise.reject(new TypeError("Load failed")), "Load failed"],
    ["the hub answers an error", async () => new Response("busy", { status: 503, statusText: "Service Unavailable" }), "503 Service Unavailable"],
    ["the hub lacks the file", async () => new Response("", { status: 404, statusText: "Not Found" }), "404 Not Found"],
  ] as [string, Fetch, string][])("a failed download when %s says the model cannot be had", async (_name, fetchFile, detail) => {
    const { embedder } = embedderWith(["config.json", "onnx/model_quantized.onnx"], fetchFile);
    embedder.configure?.({ type: "setup", modelHub: "http://127.0.0.1:9" });
    const failed = await embedder.load(() => {}).catch((e: unknown) => e);
    expect(failed).toBeInstanceOf(ModelUnavailableError);
    expect((failed as Error).message).toBe(`The search model could not be downloaded from http://127.0.0.1:9/ (${detail})`);
  });

  it("a failure that is not a download stays an ordinary error, and a failed load is tried again", async () => {
    const broken = new Error("invalid model file");
    const { embedder } = embedderWith(["config.json"], okFetch, broken);
    const failed = await embedder.load(() => {}).catch((e: unknown) => e);
    expect(failed).toBe(broken);

    // The runtime's own files come from the application, not the hub: their failure is no download failure.
    let runtimeUp = false;
    const local = embedderWith(["config.json", "/ort/runtime.wasm"], async (input) =>
      String(input).includes("/ort/") && !runtimeUp ? new Response("", { status: 404 }) : new Response("{}", { status: 200 }),
    );
    const second = await local.embedder.load(() => {}).catch((e: unknown) => e);
    expect(second).not.toBeInstanceOf(ModelUnavailableError);
    runtimeUp = true;
    await local.embedder.load(() => {});
    expect(local.calls).toHaveLength(2);
  });

  it("writes the hub's address with one trailing slash, the public hub when none is set", () => {
    expect(["https://hub.test", "https://hub.test/", " https://hub.test// ", ""].map(hubBase)).toEqual([
      "https://hub.test/",
      "https://hub.test/",
      "https://hub.test/",
      "https://huggingface.co/",
    ]);
  });
});

describe("the kept model files", () => {
  it("without IndexedDB nothing is found and nothing fails: the model is downloaded again", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const cache = indexedDbModelCache(() => undefined);
    expect(await cache.match("https://hub.test/m/config.json")).toBeUndefined();
    await cache.put("https://hub.test/m/config.json", new Response("{}"));
    expect(warn).toHaveBeenCalledWith("The search model could not be kept:", expect.any(Error));
    warn.mockRestore();
  });
});
