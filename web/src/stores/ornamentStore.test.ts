import { beforeEach, describe, expect, it, vi } from "vitest";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { createGlobalOrnamentLibrary } from "../services/ornaments/globalOrnaments";
import { createOrnamentStore } from "./ornamentStore";

const PROJECT = "/books/one";

function setup(global: OrnamentDefinition[] = []) {
  const files = new Map<string, Uint8Array>([["/home/me/Pictures/Oak Leaf.PNG", new Uint8Array([9, 9])]]);
  let project: string | null = PROJECT;
  const deleted: string[] = [];
  const library = createGlobalOrnamentLibrary({
    readLibrary: async () => global,
    writeLibrary: async () => {},
    appDataDir: async () => "/data",
    exists: async () => true,
    mkdir: async () => {},
    readFile: async (p) => files.get(p) ?? Promise.reject(new Error(`No such file: ${p}`)),
    writeFileAtomic: async (p, d) => void files.set(p, d),
    remove: async () => {},
  });
  const store = createOrnamentStore(
    {
      projectPath: () => project,
      readAbsolute: async (p) => files.get(p) ?? Promise.reject(new Error(`No such file: ${p}`)),
      ensureDirectory: async () => {},
      writeBinary: async (h, rel, d) => void files.set(`${h}/${rel}`, d),
      deleteFile: async (h, rel) => void deleted.push(`${h}/${rel}`),
      library,
      randomId: () => "a1b2c3d4",
    },
    false,
  );
  store.setState({ globalOrnaments: global });
  return { store, files, deleted, library, closeProject: () => (project = null) };
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("ornament store", () => {
  it("imports an image as a project ornament", async () => {
    const { store, files } = setup();
    const id = await store.getState().importOrnamentImage("/home/me/Pictures/Oak Leaf.PNG");
    expect(id).toBe("img-a1b2c3d4");
    expect(files.get(`${PROJECT}/assets/ornaments/img-a1b2c3d4.png`)).toEqual(new Uint8Array([9, 9]));
    expect(store.getState().customOrnaments).toEqual([
      {
        id: "img-a1b2c3d4",
        name: "Oak Leaf",
        type: "image",
        value: "assets/ornaments/img-a1b2c3d4.png",
        previewText: "[Oak Leaf]",
        tags: ["custom"],
        defaultSize: 1,
        defaultSpacingAbove: "12pt",
        defaultSpacingBelow: "12pt",
      },
    ]);
    expect(store.getState().customOrnamentsDirty).toBe(true);
  });

  it("leaves the list unchanged when the import fails or no project is open", async () => {
    const { store, closeProject } = setup();
    expect(await store.getState().importOrnamentImage("/missing.png", "X")).toBeNull();
    expect(console.error).toHaveBeenCalledWith("Ornament import failed:", expect.any(Error));
    closeProject();
    expect(await store.getState().importOrnamentImage("/home/me/Pictures/Oak Leaf.PNG")).toBeNull();
    expect(store.getState().customOrnaments).toEqual([]);
    expect(store.getState().customOrnamentsDirty).toBe(false);
  });

  it("folds a legacy category into the tags when a project loads", () => {
    const { store } = setup();
    store.getState().loadProjectOrnaments([
      { id: "img-1", name: "A", type: "image", value: "assets/ornaments/img-1.png", previewText: "[A]", tags: ["custom"], category: "botanical" },
      { id: "img-2", name: "B", type: "image", tags: ["botanical"], category: "botanical" },
      "junk",
    ]);
    const list = store.getState().customOrnaments;
    expect(list.map((o) => o.tags)).toEqual([["botanical", "custom"], ["botanical"]]);
    expect(list.every((o) => !("category" in o))).toBe(true);
    expect(store.getState().customOrnamentsDirty).toBe(false);
  });

  it("deletes an image file only inside the project's ornament folder", () => {
    const { store, deleted } = setup();
    store.getState().loadProjectOrnaments([
      { id: "img-1", name: "A", type: "image", value: "assets/ornaments/img-1.png", previewText: "", tags: [] },
      { id: "img-2", name: "B", type: "image", value: "../../home/me/.bashrc", previewText: "", tags: [] },
    ]);
    store.getState().removeCustomOrnament("img-1");
    store.getState().removeCustomOrnament("img-2");
    expect(deleted).toEqual([`${PROJECT}/assets/ornaments/img-1.png`]);
    expect(store.getState().customOrnaments).toEqual([]);
  });

  it("copies a global ornament into the project once", async () => {
    const global: OrnamentDefinition = {
      id: "global-star",
      name: "Star",
      type: "unicode",
      value: "\u2726",
      previewText: "\u2726",
      tags: ["global"],
      defaultSize: 1,
      defaultSpacingAbove: "12pt",
      defaultSpacingBelow: "12pt",
    };
    const { store } = setup([global]);
    expect(await store.getState().importFromGlobalLibrary("global-star")).toBe("star");
    expect(await store.getState().importFromGlobalLibrary("global-star")).toBe("star");
    expect(store.getState().customOrnaments.map((o) => o.id)).toEqual(["star"]);
    expect(await store.getState().importFromGlobalLibrary("global-none")).toBeNull();
  });

  it("clears the dirty mark only for the revision that was written", async () => {
    const { store } = setup();
    await store.getState().importOrnamentImage("/home/me/Pictures/Oak Leaf.PNG");
    const written = store.getState().customOrnamentsRevision;
    store.getState().removeCustomOrnament("img-a1b2c3d4");
    store.getState().markCustomOrnamentsClean(written);
    expect(store.getState().customOrnamentsDirty).toBe(true);
    store.getState().markCustomOrnamentsClean(store.getState().customOrnamentsRevision);
    expect(store.getState().customOrnamentsDirty).toBe(false);
  });
});
