import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { ornamentArtwork } from "./scripts/gen-ornaments.mjs";
import { ortRuntime } from "./scripts/ort-runtime.mjs";

// Models and services shared with the maker's service, imported as "@proselane/shared/<path>.js".
const sharedSource = fileURLToPath(new URL("./libs/shared/src/", import.meta.url));
// The spell checker's en-US dictionary files, read as text (the package exports only its loader).
const dictionaryFiles = fileURLToPath(new URL("./node_modules/dictionary-en/", import.meta.url));

export default defineConfig({
  base: "/",
  // ornamentArtwork: the catalogue's SVG files under "ornaments/" of the build output;
  // ortRuntime: the embedding worker's inference runtime under "ort/".
  plugins: [react(), ornamentArtwork(), ortRuntime()],
  resolve: {
    alias: [
      { find: /^@proselane\/shared\/(.*?)(?:\.js)?$/, replacement: `${sharedSource}$1` },
      { find: /^dictionary-en\/(index\.(?:aff|dic)\?raw)$/, replacement: `${dictionaryFiles}$1` },
    ],
  },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    sourcemap: false,
    reportCompressedSize: false,
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}", "libs/shared/src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    unstubGlobals: true,
    // Slow shared machines stretch the table-wide tests well past the default 5 s.
    testTimeout: 15000,
    // A worker per core: by default one core is left to the main process, which idles while
    // the files run (on two cores, half the machine).
    maxWorkers: availableParallelism(),
  },
});
