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

const besides = (h: ReturnType<typeof projectStoreHarness>) => [...h.fake.files.keys()].filter((f) => f.includes("(changed by another program"));

describe("a scene file changed by another program while open", () => {
  it.each([["changes"], ["all"]] as const)("is neither overwritten unseen nor the author's edit lost (%s)", async (mode) => {
    const { h, ids, folder } = await threeScenes();
    const scene = editor().scenes.find((s) => s.id === ids[0])!;
    const path = `${folder}/${scene._filename}`;
    const theirs = text(h.fake.files.get(path)).replace("Scene number 1 text.", "The other program's words.");
    h.fake.files.set(path, new TextEncoder().encode(theirs));
    editor().updateSceneContent(ids[0]!, "<p>The author's own words.</p>", 4);
    expect(await h.store.getState().save(mode)).toBe("done");

    expect(text(h.fake.files.get(path))).toContain("The author's own words.");
    const kept = besides(h);
    expect(kept).toHaveLength(1);
    expect(kept[0]!.startsWith(`${path} (changed by another program, `)).toBe(true);
    expect(kept[0]!.endsWith(").txt")).toBe(true);
    expect(text(h.fake.files.get(kept[0]!))).toBe(theirs);
    expect(h.store.getState().outsideChanges.join("\n")).toContain(kept[0]!.slice(folder.length + 1));

    // The next saves write over the file as usual, and the kept version stays, never read as a scene.
    editor().updateSceneContent(ids[0]!, "<p>The author's own words, later.</p>", 5);
    await h.store.getState().save(mode);
    expect(besides(h)).toHaveLength(1);
    expect(text(h.fake.files.get(path))).toContain("later.");
    await h.store.getState().closeProject();
    await h.store.getState().openFolder(P);
    expect(editor().scenes).toHaveLength(3);
    expect(besides(h)).toHaveLength(1);
  });

  it("a scene file removed with its scene keeps the other program's version beside", async () => {
    const { h, ids, folder } = await threeScenes();
    const scene = editor().scenes.find((s) => s.id === ids[1])!;
    const path = `${folder}/${scene._filename}`;
    const theirs = text(h.fake.files.get(path)).replace("Scene number 2 text.", "Written elsewhere just before.");
    h.fake.files.set(path, new TextEncoder().encode(theirs));
    await h.store.getState().deleteScene(ids[1]!);

    expect(h.fake.files.has(path)).toBe(false);
    const kept = besides(h);
    expect(kept).toHaveLength(1);
    expect(kept[0]!.startsWith(`${path} (changed by another program, `)).toBe(true);
    expect(text(h.fake.files.get(kept[0]!))).toBe(theirs);
    expect(h.store.getState().outsideChanges.join("\n")).toContain(kept[0]!.slice(folder.length + 1));
  });

  it("a save of files that nobody else touched keeps nothing beside", async () => {
    const { h, ids } = await threeScenes();
    for (const mode of ["changes", "all"] as const) {
      editor().updateSceneContent(ids[2]!, `<p>Edited by ${mode}.</p>`, 2);
      await h.store.getState().save(mode);
    }
    expect(besides(h)).toEqual([]);
    expect(h.store.getState().outsideChanges).toEqual([]);
  });
});

describe("project.json changed by another program while open", () => {
  /** What another program does: a new title, and a chapter with its folder and a scene. */
  function addChapterOutside(h: ReturnType<typeof projectStoreHarness>, more: (json: Record<string, unknown>) => void = () => {}) {
    const manifestPath = `${P}/project.json`;
    const json = JSON.parse(text(h.fake.files.get(manifestPath))) as Record<string, any>;
    json.title = "Winter, Retitled Elsewhere";
    const chapter = { type: "chapter", id: "outsideChapterId000001", dir: "added-elsewhere", children: [{ type: "scene", id: "outsideSceneId00000001", file: "001--far.md" }] };
    const body = json.structure.body as Record<string, any>[];
    if (body[0]?.type === "part") body[0].children.push(chapter);
    else body.push(chapter);
    more(json);
    const enc = new TextEncoder();
    h.fake.dirs.add(`${P}/content/body/added-elsewhere`);
    h.fake.files.set(`${P}/content/body/added-elsewhere/_meta.yaml`, enc.encode("id: outsideChapterId000001\ntitle: Added Elsewhere\n"));
    h.fake.files.set(`${P}/content/body/added-elsewhere/001--far.md`, enc.encode("---\nid: outsideSceneId00000001\ntitle: Far\n---\n\nWritten elsewhere.\n"));
    h.fake.files.set(manifestPath, enc.encode(JSON.stringify(json, null, 2)));
  }

  it.each([["changes"], ["all"]] as const)("keeps its new title and its added chapter with the author's text (%s)", async (mode) => {
    const { h, ids } = await threeScenes();
    addChapterOutside(h);
    editor().updateSceneContent(ids[1]!, "<p>Typed while the other program worked.</p>", 6);
    expect(await h.store.getState().save(mode)).toBe("done");

    const json = JSON.parse(text(h.fake.files.get(`${P}/project.json`)));
    expect(json.title).toBe("Winter, Retitled Elsewhere");
    expect(JSON.stringify(json.structure)).toContain("outsideChapterId000001");
    expect(editor().projectTitle).toBe("Winter, Retitled Elsewhere");
    expect(besides(h)).toEqual([]);
    expect(h.store.getState().outsideChanges.join("\n")).toMatch(/project file[\s\S]*its title “Winter, Retitled Elsewhere”, its new chapter “added-elsewhere”/);

    // Later saves keep the chapter too; the next open shows it.
    editor().updateSceneContent(ids[1]!, "<p>Typed while the other program worked, and more.</p>", 8);
    await h.store.getState().save(mode);
    expect(text(h.fake.files.get(`${P}/project.json`))).toContain("outsideChapterId000001");
    await h.store.getState().closeProject();
    await h.store.getState().openFolder(P);
    expect(editor().chapters.map((c) => c.title)).toContain("Added Elsewhere");
    expect(editor().scenes.some((s) => s.content.includes("Typed while the other program worked, and more."))).toBe(true);
    expect(editor().scenes.some((s) => s.content.includes("Written elsewhere."))).toBe(true);
  });

  it("what cannot be merged stays in its version, kept beside, and the author is told", async () => {
    const { h, ids } = await threeScenes();
    addChapterOutside(h, (json) => {
      (json.settings as Record<string, unknown>).trimSize = "6x9";
    });
    const theirs = text(h.fake.files.get(`${P}/project.json`));
    editor().updateSceneContent(ids[1]!, "<p>Mine.</p>", 1);
    await h.store.getState().save("changes");
    const kept = besides(h);
    expect(kept).toEqual([expect.stringMatching(/\/project\.json \(changed by another program, .*\)\.txt$/)]);
    expect(text(h.fake.files.get(kept[0]!))).toBe(theirs);
    const json = JSON.parse(text(h.fake.files.get(`${P}/project.json`)));
    expect(json.title).toBe("Winter, Retitled Elsewhere");
    expect(JSON.stringify(json.structure)).toContain("outsideChapterId000001");
    expect(h.store.getState().outsideChanges.join("\n")).toMatch(/could not be merged[\s\S]*project\.json \(changed by another program/);
  });
});

describe("a chapter folder deleted from outside while another chapter is edited", () => {
  it.each([["an autosave of the other chapter", true], ["the close, with nothing else to save", false]] as const)(
    "is written again whole by %s and the author is told",
    async (_name, edit) => {
      const h = projectStoreHarness({ root: "/books" });
      await h.store.getState().createProject("Winter", P);
      const first = editor().chapters[0]!.id;
      editor().updateSceneContent(editor().scenes[0]!.id, "<p>First chapter.</p>", 2);
      const second = editor().addChapter();
      editor().updateChapter(second, { title: "Harbour" });
      editor().updateSceneContent(editor().scenes.find((x) => x.chapterId === second)!.id, "<p>Harbour text.</p>", 2);
      await h.store.getState().save("all");
      const folder = `${P}/content/body/${editor().chapters.find((c) => c.id === second)!._dirname}`;
      const before = [...h.fake.files.keys()].filter((f) => f.startsWith(`${folder}/`)).sort();
      expect(before).toHaveLength(2);
      removeFolder(h, folder);

      if (edit) {
        editor().updateSceneContent(editor().scenes.find((x) => x.chapterId === first)!.id, "<p>First chapter, edited.</p>", 3);
        expect(await h.store.getState().save("changes")).toBe("done");
        expect(h.store.getState().outsideChanges).toEqual(["The folder of the chapter “Harbour” was deleted by another program; Proselane wrote it again."]);
      } else {
        await h.store.getState().closeProject();
      }
      expect([...h.fake.files.keys()].filter((f) => f.startsWith(`${folder}/`)).sort()).toEqual(before);
      expect(before.map((f) => text(h.fake.files.get(f))).join("\n")).toContain("Harbour text.");
    },
  );
});

describe("one project open in one program at a time", () => {
  it("a second program is refused with who has it, writes nothing, and opens it once the first has closed it", async () => {
    const { h, ids } = await threeScenes();
    const manifest = text(h.fake.files.get(`${P}/project.json`));
    const second = projectStoreHarness({ fake: h.fake.asProcess(2) });
    expect(await second.store.getState().reopenProject(P)).toBe(false);
    expect(second.store.getState().projectHandle).toBeNull();
    expect(second.store.getState().openFailure).toMatch(/“winter” is already open in another Proselane window on this computer \(process 1/);
    expect(text(h.fake.files.get(`${P}/project.json`))).toBe(manifest);
    // The first keeps working and saving.
    editor().updateSceneContent(ids[0]!, "<p>Still mine.</p>", 2);
    expect(await h.store.getState().save("changes")).toBe("done");

    await h.store.getState().closeProject();
    expect(h.fake.files.has(`${P}/proselane-lock.json`)).toBe(false);
    expect(await second.store.getState().reopenProject(P)).toBe(true);
    expect(JSON.parse(text(h.fake.files.get(`${P}/proselane-lock.json`))).pid).toBe(2);
    expect(editor().scenes[0]!.content).toContain("Still mine.");
  });

  it("a lock of another computer does not refuse the open: this program takes it over", async () => {
    const h = projectStoreHarness({ root: "/books" });
    await h.store.getState().createProject("Winter", P);
    await h.store.getState().closeProject();
    h.fake.files.set(`${P}/proselane-lock.json`, new TextEncoder().encode(JSON.stringify({ host: "attic-laptop", pid: 4242, since: "2026-12-28T09:00:00.000Z" })));
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(h.store.getState().openFailure).toBeNull();
    expect(JSON.parse(text(h.fake.files.get(`${P}/proselane-lock.json`))).host).toBe("this-host");
  });

  it("a copy of the project does not carry the lock", async () => {
    const h = projectStoreHarness({ root: "/books" });
    await h.store.getState().createProject("Winter", P);
    await h.fs.copyDirectoryRecursive(P, "/books/winter-copy");
    expect(h.fake.files.has("/books/winter-copy/project.json")).toBe(true);
    expect(h.fake.files.has("/books/winter-copy/proselane-lock.json")).toBe(false);
  });
});
