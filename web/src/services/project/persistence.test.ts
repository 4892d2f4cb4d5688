import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { createFakeFs } from "./fakeFs";
import { UnsafePathError } from "./fileSystem";
import { type ImportResult } from "./persistence";
import type { AnyRecord, FolderRecordAdapter, RecordStores } from "./recordFiles";
import { createChapterRecord, createPartRecord, createSceneRecord } from "./manuscript";
import { createSection } from "./sceneFiles";
import { useSeriesStore } from "../../stores/seriesStore";
import { type HarnessOptions, projectStoreHarness } from "../../test/projectStoreHarness";
import { nextTask } from "../../utils/nextTask";

const ROOT = "/books";
const P = `${ROOT}/winter`;
const enc = new TextEncoder();
const dec = new TextDecoder();

const harness = (options: Omit<HarnessOptions, "root"> = {}) => projectStoreHarness({ ...options, root: ROOT });

const editor = () => useEditorStore.getState();
const file = (fake: ReturnType<typeof createFakeFs>, path: string) => {
  const data = fake.files.get(path);
  return data ? dec.decode(data) : undefined;
};
const put = (fake: ReturnType<typeof createFakeFs>, path: string, text: string) => {
  for (let d = path.slice(0, path.lastIndexOf("/")); d && !fake.dirs.has(d); d = d.slice(0, d.lastIndexOf("/"))) fake.dirs.add(d);
  fake.files.set(path, enc.encode(text));
};
const treeOf = (fake: ReturnType<typeof createFakeFs>, root: string) =>
  [...[...fake.files.keys()].filter((f) => f.startsWith(`${root}/`)), ...[...fake.dirs].filter((d) => d.startsWith(`${root}/`)).map((d) => `${d}/`)]
    .map((p) => p.slice(root.length + 1))
    .sort();

/** Final paths written by atomic renames, in order. */
function recordWrites(fake: ReturnType<typeof createFakeFs>) {
  const written: string[] = [];
  fake.fault = (op, path) => {
    if (op === "rename" && /\.pl-tmp-/.test(path)) written.push(path.replace(/\.pl-tmp-\d+-[a-z0-9]+$/, ""));
  };
  return written;
}

beforeEach(() => {
  editor().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

/** A project with two chapters (the second in a part) and three scenes, saved. */
async function bookProject(h = harness()) {
  await h.store.getState().createProject("Winter", P);
  const e = editor();
  const first = e.chapters[0]!.id;
  e.updateChapter(first, { title: "Arrival" });
  e.updateScene(e.scenes[0]!.id, { title: "Dawn" });
  e.updateSceneContent(e.scenes[0]!.id, "<p>Snow <em>fell</em>.</p>", 2);
  const second = e.addScene(first);
  editor().updateScene(second, { title: "Noon" });
  editor().updateSceneContent(second, "<p>Sun.</p>", 1);
  const chapter2 = editor().addChapter();
  editor().updateChapter(chapter2, { title: "Departure" });
  const sceneOf2 = editor().scenes.find((s) => s.chapterId === chapter2)!.id;
  editor().updateSceneContent(sceneOf2, '<p>Gone.</p><div class="ornament-block" data-ornament-id="o1" data-ornament-size="1"></div>', 1);
  await h.store.getState().saveProject();
  return h;
}

const manuscriptOf = () =>
  editor().chapters.map((c) => ({
    title: c.title,
    dir: c._dirname,
    scenes: editor()
      .getScenesByChapter(c.id)
      .map((s) => ({ id: s.id, title: s.title, content: s.content })),
  }));

describe("creating a project", () => {
  it("writes exactly the manifest, one chapter folder with one scene, and the empty record folders", async () => {
    const h = harness();
    expect(await h.store.getState().createProject("Winter", P)).toBe(true);
    expect(treeOf(h.fake, P)).toEqual([
      "content/",
      "content/body/",
      "content/body/chapter/",
      "content/body/chapter/001--scene-1.md",
      "content/body/chapter/_meta.yaml",
      "project.json",
      // The program that has it open holds its lock.
      "proselane-lock.json",
      "reference/",
      "reference/characters/",
      "reference/locations/",
      "styles/",
    ]);
    const json = JSON.parse(file(h.fake, `${P}/project.json`)!);
    expect(json).toMatchObject({ title: "Winter", version: "2.0", settings: { ai: { mode: "passive" } } });
    expect(h.store.getState().projectHandle).toBe(P);
    expect(await h.dirs.getRecentProjects()).toEqual([expect.objectContaining({ path: P, title: "Winter" })]);
  });

  it("the first save of the untitled scene renames its file and removes the old one", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>x</p>", 1);
    await h.store.getState().saveProject();
    expect(treeOf(h.fake, `${P}/content/body/chapter`)).toEqual(["001--untitled.md", "_meta.yaml"]);
  });
});

describe("saving and reopening", () => {
  it("a restart shows the same manuscript", async () => {
    const h = await bookProject();
    const before = manuscriptOf();
    const settings = h.settings;
    editor().reset();
    const again = harness({ fake: h.fake, settings });
    expect(await again.store.getState().reopenProject(P)).toBe(true);
    expect(manuscriptOf()).toEqual(before);
    expect(editor().parts.map((p) => p.title)).toEqual(["Part One"]);
    expect(again.store.getState().interruptedTransaction).toBeNull();
  });

  it("an incremental save after a one-scene edit writes only that scene's file and the manifest", async () => {
    const h = await bookProject();
    const written = recordWrites(h.fake);
    const scene = editor().scenes[1]!;
    editor().updateSceneContent(scene.id, "<p>Changed.</p>", 1);
    await h.store.getState().saveDirty();
    const files = written.filter((w) => !/\/(project\.json(\.pl-tmp)?|proselane-txn\.json)$/.test(w));
    expect(files).toEqual([`${P}/content/body/arrival/${scene._filename}`]);
    expect(editor().isDirty).toBe(false);
    expect(h.fake.files.has(`${P}/proselane-txn.json`)).toBe(false);
  });

  it("a scene edited while its save runs stays dirty", async () => {
    const fake = createFakeFs();
    let during: (() => void) | null = null;
    const h = harness({
      fake,
      hooks: {
        afterSaveWrite: async () => {
          during?.();
          during = null;
        },
      },
    });
    await bookProject(h);
    const id = editor().scenes[0]!.id;
    editor().updateSceneContent(id, "<p>one</p>", 1);
    during = () => editor().updateSceneContent(id, "<p>two</p>", 1);
    await h.store.getState().saveDirty();
    expect(editor().dirtySceneIds.has(id)).toBe(true);
    await h.store.getState().saveProject();
    expect(editor().dirtySceneIds.has(id)).toBe(false);
    expect(file(fake, `${P}/content/body/arrival/${editor().scenes[0]!._filename}`)).toContain("two");
  });

  it("renaming a chapter renames its folder, and a taken name gets a suffix", async () => {
    const h = await bookProject();
    const [arrival, departure] = editor().chapters;
    editor().updateChapter(arrival!.id, { title: "Departure" });
    await h.store.getState().saveProject();
    expect(editor().chapters.find((c) => c.id === arrival!.id)!._dirname).toBe("departure-2");
    expect(departure!._dirname).toBe("departure");
    expect(h.fake.dirs.has(`${P}/content/body/arrival`)).toBe(false);
    expect(file(h.fake, `${P}/content/body/departure-2/_meta.yaml`)).toContain("title: Departure");
  });

  it("refuses to write an empty manifest over chapter folders on disk", async () => {
    const h = await bookProject();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const before = file(h.fake, `${P}/project.json`);
    editor().reset();
    await h.store.getState().saveProjectJson();
    expect(file(h.fake, `${P}/project.json`)).toBe(before);
    expect(h.store.getState().saveError).toMatch(/^Refusing to save project.json: in-memory state has 0 chapters and 0 scenes, but 2 chapter directories exist on disk\./);
  });
});

describe("the retrieval index", () => {
  it("is built for a project created from an import, without waiting for its next open", async () => {
    const indexManuscript = vi.fn(async () => {});
    const chapter = createChapterRecord({});
    const result: ImportResult = {
      parts: [],
      chapters: [chapter],
      scenes: [createSceneRecord({ chapterId: chapter.id, order: 0, title: "", content: "<p>Snow fell.</p>", wordCount: 2 })],
      frontMatter: [],
      backMatter: [],
      warnings: [],
    };
    const h = harness({ hooks: { indexManuscript } });
    expect(await h.store.getState().createProjectFromImport(result, "Imported", P)).toBe(true);
    expect(indexManuscript).toHaveBeenCalledTimes(1);
  });

  it("is rebuilt after an incremental save of changed scenes, not after one without them", async () => {
    const indexManuscript = vi.fn(async () => {});
    const h = await bookProject(harness({ hooks: { indexManuscript } }));
    indexManuscript.mockClear();
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>Snow fell again.</p>", 3);
    await h.store.getState().saveDirty();
    // The index catches up on the page's next turn.
    await nextTask();
    expect(indexManuscript).toHaveBeenCalledTimes(1);
    editor().updateChapter(editor().chapters[0]!.id, { title: "Arrivals" });
    await h.store.getState().saveDirty();
    await nextTask();
    expect(indexManuscript).toHaveBeenCalledTimes(1);
  });
});

describe("a save stopped in the middle", () => {
  // The save below writes two chapter files, two scene files and the manifest.
  it.each([1, 2, 3, 4, 5])("after %i files: nothing saved before is lost and the next open reports it", async (stopAfter) => {
    const h = await bookProject();
    const before = manuscriptOf();
    let left = stopAfter;
    const crash = harness({
      fake: h.fake,
      settings: h.settings,
      hooks: {
        afterSaveWrite: async () => {
          if (--left <= 0) throw new Error("killed");
        },
      },
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    editor().reset();
    await crash.store.getState().reopenProject(P);
    // Rename both chapters, retitle and reorder scenes: every file changes its name.
    const [a, b] = editor().chapters;
    editor().updateChapter(a!.id, { title: "Coming" });
    editor().updateChapter(b!.id, { title: "Going" });
    const [s1, s2] = editor().getScenesByChapter(a!.id);
    editor().reorderScenes(s2!.id, s1!.id);
    editor().updateSceneContent(s1!.id, "<p>Snow fell again.</p>", 3);
    await expect(crash.store.getState().saveProject()).rejects.toThrow("killed");

    editor().reset();
    const after = harness({ fake: h.fake, settings: h.settings });
    await after.store.getState().reopenProject(P);
    expect(after.store.getState().interruptedTransaction).toMatchObject({ operation: "saveProject" });
    const ids = (m: typeof before) => m.flatMap((c) => c.scenes.map((s) => s.id)).sort();
    expect(ids(manuscriptOf())).toEqual(ids(before));
    for (const chapter of manuscriptOf()) for (const scene of chapter.scenes) expect(scene.content).not.toBe("");
    expect([...h.fake.files.keys()].some((f) => /\.pl-tmp/.test(f))).toBe(false);
    await after.store.getState().acknowledgeInterruptedTransaction();
    expect(h.fake.files.has(`${P}/proselane-txn.json`)).toBe(false);
  });
});

describe("paths from project files", () => {
  it("a crafted manifest reads, writes and deletes nothing outside the project", async () => {
    const h = await bookProject();
    const json = JSON.parse(file(h.fake, `${P}/project.json`)!);
    json.structure.body.push({ type: "chapter", id: "evil", dir: "../../outside", children: [{ type: "scene", id: "x", file: "a.md" }] });
    json.structure.body[0].children[0].children.push({ type: "scene", id: "y", file: "../../../secret.md" });
    json.structure.frontMatter.push({ type: "preface", id: "z", file: "../../secret.md" });
    put(h.fake, `${P}/project.json`, JSON.stringify(json));
    put(h.fake, `${ROOT}/outside/_meta.yaml`, "id: evil\ntitle: Evil");
    put(h.fake, "/secret.md", "---\nid: y\n---\n\nsecret");
    const touched: string[] = [];
    h.fake.fault = (_op, path) => {
      if (!path.startsWith(`${P}/`) && path !== P) touched.push(path);
    };
    vi.spyOn(console, "warn").mockImplementation(() => {});
    editor().reset();
    const again = harness({ fake: h.fake, settings: h.settings });
    expect(await again.store.getState().reopenProject(P)).toBe(true);
    expect(editor().chapters.map((c) => c.id)).not.toContain("evil");
    expect(editor().scenes.map((s) => s.id)).not.toContain("y");
    editor().updateChapter(editor().chapters[0]!.id, { title: "Again" });
    await again.store.getState().saveProject();
    await again.store.getState().deleteChapter(editor().chapters[0]!.id);
    expect(touched.filter((p) => p !== `${P}/project.json`)).toEqual([]);
    expect(h.fake.files.has("/secret.md")).toBe(true);
    expect(h.fake.files.has(`${ROOT}/outside/_meta.yaml`)).toBe(true);
  });

  it.each(["../x", "a/../../x", "/etc/passwd", "C:/x", "a\\..\\x", ""])("the file layer refuses %j", async (relative) => {
    const { fs } = harness();
    await expect(fs.readFile(P, relative)).rejects.toBeInstanceOf(UnsafePathError);
    await expect(fs.writeFile(P, relative, "x")).rejects.toBeInstanceOf(UnsafePathError);
    await expect(fs.deleteDirectory(P, relative)).rejects.toBeInstanceOf(UnsafePathError);
  });
});

describe("files that cannot be read", () => {
  it("a broken scene file keeps the others, is reported, and survives later saves", async () => {
    const h = await bookProject();
    const [dawn, noon] = editor().getScenesByChapter(editor().chapters[0]!.id);
    const broken = `${P}/content/body/arrival/${noon!._filename}`;
    h.fake.fault = (op, path) => {
      if (op === "readFile" && path === broken) throw new Error("Input/output error");
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    editor().reset();
    const again = harness({ fake: h.fake, settings: h.settings });
    await again.store.getState().reopenProject(P);
    expect(editor().scenes.map((s) => s.id)).toContain(dawn!.id);
    expect(editor().scenes.map((s) => s.id)).not.toContain(noon!.id);
    expect(warn.mock.calls.some(([m]) => String(m).includes(`arrival/${noon!._filename}`))).toBe(true);
    h.fake.fault = () => {};
    editor().updateSceneContent(dawn!.id, "<p>Edited.</p>", 1);
    await again.store.getState().saveProject();
    const json = JSON.parse(file(h.fake, `${P}/project.json`)!);
    expect(JSON.stringify(json.structure.body)).toContain(noon!.id);
    expect(h.fake.files.has(broken)).toBe(true);
    editor().reset();
    await harness({ fake: h.fake, settings: h.settings }).store.getState().reopenProject(P);
    expect(editor().scenes.find((s) => s.id === noon!.id)?.content).toBe("<p>Sun.</p>");
  });

  it("one invalid character file keeps the other characters and is never written over", async () => {
    const list: AnyRecord[] = [];
    const characters: FolderRecordAdapter = {
      all: () => list,
      load: (r) => list.splice(0, list.length, ...r),
      dirtyIds: () => new Set(list.map((r) => r.id)),
      markClean: () => {},
      setFileInfo: (id, info) => Object.assign(list.find((r) => r.id === id)!, info),
      clear: () => list.splice(0),
    };
    const h = await bookProject(harness({ stores: { characters } }));
    put(h.fake, `${P}/reference/characters/ann.json`, JSON.stringify({ id: "a", type: "character", name: "Ann" }));
    put(h.fake, `${P}/reference/characters/bob.json`, "{ not json");
    vi.spyOn(console, "error").mockImplementation(() => {});
    editor().reset();
    const again = harness({ fake: h.fake, settings: h.settings, stores: { characters } });
    await again.store.getState().reopenProject(P);
    expect(list.map((c) => c.name)).toEqual(["Ann"]);
    list.push({ id: "b2", name: "Bob", _filename: null } as unknown as AnyRecord);
    await again.store.getState().saveProject();
    expect(file(h.fake, `${P}/reference/characters/bob.json`)).toBe("{ not json");
    expect(file(h.fake, `${P}/reference/characters/bob-2.json`)).toContain('"name": "Bob"');
  });
});

describe("names that collide", () => {
  it("a scene moved first into a chapter with a scene of the same title keeps both files", async () => {
    const h = await bookProject();
    const [arrival, departure] = editor().chapters;
    const dawn = editor().getScenesByChapter(arrival!.id)[0]!;
    const other = editor().scenes.find((s) => s.chapterId === departure!.id)!;
    editor().updateScene(other.id, { title: "Dawn" });
    await h.store.getState().saveProject();
    editor().moveSceneToChapter(other.id, arrival!.id, 0);
    await h.store.getState().saveProject();
    editor().reset();
    await harness({ fake: h.fake, settings: h.settings }).store.getState().reopenProject(P);
    const contents = editor().getScenesByChapter(arrival!.id).map((s) => s.content);
    expect(contents).toContain(dawn.content);
    expect(contents).toContain(other.content);
  });

  it("two sections of one type swapped keep both texts", async () => {
    const h = await bookProject();
    const a = editor().addSection("back", "notes");
    editor().updateSectionContent(a, "<p>First notes</p>", 2);
    const b = editor().addSection("back", "notes");
    editor().updateSectionContent(b, "<p>Second notes</p>", 2);
    await h.store.getState().saveProject();
    editor().reorderSections("back", b, a);
    await h.store.getState().saveProject();
    editor().reset();
    await harness({ fake: h.fake, settings: h.settings }).store.getState().reopenProject(P);
    expect(editor().backMatter.map((s) => s.content)).toEqual(["<p>Second notes</p>", "<p>First notes</p>"]);
  });

  it.each([
    ["two chapters titled alike", ["Interlude", "Interlude"], ["interlude", "interlude-2"]],
    ["untitled chapters", ["", ""], ["chapter", "chapter-2"]],
  ])("%s get their own folders", async (_name, titles, dirs) => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    editor().updateChapter(editor().chapters[0]!.id, { title: titles[0]! });
    const second = editor().addChapter();
    editor().updateChapter(second, { title: titles[1]! });
    await h.store.getState().saveProject();
    expect(editor().chapters.map((c) => c._dirname)).toEqual(dirs);
  });
});

describe("duplicating", () => {
  it("into a folder that holds something creates a new sub-folder", async () => {
    const h = await bookProject();
    put(h.fake, "/elsewhere/notes.txt", "mine");
    h.answers.push("/elsewhere");
    expect(await h.store.getState().duplicateProject()).toBe(true);
    expect(h.store.getState().projectHandle).toBe("/elsewhere/winter-copy");
    expect(file(h.fake, "/elsewhere/notes.txt")).toBe("mine");
    expect(editor().projectTitle).toBe("Winter (Copy)");
    expect(JSON.parse(file(h.fake, `${P}/project.json`)!).title).toBe("Winter");
  });

  it("into an empty folder copies there, and into its own folder fails without copying", async () => {
    const h = await bookProject();
    vi.spyOn(console, "error").mockImplementation(() => {});
    h.answers.push(`${P}/content`);
    expect(await h.store.getState().duplicateProject()).toBe(false);
    expect(h.store.getState().saveError).toBeTruthy();
    h.fake.dirs.add("/empty");
    h.answers.push("/empty");
    expect(await h.store.getState().duplicateProject()).toBe(true);
    expect(h.store.getState().projectHandle).toBe("/empty");
  });
});

describe("opening", () => {
  it("a series without books fails with its message and clears the busy flag", async () => {
    const h = harness();
    put(h.fake, "/series/saga/series.json", JSON.stringify({ id: "s", title: "Saga", books: [] }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    h.answers.push("/series/saga");
    expect(await h.store.getState().openProject()).toBe(false);
    expect(h.store.getState()).toMatchObject({ saveError: "Series has no books.", isOpeningProject: false });
  });

  it("a series opens its active book and switching books records the new one", async () => {
    const h = await bookProject();
    const saga = "/series/saga";
    h.fake.dirs.add("/series").add(saga).add(`${saga}/books`);
    await h.fs.copyDirectoryRecursive(P, `${saga}/books/winter`);
    put(h.fake, `${saga}/books/spring/project.json`, JSON.stringify({ id: "p2", title: "Spring", structure: {} }));
    put(h.fake, `${saga}/series.json`, JSON.stringify({
      id: "s", title: "Saga",
      books: [{ id: "b1", title: "Winter", dirname: "winter", order: 0 }, { id: "b2", title: "Spring", dirname: "spring", order: 1 }],
    }));
    h.answers.push(saga);
    expect(await h.store.getState().openProject()).toBe(true);
    expect(h.store.getState().projectHandle).toBe(`${saga}/books/winter`);
    expect(await h.store.getState().switchBook("b2")).toBe(true);
    expect(editor().projectTitle).toBe("Spring");
    expect(JSON.parse(file(h.fake, `${saga}/series.json`)!).activeBookId).toBe("b2");
  });

  it("a project without structure loads empty; a missing meta file takes the folder's name", async () => {
    const h = harness();
    put(h.fake, `${P}/project.json`, JSON.stringify({ id: "p", title: "Bare" }));
    await h.store.getState().reopenProject(P);
    expect(editor().chapters).toEqual([]);
    put(h.fake, `${P}/project.json`, JSON.stringify({ id: "p", structure: { body: [{ type: "chapter", id: "c9", dir: "the-long-night", children: [] }] } }));
    h.fake.dirs.add(`${P}/content/body/the-long-night`);
    await h.store.getState().reopenProject(P);
    expect(editor().chapters[0]).toMatchObject({ id: "c9", title: "The Long Night", _dirname: "the-long-night" });
    expect(editor().projectTitle).toBe("Untitled Project");
  });

  it("gives the page a turn while it converts a long manuscript", async () => {
    const h = await bookProject();
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 5));
    const order: string[] = [];
    void nextTask().then(() => order.push("turn"));
    await h.store.getState().reopenProject(P);
    order.push("opened");
    expect(order).toEqual(["turn", "opened"]);
    expect(editor().scenes).toHaveLength(3);
  });

  it("keeps the last 20 load timings in memory and in reference/load-timings.json", async () => {
    const h = await bookProject();
    put(h.fake, `${P}/reference/load-timings.json`, JSON.stringify(Array.from({ length: 20 }, (_, i) => ({ loadId: `old${i}` }))));
    await h.store.getState().reopenProject(P);
    await vi.waitFor(() => expect(JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!)[19].loadId).not.toBe("old19"));
    let rows = JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!) as Record<string, unknown>[];
    expect(rows).toHaveLength(20);
    expect(rows[0]!.loadId).toBe("old1");
    expect(rows[19]).toMatchObject({ sceneCount: 3, chapterCount: 2, loadNewFormat_diag: { chapterCount: 2, sceneReadCount: 3 } });
    expect(rows[19]!.loadId).toMatch(/^[A-Za-z0-9_-]{21}$/);
    for (const phase of ["readProjectJson", "loadNewFormat", "loadCharacters", "updateRecentProjectTitle", "totalSync"]) expect(typeof rows[19]![phase]).toBe("number");
    expect(file(h.fake, `${P}/reference/load-timings.json`)).toMatch(/^\[\n {2}\{/);
    for (let i = 0; i < 20; i++) await h.store.getState().reopenProject(P);
    await vi.waitFor(() => expect((JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!) as unknown[]).every((r) => !String((r as { loadId: string }).loadId).startsWith("old"))).toBe(true));
    rows = JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!);
    expect(new Set(rows.map((r) => r.loadId)).size).toBe(20);
    const memory = h.store.getState().loadTimings();
    expect(memory).toHaveLength(20);
    expect(memory.map((r) => r.loadId)).toEqual(rows.map((r) => r.loadId));
  });

  it("a background completion is merged into its own row, and not into another project's file", async () => {
    let finish: () => void = () => {};
    const h = await bookProject(harness({ hooks: { indexManuscript: () => new Promise<void>((r) => (finish = r)) } }));
    await h.store.getState().reopenProject(P);
    await vi.waitFor(() => expect(file(h.fake, `${P}/reference/load-timings.json`)).toBeDefined());
    finish();
    await vi.waitFor(() => expect(JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!).at(-1)).toHaveProperty("ragIndex_bg"));
    const rows = JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!);
    expect(rows.at(-1)).toHaveProperty("sceneCount", 3);
    // Closed before the indexing ends: nothing is added anywhere.
    await h.store.getState().reopenProject(P);
    await vi.waitFor(() => expect(JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!)).toHaveLength(rows.length + 1));
    await h.store.getState().closeProject();
    finish();
    await new Promise((r) => setTimeout(r, 10));
    expect(JSON.parse(file(h.fake, `${P}/reference/load-timings.json`)!).at(-1)).not.toHaveProperty("ragIndex_bg");
  });

  it("a scene listed twice loads once, in any chapter and across chapters, and its other file is kept", async () => {
    const h = harness();
    const chapter = (n: number, children: [string, string][]) => ({ type: "chapter", id: `c${n}`, dir: `ch${n}`, children: children.map(([id, f]) => ({ type: "scene", id, file: f })) });
    put(h.fake, `${P}/project.json`, JSON.stringify({
      id: "p", title: "Twice",
      structure: { body: [chapter(1, [["s1", "001--a.md"]]), chapter(2, [["s2", "001--b.md"], ["s5", "002--e.md"]]), chapter(3, [["s3", "001--c.md"], ["s3", "001--c.md"], ["s4", "002--d.md"]]), chapter(4, [["s5", "001--e.md"]])] },
    }));
    for (const n of [1, 2, 3, 4]) put(h.fake, `${P}/content/body/ch${n}/_meta.yaml`, `id: c${n}\ntitle: Ch ${n}\n`);
    const scene = (path: string, id: string, text: string) => put(h.fake, `${P}/content/body/${path}`, `---\nid: ${id}\ntitle: ${text}\n---\n\n${text}\n`);
    scene("ch1/001--a.md", "s1", "A");
    scene("ch2/001--b.md", "s2", "B");
    scene("ch2/002--e.md", "s5", "E early");
    scene("ch3/001--c.md", "s3", "C");
    scene("ch3/002--d.md", "s4", "D");
    scene("ch4/001--e.md", "s5", "E late");
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(editor().scenes.map((s) => [s.id, s.chapterId, s.title])).toEqual([
      ["s1", "c1", "A"], ["s2", "c2", "B"], ["s3", "c3", "C"], ["s4", "c3", "D"], ["s5", "c4", "E late"],
    ]);
    // The next full save lists each scene once and deletes neither file of the repeated one.
    // Scenes of the chapters that listed the repeated ones are saved, so their folders are cleaned up.
    for (const id of ["s1", "s2", "s4"]) editor().updateSceneContent(id, `<p>New ${id}.</p>`, 2);
    await h.store.getState().save("changes");
    editor().updateScene("s2", { title: "B2" });
    await h.store.getState().saveProject();
    const listed = JSON.stringify(JSON.parse(file(h.fake, `${P}/project.json`)!).structure.body).match(/"type":"scene","id":"\w+"/g);
    expect(listed?.map((e) => e.slice(-3, -1)).sort()).toEqual(["s1", "s2", "s3", "s4", "s5"]);
    expect(file(h.fake, `${P}/content/body/ch2/002--e.md`)).toContain("E early");
    expect(file(h.fake, `${P}/content/body/ch4/001--e.md`)).toContain("E late");
  });
});

describe("recent projects", () => {
  it("keeps one entry per folder and at most five", async () => {
    const h = harness();
    for (const name of ["a", "b", "c", "d", "e", "f"]) await h.dirs.addRecentProject(`/p/${name}`);
    await h.dirs.addRecentProject("\\p\\c\\");
    expect((await h.dirs.getRecentProjects()).map((r) => r.path)).toEqual(["/p/c", "/p/f", "/p/e", "/p/d", "/p/b"]);
    expect(await h.dirs.reopenProject("/p/none")).toBeNull();
  });

  it("a folder opened through Open Project is listed under its book's title, kept when it is opened again", async () => {
    const h = harness();
    put(h.fake, "/books/kettle/project.json", JSON.stringify({ id: "p", title: "The Kettle Road" }));
    h.answers.push("/books/kettle");
    expect(await h.store.getState().openProject()).toBe(true);
    expect((await h.dirs.getRecentProjects())[0]).toMatchObject({ path: "/books/kettle", title: "The Kettle Road" });
    await h.dirs.addRecentProject("/books/kettle");
    expect((await h.dirs.getRecentProjects())[0]).toMatchObject({ path: "/books/kettle", title: "The Kettle Road" });
  });
});

describe("creating from records", () => {
  it("writes an import result as a project that reopens the same, with shared locations", async () => {
    const h = harness();
    const part = createPartRecord({ title: "One" });
    const prologue = createChapterRecord({ chapterType: "prologue" });
    const c1 = createChapterRecord({ partId: part.id });
    const c2 = createChapterRecord({ partId: part.id });
    const scene = (chapterId: string, order: number, title: string, place: string | null) => ({
      ...createSceneRecord({ chapterId, order, title, content: `<p>${title || "x"} text</p>`, wordCount: 2 }),
      _locationName: place,
    });
    const result: ImportResult = {
      parts: [part],
      chapters: [prologue, c1, c2],
      scenes: [scene(prologue.id, 0, "", null), scene(c1.id, 0, "The Harbour", "The Harbour"), scene(c1.id, 1, "", "The Harbour"), scene(c2.id, 0, "", null)],
      frontMatter: [],
      backMatter: [createSection("afterword", "back")],
      warnings: [],
      author: "A. Writer",
    };
    const locations: AnyRecord[] = [];
    const stores: RecordStores = {
      locations: { all: () => locations, load: (r) => locations.splice(0, locations.length, ...r), dirtyIds: () => new Set(), markClean() {}, setFileInfo() {}, clear() {} },
    };
    const g = harness({ fake: h.fake, stores });
    expect(await g.store.getState().createProjectFromImport(result, "Imported", P)).toBe(true);
    expect(editor().chapters.map((c) => c._dirname)).toEqual(["prologue", "chapter", "chapter-2"]);
    expect(h.fake.dirs.has(`${P}/content/frontMatter`)).toBe(false);
    const json = JSON.parse(file(h.fake, `${P}/project.json`)!);
    expect(json.structure.body.map((e: { type: string }) => e.type)).toEqual(["chapter", "part"]);
    expect(locations).toHaveLength(1);
    expect(treeOf(h.fake, `${P}/reference/locations`)).toEqual(["the-harbour.json"]);
    const before = manuscriptOf();
    expect(before[1]!.scenes[0]!.title).toBe("");
    editor().reset();
    await harness({ fake: h.fake }).store.getState().reopenProject(P);
    expect(manuscriptOf()).toEqual(before);
    expect(editor().scenes.filter((s) => s.locationId === locations[0]!.id)).toHaveLength(2);
  });
});
