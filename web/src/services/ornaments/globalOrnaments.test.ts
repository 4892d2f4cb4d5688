import { beforeEach, describe, expect, it, vi } from "vitest";
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { createGlobalOrnamentLibrary, globalOrnamentsNotInProject } from "./globalOrnaments";

const APP = "/data/proselane";
const PROJECT = "/books/one";
const OTHER = "/books/two";

function machine(stored: unknown = undefined) {
  const files = new Map<string, Uint8Array>();
  const dirs = new Set<string>([APP, PROJECT, OTHER]);
  const written: OrnamentDefinition[][] = [];
  const deps = {
    readLibrary: vi.fn(async () => stored),
    writeLibrary: vi.fn(async (list: OrnamentDefinition[]) => {
      written.push(structuredClone(list));
    }),
    appDataDir: async () => APP,
    exists: async (p: string) => dirs.has(p) || files.has(p),
    mkdir: vi.fn(async (p: string) => {
      if (dirs.has(p)) throw new Error(`File exists: ${p}`);
      dirs.add(p);
    }),
    readFile: async (p: string) => {
      const data = files.get(p);
      if (!data) throw new Error(`No such file: ${p}`);
      return data;
    },
    writeFileAtomic: vi.fn(async (p: string, data: Uint8Array) => {
      files.set(p, data);
    }),
    remove: vi.fn(async (p: string) => {
      if (!files.delete(p)) throw new Error(`No such file: ${p}`);
    }),
  };
  return { deps, files, dirs, written, library: createGlobalOrnamentLibrary(deps) };
}

const png = (id: string, extra: Partial<OrnamentDefinition> = {}): OrnamentDefinition => ({
  id,
  name: "Leaf",
  type: "image",
  value: `assets/ornaments/${id}.png`,
  previewText: "[Leaf]",
  tags: ["custom"],
  defaultSize: 1,
  defaultSpacingAbove: "12pt",
  defaultSpacingBelow: "12pt",
  ...extra,
});

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("global ornament library", () => {
  it("saves a project image under a global id with its file in the global folder", async () => {
    const m = machine([]);
    m.files.set(`${PROJECT}/assets/ornaments/img-a1b2c3d4.png`, new Uint8Array([1, 2, 3]));
    const entry = await m.library.saveOrnamentToGlobal(png("img-a1b2c3d4", { category: "old" }), PROJECT);
    expect(entry.id).toBe("global-img-a1b2c3d4");
    expect(entry.tags).toEqual(["custom", "global"]);
    expect(entry.value).toBe("global-img-a1b2c3d4.png");
    expect(entry.globalPath).toBe(`${APP}/ornaments/global-img-a1b2c3d4.png`);
    expect(entry).not.toHaveProperty("category");
    expect(m.files.get(`${APP}/ornaments/global-img-a1b2c3d4.png`)).toEqual(new Uint8Array([1, 2, 3]));
    expect(m.written.at(-1)).toEqual([entry]);
  });

  it("keeps one entry per id, the latest at the end", async () => {
    const m = machine([{ ...png("global-x"), type: "unicode", value: "*" }]);
    await m.library.loadGlobalOrnaments();
    m.files.set(`${PROJECT}/assets/ornaments/img-a1b2c3d4.png`, new Uint8Array([1]));
    await m.library.saveOrnamentToGlobal(png("img-a1b2c3d4"), PROJECT);
    await m.library.saveOrnamentToGlobal(png("img-a1b2c3d4", { name: "Later" }), PROJECT);
    expect(m.library.current().map((o) => [o.id, o.name])).toEqual([
      ["global-x", "Leaf"],
      ["global-img-a1b2c3d4", "Later"],
    ]);
  });

  it("copies a global image into another project under its project id", async () => {
    const m = machine([]);
    m.files.set(`${PROJECT}/assets/ornaments/img-a1b2c3d4.png`, new Uint8Array([7]));
    const global = await m.library.saveOrnamentToGlobal(png("img-a1b2c3d4"), PROJECT);
    const copy = await m.library.importOrnamentFromGlobal(global, OTHER);
    expect(copy.id).toBe("img-a1b2c3d4");
    expect(copy.tags).toEqual(["custom"]);
    expect(copy.value).toBe("assets/ornaments/img-a1b2c3d4.png");
    expect(copy).not.toHaveProperty("globalPath");
    expect(m.files.get(`${OTHER}/assets/ornaments/img-a1b2c3d4.png`)).toEqual(new Uint8Array([7]));
  });

  it("keeps an id without the global prefix and copies text ornaments as records only", async () => {
    const m = machine([]);
    const text: OrnamentDefinition = { ...png("star"), type: "unicode", value: "\u2726", tags: ["global", "star"] };
    const copy = await m.library.importOrnamentFromGlobal(text, OTHER);
    expect(copy.id).toBe("star");
    expect(copy.tags).toEqual(["star", "custom"]);
    expect(copy.value).toBe("\u2726");
    expect(m.deps.writeFileAtomic).not.toHaveBeenCalled();
  });

  it.each([
    ["a project path outside the ornament folder", png("img-1", { value: "../../secret.png" }), "save"],
    ["a global path outside the library folder", { ...png("global-img-1"), globalPath: "/etc/passwd.png" }, "import"],
    ["an id that is not a plain name", { ...png("global-../x"), globalPath: `${APP}/ornaments/x.png` }, "import"],
  ] as const)("refuses %s", async (_, ornament, action) => {
    const m = machine([]);
    const run = action === "save" ? m.library.saveOrnamentToGlobal(ornament, PROJECT) : m.library.importOrnamentFromGlobal(ornament, OTHER);
    await expect(run).rejects.toThrow();
    expect(m.deps.writeFileAtomic).not.toHaveBeenCalled();
    expect(m.library.current()).toEqual([]);
  });

  it("removes an entry whose image file is already gone", async () => {
    const m = machine([{ ...png("global-img-1"), value: "global-img-1.png", globalPath: `${APP}/ornaments/global-img-1.png` }]);
    await m.library.loadGlobalOrnaments();
    await m.library.removeGlobalOrnament("global-img-1");
    expect(m.deps.remove).toHaveBeenCalledWith(`${APP}/ornaments/global-img-1.png`);
    expect(m.library.current()).toEqual([]);
    expect(m.written.at(-1)).toEqual([]);
  });

  it("never deletes a file outside the library folder", async () => {
    const m = machine([{ ...png("global-img-1"), globalPath: "/home/me/thesis.png" }]);
    await m.library.loadGlobalOrnaments();
    await m.library.removeGlobalOrnament("global-img-1");
    expect(m.deps.remove).not.toHaveBeenCalled();
    expect(m.library.current()).toEqual([]);
  });

  it("reads an absent key as empty and keeps the cache on a failed load", async () => {
    const m = machine(undefined);
    expect(await m.library.initializeGlobalOrnaments()).toEqual([]);
    m.deps.readLibrary.mockRejectedValueOnce(new Error("disk"));
    expect(await m.library.loadGlobalOrnaments()).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Failed to load global ornaments:", expect.any(Error));
  });

  it("offers only the global ornaments not yet copied into the project", () => {
    const globals = [png("global-img-1"), png("global-img-2"), png("plain")];
    expect(globalOrnamentsNotInProject(globals, [png("img-1"), png("plain")]).map((o) => o.id)).toEqual(["global-img-2"]);
  });
});
