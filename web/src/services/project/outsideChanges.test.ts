import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";

const P = "/books/winter";
const editor = () => useEditorStore.getState();
const text = (data: Uint8Array | undefined) => (data ? new TextDecoder().decode(data) : "");

beforeEach(() => {
  editor().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

/** A saved project of one chapter with three scenes, each with its own text. */
async function threeScenes() {
  const h = projectStoreHarness({ root: "/books" });
  await h.store.getState().createProject("Winter", P);
  const chapterId = editor().chapters[0]!.id;
  editor().addScene(chapterId);
  editor().addScene(chapterId);
  const ids = editor().scenes.map((s) => s.id);
  ids.forEach((id, i) => editor().updateSceneContent(id, `<p>Scene number ${i + 1} text.</p>`, 4));
  await h.store.getState().save("all");
  const folder = `${P}/content/body/${editor().chapters[0]!._dirname}`;
  const files = () => [...h.fake.files.keys()].filter((f) => f.startsWith(`${folder}/`)).map((f) => f.slice(folder.length + 1)).sort();
  return { h, ids, folder, files };
}

/** What another program does: removes a folder with everything in it. */
function removeFolder(h: ReturnType<typeof projectStoreHarness>, folder: string) {
  for (const f of [...h.fake.files.keys()]) if (f.startsWith(`${folder}/`)) h.fake.files.delete(f);
  for (const d of [...h.fake.dirs]) if (d === folder || d.startsWith(`${folder}/`)) h.fake.dirs.delete(d);
}

describe("a chapter folder deleted from outside", () => {
  it.each([["changes"], ["all"]] as const)("the next save (%s) writes the whole chapter again", async (mode) => {
    const { h, ids, folder, files } = await threeScenes();
    const before = files();
    expect(before).toHaveLength(4);
    removeFolder(h, folder);
    editor().updateSceneContent(ids[1]!, "<p>Scene two, edited after the loss.</p>", 6);
    expect(await h.store.getState().save(mode)).toBe("done");
    expect(files()).toEqual(before);
    const sceneTexts = before.filter((f) => f.endsWith(".md")).map((f) => text(h.fake.files.get(`${folder}/${f}`)));
    expect(sceneTexts.join("\n")).toContain("Scene number 1 text.");
    expect(sceneTexts.join("\n")).toContain("Scene two, edited after the loss.");
    expect(sceneTexts.join("\n")).toContain("Scene number 3 text.");
    expect(text(h.fake.files.get(`${folder}/_meta.yaml`))).toMatch(/^id: /m);
    expect(editor().isDirty).toBe(false);

    // Opened again, the project has all three scenes.
    await h.store.getState().closeProject();
    await h.store.getState().openFolder(P);
    expect(editor().scenes.map((s) => s.content)).toEqual([
      expect.stringContaining("Scene number 1 text."),
      expect.stringContaining("Scene two, edited after the loss."),
      expect.stringContaining("Scene number 3 text."),
    ]);
  });

  it("a chapter whose folder is gone gets its scenes back when only its details change", async () => {
    const { h, folder } = await threeScenes();
    removeFolder(h, folder);
    editor().updateChapter(editor().chapters[0]!.id, { synopsis: "Snow." });
    await h.store.getState().save("changes");
    await h.store.getState().closeProject();
    await h.store.getState().openFolder(P);
    expect(editor().scenes.map((s) => s.content).join("\n")).toMatch(/Scene number 1 text[\s\S]*Scene number 2 text[\s\S]*Scene number 3 text/);
    expect(editor().chapters[0]!.synopsis).toBe("Snow.");
  });
});
