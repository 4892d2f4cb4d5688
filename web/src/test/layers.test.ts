// @vitest-environment node
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { type ImportGraph, importCycles, layerOf, readImportGraph, upwardImports } from "./importGraph";

const SRC = fileURLToPath(new URL("..", import.meta.url));

const graphOf = (edges: Record<string, string[]>): ImportGraph => new Map(Object.entries(edges));

describe("the layer rule", () => {
  it.each([
    ["services/export/pdf.ts", "platform/commands.ts", true],
    ["services/export/pdf.ts", "services/project/format.ts", true],
    ["stores/editorStore.ts", "services/project/manuscript.ts", true],
    ["components/editor/Editor.tsx", "stores/editorStore.ts", true],
    ["hooks/useAutosave.ts", "stores/unsavedWork.ts", true],
    ["App.tsx", "components/layout/Header.tsx", true],
    ["services/export/epub.ts", "stores/styleStore.ts", false],
    ["platform/fs.ts", "services/project/fileSystem.ts", false],
    ["stores/editorStore.ts", "contexts/EditorContext.tsx", false],
    ["stores/closeConfirmStore.ts", "hooks/useAutosave.ts", false],
    ["components/layout/Header.tsx", "App.tsx", false],
  ])("%s → %s allowed: %s", (from, to, allowed) => {
    expect(upwardImports(graphOf({ [from]: [to], [to]: [] }))).toEqual(allowed ? [] : [`${from} → ${to}`]);
  });

  it("reports a module outside every layer", () => {
    expect(layerOf("views/Thing.tsx")).toBe(-1);
    expect(upwardImports(graphOf({ "views/Thing.tsx": [] }))).toEqual(["views/Thing.tsx: not in any layer"]);
  });

  it("finds cycles of any length, and only those", () => {
    const graph = graphOf({
      "stores/a.ts": ["stores/b.ts"],
      "stores/b.ts": ["stores/c.ts"],
      "stores/c.ts": ["stores/a.ts", "services/d.ts"],
      "services/d.ts": ["services/e.ts"],
      "services/e.ts": [],
      "services/self.ts": ["services/self.ts"],
    });
    expect(importCycles(graph)).toEqual([["services/self.ts"], ["stores/a.ts", "stores/b.ts", "stores/c.ts"]]);
  });
});

describe("the page's source", () => {
  const graph = readImportGraph(SRC);

  it("is read whole, with the imports of every kind", () => {
    expect(graph.size).toBeGreaterThan(250);
    expect(graph.get("platform/index.ts")).toContain("platform/bridge.ts"); // re-export
    expect(graph.get("services/project/projectEnv.ts")).toContain("services/project/projectState.ts"); // type only
    expect(graph.get("stores/syncStore.ts")).toContain("stores/authStore.ts"); // dynamic
  });

  it("imports only from its own layer or the ones below", () => {
    expect(upwardImports(graph)).toEqual([]);
  });

  it("has no import cycle", () => {
    expect(importCycles(graph)).toEqual([]);
  });
});
