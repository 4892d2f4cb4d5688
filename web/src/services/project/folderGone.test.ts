// A project whose folder went away while open is written whole from memory into a folder chosen
// with Duplicate Project…, and goes on there; opened again where it went, its old place's journal
// is brought along; a scene left out at an open because its file was missing comes back with the
// journal's text.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { freshProjectStores, moveFolder, projectStoreHarness } from "../../test/projectStoreHarness";
import type { AnyRecord, FolderRecordAdapter } from "./recordFiles";

const editor = () => useEditorStore.getState();
const dec = new TextDecoder();

/** A character list as a record store: what it holds and what is marked unsaved. */
function characterStore(records: AnyRecord[]): FolderRecordAdapter {
  let list = records;
  return {
    all: () => list,
    load: (r) => void (list = r),
    dirtyIds: () => new Set<string>(),
    markClean: () => {},
    setFileInfo: (id, info) => void (list = list.map((r) => (r.id === id ? { ...r, ...info } : r))),
    clear: () => void (list = []),
  };
}

beforeEach(freshProjectStores);
afterEach(() => vi.restoreAllMocks());

describe("a project folder gone while open", () => {
  it("Duplicate Project… writes everything in memory into the chosen folder, keeps id and title, and saves there from then on", async () => {
    const characters = characterStore([]);
    const h = projectStoreHarness({ stores: { characters } });
    expect(await h.store.getState().createProject("Winter", "/books/winter")).toBe(true);
    // Saved earlier, and in memory since the open: nothing marks it unsaved.
    characters.load([{ id: "ch-1", name: "Mara" }]);
    const chapterId = editor().chapters[0]!.id;
    const second = editor().addScene(chapterId);
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>First snow.</p>", 2);
    editor().updateSceneContent(second, "<p>Second snow.</p>", 2);
    await h.store.getState().saveProject();
    const id = editor().projectId;

    // The native side refuses every write under a held folder that moved.
    h.fake.fault = (_op, path) => {
      if (path.startsWith("/books/winter")) throw new Error(`failed to write file at path: ${path} with error: the project folder /books/winter is no longer there: it was moved, renamed or deleted while the project was open`);
    };
    editor().updateSceneContent(second, "<p>Second snow, typed after.</p>", 4);
    h.fake.dirs.add("/books/rescue");
    h.answers.push("/books/rescue");
    expect(await h.store.getState().duplicateProject()).toBe(true);

    const s = h.store.getState();
    expect(s.projectHandle).toBe("/books/rescue");
    expect(s.saveError).toBeNull();
    expect(s.saveRecoveredNotice?.title).toBe("Your project is saved in its new folder");
    const text = (path: string) => dec.decode(h.fake.files.get(`/books/rescue/${path}`) ?? new Uint8Array());
    const json = JSON.parse(text("project.json"));
    expect([json.id, json.title]).toEqual([id, "Winter"]);
    const files = [...h.fake.files.keys()].filter((p) => p.startsWith("/books/rescue/content/body/")).map((p) => p.slice("/books/rescue/content/body/".length)).sort();
    expect(files.filter((f) => f.endsWith(".md")).length).toBe(2);
    expect(files).toContain(`${editor().chapters[0]!._dirname}/_meta.yaml`);
    const scenes = files.filter((f) => f.endsWith(".md")).map((f) => text(`content/body/${f}`)).join("\n");
    expect(scenes).toMatch(/First snow\./);
    expect(scenes).toMatch(/Second snow, typed after\./);
    expect([...h.fake.files.keys()].some((p) => p.startsWith("/books/rescue/reference/characters/") && /Mara/.test(dec.decode(h.fake.files.get(p)!)))).toBe(true);
    expect(h.fake.files.has("/books/rescue/proselane-lock.json")).toBe(true);

    // It goes on there.
    editor().updateSceneContent(second, "<p>Written in the new folder.</p>", 5);
    await h.store.getState().save("changes");
    expect([...h.fake.files.keys()].filter((p) => p.startsWith("/books/rescue/content/body/") && p.endsWith(".md")).map((p) => dec.decode(h.fake.files.get(p)!)).join("\n")).toMatch(/Written in the new folder\./);
  });

  it("a folder that is there is copied as before, with a new id and the title marked as a copy", async () => {
    const h = projectStoreHarness();
    expect(await h.store.getState().createProject("Winter", "/books/winter")).toBe(true);
    const id = editor().projectId;
    h.fake.dirs.add("/books/copy");
    h.answers.push("/books/copy");
    expect(await h.store.getState().duplicateProject()).toBe(true);
    expect(h.store.getState().projectHandle).toBe("/books/copy");
    expect(editor().projectTitle).toBe("Winter (Copy)");
    expect(editor().projectId).not.toBe(id);
  });
});

describe("a scene left out because its file was missing", () => {
  it("comes back with the journal's text, in its chapter, and its file is written again", async () => {
    const h = projectStoreHarness();
    expect(await h.store.getState().createProject("Winter", "/books/winter")).toBe(true);
    const sceneId = editor().scenes[0]!.id;
    editor().updateSceneContent(sceneId, "<p>First snow.</p>", 2);
    await h.store.getState().saveProject();
    const file = `/books/winter/content/body/${editor().chapters[0]!._dirname}/${editor().scenes[0]!._filename}`;
    await h.store.getState().closeProject();
    h.fake.files.delete(file);

    h.answers.push("/books/winter");
    expect(await h.store.getState().openProject()).toBe(true);
    expect(editor().scenes).toEqual([]);
    expect(h.store.getState().loadWarnings.join(" ")).toMatch(/could not be read/);
    expect(h.store.getState().restoreMissingScene("no-such-scene", "<p>x</p>", 1)).toBe(false);
    expect(h.store.getState().restoreMissingScene(sceneId, "<p>First snow. And more.</p>", 4)).toBe(true);
    expect(h.store.getState().loadWarnings).toEqual([]);
    expect(editor().scenes.map((x) => [x.id, x.content])).toEqual([[sceneId, "<p>First snow. And more.</p>"]]);
    await h.store.getState().save("all");
    const written = [...h.fake.files.entries()].filter(([p]) => p.startsWith("/books/winter/content/body/") && p.endsWith(".md"));
    expect(written.map(([, v]) => dec.decode(v)).join("\n")).toMatch(/First snow\. And more\./);
    expect(JSON.parse(dec.decode(h.fake.files.get("/books/winter/project.json")!)).structure.body.flatMap((e: { type: string; children: unknown[] }) => (e.type === "part" ? e.children : [e]))[0].children).toHaveLength(1);
  });
});

describe("a project folder moved while open, opened again where it went", () => {
  it("hands the old place to the recovery journal once the project is loaded", async () => {
    const openedAfterMove = vi.fn(async () => {});
    const h = projectStoreHarness({ hooks: { openedAfterMove } });
    expect(await h.store.getState().createProject("Winter", "/books/winter")).toBe(true);
    // Another program renames the folder: every file and folder goes along.
    moveFolder(h.fake, "/books/winter", "/books/moved");
    h.answers.push("/books/moved");
    expect(await h.store.getState().openProject()).toBe(true);
    expect(h.store.getState().projectHandle).toBe("/books/moved");
    expect(openedAfterMove).toHaveBeenCalledWith("/books/winter", "/books/moved");

    // An ordinary open of another project hands nothing over.
    openedAfterMove.mockClear();
    expect(await h.store.getState().createProject("Spring", "/books/spring")).toBe(true);
    await h.store.getState().closeProject();
    h.answers.push("/books/spring");
    expect(await h.store.getState().openProject()).toBe(true);
    expect(openedAfterMove).not.toHaveBeenCalled();
  });
});
