import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { type FakeFs } from "./fakeFs";
import type { AnyRecord, FolderRecordAdapter } from "./recordFiles";
import { freshProjectStores, projectStoreHarness } from "../../test/projectStoreHarness";

const enc = new TextEncoder();
const dec = new TextDecoder();
const SAGA = "/series/saga";

const editor = () => useEditorStore.getState();
const text = (fake: FakeFs, path: string) => {
  const data = fake.files.get(path);
  return data ? dec.decode(data) : undefined;
};
const json = (fake: FakeFs, path: string) => JSON.parse(text(fake, path) ?? "null") as Record<string, unknown>;
const put = (fake: FakeFs, path: string, body: string) => {
  for (let d = path.slice(0, path.lastIndexOf("/")); d && !fake.dirs.has(d); d = d.slice(0, d.lastIndexOf("/"))) fake.dirs.add(d);
  fake.files.set(path, enc.encode(body));
};

/** A record store over a plain list, as the character and location stores behave for the project store. */
function listStore(): FolderRecordAdapter & { list: AnyRecord[] } {
  const list: AnyRecord[] = [];
  return {
    list,
    all: () => list,
    load: (r) => void list.splice(0, list.length, ...r.map((x) => ({ scope: "book", ...x }))),
    dirtyIds: () => new Set(),
    markClean: () => {},
    setFileInfo: (id, info) => void Object.assign(list.find((r) => r.id === id)!, info),
    clear: () => void list.splice(0),
  };
}

/** A book folder of one chapter with one scene of the given text. */
function putBook(fake: FakeFs, dir: string, id: string, title: string, words: string) {
  put(fake, `${dir}/project.json`, JSON.stringify({
    id, title, version: "2.0", settings: {},
    structure: { frontMatter: [], body: [{ type: "chapter", id: `${id}-c`, dir: "one", children: [{ type: "scene", id: `${id}-s`, file: "001--a.md" }] }], backMatter: [] },
  }));
  put(fake, `${dir}/content/body/one/_meta.yaml`, `id: ${id}-c\ntitle: One\n`);
  put(fake, `${dir}/content/body/one/001--a.md`, `---\nid: ${id}-s\ntitle: A\n---\n\n${words}\n`);
}

function twoBookSeries(withActive = true) {
  const characters = listStore();
  const locations = listStore();
  const h = projectStoreHarness({ root: "/series", stores: { characters, locations } });
  putBook(h.fake, `${SAGA}/books/winter`, "p1", "Winter", "Snow fell.");
  putBook(h.fake, `${SAGA}/books/spring`, "p2", "Spring", "Rain came.");
  put(h.fake, `${SAGA}/series.json`, JSON.stringify({
    id: "s", title: "Saga", ...(withActive ? { activeBookId: "b1" } : {}),
    books: [{ id: "b2", title: "Spring", dirname: "spring", order: 1 }, { id: "b1", title: "Winter", dirname: "winter", order: 0 }],
  }));
  return { ...h, characters, locations };
}

beforeEach(freshProjectStores);
afterEach(() => vi.restoreAllMocks());

describe("series", () => {
  it("a series.json without activeBookId opens its first book", async () => {
    const h = twoBookSeries(false);
    h.answers.push(SAGA);
    expect(await h.store.getState().openProject()).toBe(true);
    expect(h.store.getState().projectHandle).toBe(`${SAGA}/books/spring`);
    expect(useSeriesStore.getState()).toMatchObject({ seriesTitle: "Saga", activeBookId: "b2" });
  });

  it("switching writes series.json before the other book loads; reopening opens that book", async () => {
    const h = twoBookSeries();
    h.answers.push(SAGA);
    expect(await h.store.getState().openProject()).toBe(true);
    expect(editor().projectTitle).toBe("Winter");
    let activeWhenRead: unknown;
    const read = h.fake.readTextFile.bind(h.fake);
    h.fake.readTextFile = async (path: string) => {
      if (path === `${SAGA}/books/spring/project.json`) activeWhenRead ??= json(h.fake, `${SAGA}/series.json`).activeBookId;
      return read(path);
    };
    expect(await h.store.getState().switchBook("b2")).toBe(true);
    expect(activeWhenRead).toBe("b2");
    expect(editor().projectTitle).toBe("Spring");
    expect(editor().scenes.map((s) => s.content)).toEqual(["<p>Rain came.</p>"]);
    expect(h.store.getState()).toMatchObject({ projectHandle: `${SAGA}/books/spring`, isOpeningProject: false });
    expect(useSeriesStore.getState().seriesHandle).toBe(SAGA);

    await h.store.getState().closeProject();
    expect(useSeriesStore.getState().seriesHandle).toBeNull();
    h.answers.push(SAGA);
    expect(await h.store.getState().openProject()).toBe(true);
    expect(editor().projectTitle).toBe("Spring");
    expect(await h.store.getState().switchBook("nope")).toBe(false);

    // A second choice while a switch runs is refused; the first one ends whole.
    const [first, second] = await Promise.all([h.store.getState().switchBook("b1"), h.store.getState().switchBook("b2")]);
    expect([first, second]).toEqual([true, false]);
    expect(h.store.getState().projectHandle).toBe(`${SAGA}/books/winter`);
    expect(editor().projectTitle).toBe("Winter");
    expect(json(h.fake, `${SAGA}/series.json`).activeBookId).toBe("b1");
  });

  it("a switch stops the open book's background work first; a failed save stops the switch and is raised", async () => {
    const steps: string[] = [];
    const characters = listStore();
    const h = projectStoreHarness({
      root: "/series",
      stores: { characters },
      hooks: { cancelIndexing: async () => void steps.push(`cancel ${h.store.getState().projectHandle}`), resetIndex: () => void steps.push("reset") },
    });
    putBook(h.fake, `${SAGA}/books/winter`, "p1", "Winter", "Snow fell.");
    putBook(h.fake, `${SAGA}/books/spring`, "p2", "Spring", "Rain came.");
    put(h.fake, `${SAGA}/series.json`, JSON.stringify({ id: "s", title: "Saga", activeBookId: "b1", books: [{ id: "b1", title: "Winter", dirname: "winter", order: 0 }, { id: "b2", title: "Spring", dirname: "spring", order: 1 }] }));
    h.answers.push(SAGA);
    expect(await h.store.getState().openProject()).toBe(true);
    steps.length = 0;
    expect(await h.store.getState().switchBook("b2")).toBe(true);
    expect(steps.slice(0, 2)).toEqual([`cancel ${SAGA}/books/winter`, "reset"]);

    editor().updateSceneContent(editor().scenes[0]!.id, "<p>Rain came again.</p>", 3);
    h.fake.fault = (op, path) => {
      if (path.includes("/books/spring/content/") && op !== "read" && op !== "exists") throw new Error("disk full");
    };
    await expect(h.store.getState().switchBook("b1")).rejects.toThrow("disk full");
    expect(h.store.getState()).toMatchObject({ projectHandle: `${SAGA}/books/spring`, saveError: "disk full" });
    expect(json(h.fake, `${SAGA}/series.json`).activeBookId).toBe("b2");
    expect(editor().scenes[0]!.content).toBe("<p>Rain came again.</p>");
  });

  it("shared characters and locations join the book's own; a book record of the same id wins", async () => {
    const h = twoBookSeries();
    put(h.fake, `${SAGA}/books/winter/reference/characters/ann.json`, JSON.stringify({ id: "ann", type: "character", name: "Ann (book)" }));
    put(h.fake, `${SAGA}/reference/characters/ann.json`, JSON.stringify({ id: "ann", type: "character", name: "Ann", scope: "series" }));
    put(h.fake, `${SAGA}/reference/characters/tom.json`, JSON.stringify({ id: "tom", type: "character", name: "Tom", created: "2026-01-01T00:00:00.000Z", scope: "series" }));
    put(h.fake, `${SAGA}/reference/locations/port.json`, JSON.stringify({ id: "port", type: "location", name: "Port", scope: "series" }));
    h.answers.push(SAGA);
    expect(await h.store.getState().openProject()).toBe(true);
    expect(h.characters.list.map((c) => [c.name, c.scope])).toEqual([["Ann (book)", "book"], ["Tom", "series"]]);
    expect(h.characters.list[1]).toMatchObject({ createdAt: "2026-01-01T00:00:00.000Z", _filename: "tom.json" });
    expect(h.locations.list.map((l) => [l.name, l.scope])).toEqual([["Port", "series"]]);
    // The other book sees the shared records too.
    expect(await h.store.getState().switchBook("b2")).toBe(true);
    expect(h.characters.list.map((c) => c.name)).toEqual(["Ann", "Tom"]);
  });

  it("creates a series from an existing project, adds books with unique folders, and saves its records", async () => {
    const characters = listStore();
    const locations = listStore();
    const h = projectStoreHarness({ root: "/work", stores: { characters, locations } });
    putBook(h.fake, "/work/winter", "p1", "Winter", "Snow fell.");
    const store = () => h.store.getState();
    expect(await store().createSeries("The Long Saga", "/work", "/work/winter")).toBe(true);
    const folder = "/work/the-long-saga";
    const series = json(h.fake, `${folder}/series.json`) as { books: { id: string }[]; activeBookId: string };
    expect(series).toMatchObject({ title: "The Long Saga", books: [{ title: "Winter", dirname: "winter", order: 0 }] });
    expect(series.activeBookId).toBe(series.books[0]!.id);
    expect(text(h.fake, `${folder}/series.json`)).toContain('\n  "title": "The Long Saga"');
    expect(text(h.fake, `${folder}/books/winter/content/body/one/001--a.md`)).toContain("Snow fell.");
    expect(text(h.fake, "/work/winter/project.json")).toBeDefined();
    for (const dir of ["books", "reference/characters", "reference/locations"]) expect(h.fake.dirs.has(`${folder}/${dir}`)).toBe(true);

    // Without an open series no book can be added.
    expect(await store().addBookToSeries("Spring")).toBeNull();
    h.answers.push(folder);
    expect(await store().openProject()).toBe(true);
    const spring = await store().addBookToSeries("Spring");
    const again = await store().addBookToSeries("Spring");
    expect([spring?.dirname, again?.dirname]).toEqual(["spring", "spring-2"]);
    expect(json(h.fake, `${folder}/books/spring-2/project.json`)).toMatchObject({
      title: "Spring", version: "2.0", settings: {}, structure: { frontMatter: [], body: [], backMatter: [] },
    });
    for (const dir of ["content/body", "content/frontMatter", "content/backMatter", "reference/characters", "reference/locations"])
      expect(h.fake.dirs.has(`${folder}/books/spring-2/${dir}`)).toBe(true);
    expect((json(h.fake, `${folder}/series.json`).books as unknown[]).length).toBe(3);
    // The new book opens from the switcher.
    expect(await store().switchBook(spring!.id)).toBe(true);
    expect(editor().projectTitle).toBe("Spring");

    characters.list.push({ id: "c1", name: "Old Name", scope: "series", createdAt: "t0", modifiedAt: "t1" }, { id: "c2", name: "Own", scope: "book" });
    locations.list.push({ id: "l1", name: "Harbour Town", scope: "series", description: "Grey.", createdAt: "t0", modifiedAt: "t1" });
    await store().saveSeriesCharacter("c1");
    await store().saveSeriesCharacter("c2");
    await store().saveSeriesLocation("l1");
    expect(json(h.fake, `${folder}/reference/characters/old-name.json`)).toMatchObject({ id: "c1", name: "Old Name", scope: "series", created: "t0" });
    expect(Object.keys(json(h.fake, `${folder}/reference/characters/old-name.json`)).slice(7, 9)).toEqual(["confirmed", "scope"]);
    expect(text(h.fake, `${folder}/reference/characters/own.json`)).toBeUndefined();
    expect(Object.keys(json(h.fake, `${folder}/reference/locations/harbour-town.json`))).toEqual(["id", "type", "name", "description", "created", "modified", "scope"]);
    // A renamed series character keeps one file; another of the same name gets its own.
    characters.list[0]!.name = "New Name";
    await store().saveSeriesCharacter("c1");
    expect(text(h.fake, `${folder}/reference/characters/old-name.json`)).toBeUndefined();
    expect(json(h.fake, `${folder}/reference/characters/new-name.json`)).toMatchObject({ id: "c1" });
    characters.list.push({ id: "c3", name: "New Name", scope: "series" });
    await store().saveSeriesCharacter("c3");
    expect(json(h.fake, `${folder}/reference/characters/new-name-2.json`)).toMatchObject({ id: "c3" });
    expect(json(h.fake, `${folder}/reference/characters/new-name.json`)).toMatchObject({ id: "c1" });

    useSeriesStore.getState().updateBook(spring!.id, { title: "Spring Rain" });
    await store().saveSeriesJson();
    expect(JSON.stringify(json(h.fake, `${folder}/series.json`))).toContain("Spring Rain");
  });

  it("a failed create says so and gives false", async () => {
    const h = projectStoreHarness({ root: "/work" });
    expect(await h.store.getState().createSeries("Saga", "/work", "/work/missing")).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Failed to create series:", expect.anything());
  });
});
