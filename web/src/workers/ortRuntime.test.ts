// @vitest-environment node
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ORT_RUNTIME_FILES, ortDistDir } from "../../scripts/ort-runtime.mjs";

const webRoot = fileURLToPath(new URL("../../", import.meta.url));

describe("the build output", () => {
  let out = "";
  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), "proselane-build-"));
    await build({ root: webRoot, configFile: join(webRoot, "vite.config.ts"), logLevel: "silent", build: { outDir: out, emptyOutDir: true } });
  }, 120_000);
  afterAll(() => rmSync(out, { recursive: true, force: true }));

  it("ships the inference runtime the worker loads from /ort/", () => {
    expect(readdirSync(join(out, "ort")).sort()).toEqual([...ORT_RUNTIME_FILES].sort());
    for (const name of ORT_RUNTIME_FILES) {
      expect(readFileSync(join(out, "ort", name)).equals(readFileSync(join(ortDistDir(), name)))).toBe(true);
    }
    // The program types its assets from their first bytes, then their extension.
    const wasm = ORT_RUNTIME_FILES.find((n) => n.endsWith(".wasm"))!;
    expect(readFileSync(join(out, "ort", wasm)).subarray(0, 4)).toEqual(Buffer.from("\0asm", "latin1"));
    expect(ORT_RUNTIME_FILES.filter((n) => n.endsWith(".mjs"))).toHaveLength(1);
    // The runtime's files are large: comparing them byte for byte takes a while on a loaded machine.
  }, 30_000);

  it("points the worker at /ort/ and keeps no second copy of the runtime binary", () => {
    const assets = readdirSync(join(out, "assets"));
    expect(assets.filter((n) => n.endsWith(".wasm"))).toEqual([]);
    const worker = assets.find((n) => /^embeddingWorker-.*\.js$/.test(n));
    expect(worker).toBeDefined();
    const code = readFileSync(join(out, "assets", worker!), "utf8");
    expect(code).toContain("/ort/");
    expect(existsSync(join(out, "models"))).toBe(false);
  });
});
