// The inference runtime's files for the embedding worker, served from "/ort/" of the
// application itself (never from a CDN). The worker bundles onnxruntime-web's WebGPU
// build, which loads exactly this factory and binary from the path it is given.
import { copyFileSync, createReadStream, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";

export const ORT_RUNTIME_FILES = ["ort-wasm-simd-threaded.asyncify.mjs", "ort-wasm-simd-threaded.asyncify.wasm"];

const TYPES = { ".mjs": "text/javascript", ".wasm": "application/wasm" };

/** The folder of onnxruntime-web's built files. */
export function ortDistDir() {
  const require = createRequire(import.meta.url);
  return dirname(require.resolve(`onnxruntime-web/${ORT_RUNTIME_FILES[1]}`));
}

/** Copies the runtime files into `dir`; returns their names. */
export function writeOrtRuntimeFiles(dir, from = ortDistDir()) {
  mkdirSync(dir, { recursive: true });
  for (const name of ORT_RUNTIME_FILES) copyFileSync(join(from, name), join(dir, name));
  return [...ORT_RUNTIME_FILES];
}

/** Vite plugin: emits the runtime files at "ort/" of the build output and serves them to the dev server. */
export function ortRuntime() {
  let outDir = null;
  return {
    name: "proselane-ort-runtime",
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    configureServer(server) {
      server.middlewares.use("/ort/", (req, res, next) => {
        const name = decodeURIComponent((req.url ?? "").split("?")[0].replace(/^\//, ""));
        if (!ORT_RUNTIME_FILES.includes(name)) return next();
        res.setHeader("Content-Type", TYPES[name.slice(name.lastIndexOf("."))]);
        createReadStream(join(ortDistDir(), name)).pipe(res);
      });
    },
    // The bundled runtime also emits a hashed copy of its binary; the worker always points the
    // runtime at "/ort/", so that copy would only double the size of the program.
    generateBundle(_options, bundle) {
      for (const [fileName, item] of Object.entries(bundle)) {
        if (item.type === "asset" && /(^|\/)ort-wasm-simd-threaded[^/]*-[\w-]+\.wasm$/.test(fileName)) delete bundle[fileName];
      }
    },
    writeBundle() {
      if (outDir) writeOrtRuntimeFiles(join(outDir, "ort"));
    },
  };
}
