// What a save of one edited scene asks of the native side: one call per file it writes, and no
// transaction marker for an incremental save whose files keep their names.
import { beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import { nextTask } from "../../utils/nextTask";
import { TYPING_IDLE_MS, noteTypedKey } from "../../utils/typingGap";
import { serializeProjectJson } from "./format";
import { buildProjectJson } from "./manifest";

const P = "/books/winter";

async function savedProject(hooks = {}) {
  const { fake, store } = projectStoreHarness({ hooks });
  await store.getState().createProject("Winter", P);
  const sceneId = useEditorStore.getState().scenes[0]!.id;
  useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow.</p>", 1);
  await store.getState().saveProject();
  return { fake, store, sceneId };
}

/** Counts the texts JSON.stringify makes from now on that hold a manuscript structure. */
function countStructureTexts(): () => number {
  const stringify = JSON.stringify;
  let structures = 0;
  vi.spyOn(JSON, "stringify").mockImplementation((...args: Parameters<typeof JSON.stringify>) => {
    const text = stringify(...args);
    if (typeof text === "string" && text.includes('"children"')) structures += 1;
    return text;
  });
  return () => structures;
}

beforeEach(() => {
  useEditorStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("saving a one-scene edit", () => {
  it("saveProject makes one native call per file written", async () => {
    const { fake, store, sceneId } = await savedProject();
    fake.calls.length = 0;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveProject();

    const scene = `${P}/content/body/chapter/001--untitled.md`;
    expect(new TextDecoder().decode(fake.files.get(scene))).toContain("Snow fell.");
    const writes = fake.calls.filter((c) => /write|rename|mkdir/i.test(c.op));
    expect(writes).toStrictEqual([
      { op: "writeTextFileAtomic", path: `${P}/proselane-txn.json` },
      { op: "writeTextFileAtomic", path: scene },
      { op: "writeTextFileAtomic", path: `${P}/project.json` },
    ]);
    // Besides: the stale-file check of the scene's folder, the end of the transaction, and the
    // listing of the chapter folders that finds one deleted from outside.
    expect(fake.calls.filter((c) => !writes.includes(c))).toStrictEqual([
      { op: "readDir", path: `${P}/content/body/chapter` },
      { op: "remove", path: `${P}/proselane-txn.json` },
      { op: "readDir", path: `${P}/content/body` },
    ]);
  });
});

describe("an incremental save of a long scene", () => {
  it("builds its file in a gap of the typing, not while a key may be waiting", async () => {
    const { fake, store, sceneId } = await savedProject();
    const long = "<p>Snow fell on the road.</p>".repeat(12_000);
    useEditorStore.getState().updateSceneContent(sceneId, long, 60_000);
    fake.calls.length = 0;
    vi.useFakeTimers();
    try {
      noteTypedKey();
      const saving = store.getState().saveDirty();
      await vi.advanceTimersByTimeAsync(TYPING_IDLE_MS / 2);
      expect(fake.calls.filter((c) => c.op === "writeTextFilesThen")).toEqual([]);
      await vi.advanceTimersByTimeAsync(TYPING_IDLE_MS);
      await saving;
    } finally {
      vi.useRealTimers();
    }
    const scene = `${P}/content/body/chapter/001--untitled.md`;
    expect(new TextDecoder().decode(fake.files.get(scene))).toContain("Snow fell on the road.\n\nSnow fell");
  });
});

describe("an incremental save whose files keep their names", () => {
  it("writes the scene and then the manifest, with no transaction marker", async () => {
    const { fake, store, sceneId } = await savedProject();
    fake.calls.length = 0;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();

    const scene = `${P}/content/body/chapter/001--untitled.md`;
    expect(new TextDecoder().decode(fake.files.get(scene))).toContain("Snow fell.");
    // The scene and then the manifest in one native call; the folder is listed for the clean-up
    // meanwhile, and the chapter folders afterwards (one deleted from outside is written again).
    expect(fake.calls).toStrictEqual([
      { op: "writeTextFilesThen", path: `${P}/project.json` },
      { op: "readDir", path: `${P}/content/body/chapter` },
      { op: "readDir", path: `${P}/content/body` },
    ]);
    expect(JSON.parse(new TextDecoder().decode(fake.files.get(`${P}/project.json`)))).toMatchObject({ title: "Winter" });
    expect(fake.files.has(`${P}/project.json.pl-tmp`)).toBe(false);
    expect(useEditorStore.getState().dirtySceneIds.size).toBe(0);
    expect(useEditorStore.getState().isDirty).toBe(false);
    expect(store.getState().saveError).toBeNull();
  });

  it("goes through the transaction when a scene's file is renamed", async () => {
    const { fake, store, sceneId } = await savedProject();
    fake.calls.length = 0;
    useEditorStore.getState().updateScene(sceneId, { title: "Thaw" });
    await store.getState().saveDirty();

    const writes = fake.calls.filter((c) => c.op === "writeTextFileAtomic").map((c) => c.path);
    expect(writes).toStrictEqual([`${P}/proselane-txn.json`, `${P}/content/body/chapter/001--thaw.md`, `${P}/project.json`]);
    expect(fake.files.has(`${P}/content/body/chapter/001--untitled.md`)).toBe(false);
    const manifest = JSON.parse(new TextDecoder().decode(fake.files.get(`${P}/project.json`))) as { structure: { body: { children: { children: { file: string }[] }[] }[] } };
    expect(manifest.structure.body[0]!.children[0]!.children[0]!.file).toBe("001--thaw.md");
  });

  it("goes through the transaction when a scene is new", async () => {
    const { fake, store } = await savedProject();
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    useEditorStore.getState().addScene(chapterId);
    fake.calls.length = 0;
    await store.getState().saveDirty();
    expect(fake.calls[0]).toStrictEqual({ op: "writeTextFileAtomic", path: `${P}/proselane-txn.json` });
    expect(fake.files.has(`${P}/proselane-txn.json`)).toBe(false);
  });

  it("a failed scene write leaves the manifest unwritten and the scene dirty; the other scene is written and clean", async () => {
    const { fake, store, sceneId } = await savedProject();
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    const secondId = useEditorStore.getState().addScene(chapterId);
    await store.getState().saveProject();
    const manifestBefore = fake.files.get(`${P}/project.json`);
    const failing = `${P}/content/body/chapter/001--untitled.md`;
    fake.fault = (op, path) => {
      if (op === "writeTextFileAtomic" && path === failing) throw new Error("No space left on device");
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Lost?</p>", 1);
    useEditorStore.getState().updateSceneContent(secondId, "<p>Kept.</p>", 1);
    await store.getState().saveDirty();

    expect(store.getState().saveError).toMatch(/No space left/);
    expect(fake.files.get(`${P}/project.json`)).toBe(manifestBefore);
    expect([...fake.files.keys()].filter((f) => f.includes(".pl-tmp"))).toStrictEqual([]);
    expect([...useEditorStore.getState().dirtySceneIds]).toStrictEqual([sceneId]);
    expect(useEditorStore.getState().isDirty).toBe(true);
    const secondFile = useEditorStore.getState().scenes.find((x) => x.id === secondId)!._filename!;
    expect(new TextDecoder().decode(fake.files.get(`${P}/content/body/chapter/${secondFile}`))).toContain("Kept.");

    // The next save writes what is left.
    fake.fault = () => {};
    await store.getState().saveDirty();
    expect(new TextDecoder().decode(fake.files.get(failing))).toContain("Lost?");
    expect(useEditorStore.getState().dirtySceneIds.size).toBe(0);
  });

  it.each([
    ["the manifest's write fails", "writeTextFileAtomic", /\/project\.json$/],
    ["putting the manifest in place fails", "rename", /\/project\.json\.pl-tmp-/],
  ])("when %s, the old manifest stays, no temporary is left and the save reports it", async (_, failingOp, failingPath) => {
    const { fake, store, sceneId } = await savedProject();
    const manifestBefore = fake.files.get(`${P}/project.json`);
    fake.fault = (op, path) => {
      if (op === failingOp && failingPath.test(path)) throw new Error("Input/output error");
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();
    expect(store.getState().saveError).toMatch(/Input\/output error/);
    expect(fake.files.get(`${P}/project.json`)).toBe(manifestBefore);
    // The scene itself was written whole.
    expect(new TextDecoder().decode(fake.files.get(`${P}/content/body/chapter/001--untitled.md`))).toContain("Snow fell.");
    expect([...fake.files.keys()].filter((f) => f.includes(".pl-tmp"))).toStrictEqual([]);
  });

  it("a change of the project's settings made while the files were written reaches the manifest", async () => {
    const { fake, store, sceneId } = await savedProject();
    const write = fake.writeTextFile.bind(fake);
    fake.writeTextFile = async (path, text) => {
      if (path.includes("001--untitled.md")) useEditorStore.setState({ projectTitle: "Thaw" });
      return write(path, text);
    };
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();
    expect(JSON.parse(new TextDecoder().decode(fake.files.get(`${P}/project.json`)))).toMatchObject({ title: "Thaw" });
    expect([...fake.files.keys()].filter((f) => f.includes(".pl-tmp"))).toStrictEqual([]);
    expect(store.getState().saveError).toBeNull();
  });

  it("settings changed while the files were written are not told written until a manifest holds them", async () => {
    const manifestWritten = vi.fn();
    const { fake, store, sceneId } = await savedProject({ manifestWritten });
    const write = fake.writeTextFile.bind(fake);
    fake.writeTextFile = async (path, text) => {
      if (path.includes("001--untitled.md")) useEditorStore.setState({ projectTitle: "Thaw" });
      return write(path, text);
    };
    let manifests = 0;
    fake.fault = (op, path) => {
      if (op === "writeTextFileAtomic" && path === `${P}/project.json` && ++manifests === 2) throw new Error("Input/output error");
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    manifestWritten.mockClear();
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();
    // The manifest of the save's start is on disk; the fresh one with the new title failed.
    expect(JSON.parse(new TextDecoder().decode(fake.files.get(`${P}/project.json`)))).toMatchObject({ title: "Winter" });
    expect(store.getState().saveError).toMatch(/Input\/output error/);
    expect(manifestWritten).not.toHaveBeenCalled();
  });

  it("an edit made while the file was written stays dirty for the next save", async () => {
    const { fake, store, sceneId } = await savedProject();
    const write = fake.writeTextFile.bind(fake);
    let typed = false;
    fake.writeTextFile = async (path, text) => {
      if (!typed && path.includes("001--untitled.md")) {
        typed = true;
        useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell and fell.</p>", 4);
      }
      return write(path, text);
    };
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();
    expect([...useEditorStore.getState().dirtySceneIds]).toStrictEqual([sceneId]);
    expect(useEditorStore.getState().isDirty).toBe(true);

    await store.getState().saveDirty();
    expect(new TextDecoder().decode(fake.files.get(`${P}/content/body/chapter/001--untitled.md`))).toContain("Snow fell and fell.");
    expect(useEditorStore.getState().dirtySceneIds.size).toBe(0);
  });

  it("a chapter's metadata is written in its own folder, and the project reads back whole", async () => {
    const { fake, store, sceneId } = await savedProject();
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    useEditorStore.getState().updateChapter(chapterId, { synopsis: "Winter comes." });
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    fake.calls.length = 0;
    await store.getState().saveDirty();
    expect(fake.calls.some((c) => c.path.endsWith("proselane-txn.json"))).toBe(false);

    await store.getState().reopenProject(P);
    const e = useEditorStore.getState();
    expect(e.chapters.map((c) => c.synopsis)).toStrictEqual(["Winter comes."]);
    expect(e.scenes.map((x) => x.content)).toStrictEqual(["<p>Snow fell.</p>"]);
  });
});

describe("the page's work for a one-scene save", () => {
  it("serialises no manuscript structure when the structure is the one on disk; a change of structure is seen", async () => {
    const { fake, store, sceneId } = await savedProject();
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    for (let i = 0; i < 30; i++) useEditorStore.getState().addScene(chapterId);
    await store.getState().saveProject();
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();

    const structures = countStructureTexts();
    fake.calls.length = 0;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell and fell.</p>", 4);
    await store.getState().saveDirty();
    // The manifest reuses the structure's text of the previous save.
    expect(structures()).toBe(0);
    expect(fake.calls.some((c) => c.path.endsWith("proselane-txn.json"))).toBe(false);

    // A new scene changes the structure: the save goes through the transaction and the manifest names it.
    const added = useEditorStore.getState().addScene(chapterId);
    await store.getState().saveDirty();
    const manifest = new TextDecoder().decode(fake.files.get(`${P}/project.json`));
    expect(manifest).toContain(added);
    expect(fake.calls.some((c) => c.path.endsWith("proselane-txn.json"))).toBe(true);
  });
});

describe("the first save after an open", () => {
  it("finds the structure's text made while the project opened, and writes in one call", async () => {
    const { fake, store, sceneId } = await savedProject();
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    for (let i = 0; i < 5; i++) useEditorStore.getState().addScene(chapterId);
    await store.getState().saveProject();
    await store.getState().closeProject();
    await store.getState().reopenProject(P);

    const structures = countStructureTexts();
    fake.calls.length = 0;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell again.</p>", 3);
    await store.getState().saveDirty();
    expect(structures()).toBe(0);
    expect(fake.calls.filter((c) => /write|rename/i.test(c.op))).toStrictEqual([{ op: "writeTextFilesThen", path: `${P}/project.json` }]);
    expect(useEditorStore.getState().isDirty).toBe(false);
  });
});

describe("the manifest of an incremental save", () => {
  it("is byte for byte the one a full build writes, with parts and other stores' settings", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-01-02T03:04:05.000Z"));
    const extras = { activeTemplateId: "classic", plotGrid: { plotlines: [{ id: "p1" }], beats: {} } };
    const { fake, store, sceneId } = await savedProject({ manifestExtras: () => extras });
    const chapterId = useEditorStore.getState().chapters[0]!.id;
    useEditorStore.getState().addPart();
    useEditorStore.getState().addChapter();
    useEditorStore.getState().addScene(chapterId);
    useEditorStore.setState({ projectTitle: 'Winter "Deep"\nSnow' });
    await store.getState().saveProject();

    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    fake.calls.length = 0;
    await store.getState().saveDirty();
    expect(fake.calls.map((c) => c.op)).toContain("writeTextFilesThen");
    const written = new TextDecoder().decode(fake.files.get(`${P}/project.json`));
    expect(written).toBe(serializeProjectJson(buildProjectJson(useEditorStore.getState(), extras)));
    expect(JSON.parse(written)).toMatchObject({ title: 'Winter "Deep"\nSnow', modified: "2026-01-02T03:04:05.000Z", settings: { activeTemplateId: "classic" } });
    expect(JSON.parse(written).structure.body.filter((e: { type: string }) => e.type === "part")).toHaveLength(2);
    vi.useRealTimers();
  });
});

describe("the retrieval index after an incremental save", () => {
  it("catches up after the save has answered, once per save that wrote scenes", async () => {
    const index = vi.fn(async () => {});
    const { store, sceneId } = await savedProject({ indexManuscript: index });
    index.mockClear();
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();
    expect(index).not.toHaveBeenCalled();
    await nextTask();
    expect(index).toHaveBeenCalledTimes(1);

    // A save of the navigation state alone writes no scene.
    useEditorStore.setState({ navDirty: true });
    await store.getState().saveDirty();
    await nextTask();
    expect(index).toHaveBeenCalledTimes(1);
  });
});

describe("cloud sync after a save", () => {
  it("follows saveProject and the incremental save alike, with the folder, id and title", async () => {
    const triggerCloudSync = vi.fn();
    const { store, sceneId } = await savedProject({ triggerCloudSync });
    expect(triggerCloudSync).toHaveBeenCalledTimes(1);
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState().saveDirty();
    expect(triggerCloudSync).toHaveBeenCalledTimes(2);
    const { projectId } = useEditorStore.getState();
    expect(triggerCloudSync).toHaveBeenLastCalledWith({ projectHandle: P, projectId, projectTitle: "Winter" });
    // Nothing unsaved: no save, no sync.
    await store.getState().saveDirty();
    expect(triggerCloudSync).toHaveBeenCalledTimes(2);
    // With cloud sync off for the project, a save leaves the cloud alone.
    useEditorStore.getState().setCloudSync(false);
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell again.</p>", 3);
    await store.getState().saveDirty();
    expect(triggerCloudSync).toHaveBeenCalledTimes(2);
  });
});
