// What a save of one edited scene asks of the native side: one call per file it writes.
import { beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";

const P = "/books/winter";

async function savedProject() {
  const { fake, store } = projectStoreHarness();
  await store.getState().createProject("Winter", P);
  const sceneId = useEditorStore.getState().scenes[0]!.id;
  useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow.</p>", 1);
  await store.getState().saveProject();
  return { fake, store, sceneId };
}

beforeEach(() => {
  useEditorStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("saving a one-scene edit", () => {
  it.each(["saveDirty", "saveProject"] as const)("%s makes one native call per file written", async (save) => {
    const { fake, store, sceneId } = await savedProject();
    fake.calls.length = 0;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await store.getState()[save]();

    const scene = `${P}/content/body/chapter/001--untitled.md`;
    expect(new TextDecoder().decode(fake.files.get(scene))).toContain("Snow fell.");
    const writes = fake.calls.filter((c) => /write|rename|mkdir/i.test(c.op));
    expect(writes).toStrictEqual([
      { op: "writeTextFileAtomic", path: `${P}/proselane-txn.json` },
      { op: "writeTextFileAtomic", path: scene },
      { op: "writeTextFileAtomic", path: `${P}/project.json` },
    ]);
    // Besides: the stale-file check of the scene's folder and the end of the transaction.
    expect(fake.calls.filter((c) => !writes.includes(c))).toStrictEqual([
      { op: "readDir", path: `${P}/content/body/chapter` },
      { op: "remove", path: `${P}/proselane-txn.json` },
    ]);
  });
});
