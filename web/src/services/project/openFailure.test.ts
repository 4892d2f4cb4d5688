// Opens that fail leave nothing to save over; damaged entries are left out and kept.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { type HarnessOptions, freshProjectStores, projectStoreHarness } from "../../test/projectStoreHarness";
import type { FakeFs } from "./fakeFs";

const ROOT = "/books";
const P = `${ROOT}/winter`;
const OTHER = `${ROOT}/spring`;
const enc = new TextEncoder();
const dec = new TextDecoder();

const harness = (options: Omit<HarnessOptions, "root"> = {}) => projectStoreHarness({ ...options, root: ROOT });
const editor = () => useEditorStore.getState();
const text = (fake: FakeFs, path: string) => {
  const data = fake.files.get(path);
  return data ? dec.decode(data) : undefined;
};
const put = (fake: FakeFs, path: string, content: string | Uint8Array) => {
  for (let d = path.slice(0, path.lastIndexOf("/")); d && !fake.dirs.has(d); d = d.slice(0, d.lastIndexOf("/"))) fake.dirs.add(d);
  fake.files.set(path, typeof content === "string" ? enc.encode(content) : content);
};
const scene = (id: string, title: string, body: string) => `---\nid: ${id}\ntitle: ${title}\n---\n\n${body}\n`;
const WRITES = new Set(["writeFileAtomic", "writeTextFileAtomic", "rename", "remove", "mkdir", "writeFile", "writeTextFile"]);
const writesUnder = (fake: FakeFs, folder: string) =>
  fake.calls.filter((c) => WRITES.has(c.op) && (c.path === folder || c.path.startsWith(`${folder}/`)));

/** Two chapters with one scene each, a preface, and `extra` spliced into the body between them. */
function writeBook(fake: FakeFs, folder: string, extra: unknown[] = []) {
  const manifest = {
    id: "p",
    title: "Winter",
    structure: {
      frontMatter: [{ type: "preface", id: "f1", file: "001--preface.md" }],
      body: [
        { type: "chapter", id: "c1", dir: "arrival", children: [{ type: "scene", id: "s1", file: "001--dawn.md" }] },
        ...extra,
        { type: "chapter", id: "c2", dir: "departure", children: [{ type: "scene", id: "s2", file: "001--noon.md" }] },
      ],
      backMatter: [],
    },
  };
  put(fake, `${folder}/project.json`, JSON.stringify(manifest, null, 2));
  put(fake, `${folder}/content/body/arrival/_meta.yaml`, "id: c1\ntitle: Arrival\n");
  put(fake, `${folder}/content/body/arrival/001--dawn.md`, scene("s1", "Dawn", "Snow fell."));
  put(fake, `${folder}/content/body/departure/_meta.yaml`, "id: c2\ntitle: Departure\n");
  put(fake, `${folder}/content/body/departure/001--noon.md`, scene("s2", "Noon", "Sun."));
  put(fake, `${folder}/content/frontMatter/001--preface.md`, "---\nid: f1\ntype: preface\n---\n\nBefore.\n");
  return manifest;
}

beforeEach(freshProjectStores);
afterEach(() => vi.restoreAllMocks());

describe("an open that fails", () => {
  const DAMAGED: [string, string, RegExp][] = [
    ["a trailing comma", '{ "id": "p", "title": "Winter", }', /project\.json\) is damaged \(it is not valid JSON\)/],
    ["an array", "[]", /does not describe a project/],
    ["null", "null", /does not describe a project/],
    ["an empty file", "", /is damaged/],
  ];

  it.each(DAMAGED)("with %s leaves no project open, and saving afterwards writes nothing", async (_name, manifest, worded) => {
    const h = harness();
    put(h.fake, `${P}/project.json`, manifest);
    put(h.fake, `${P}/content/body/arrival/001--dawn.md`, scene("s1", "Dawn", "Snow fell."));
    put(h.fake, `${P}/proselane-txn.json`, JSON.stringify({ operation: "saveProject" }));
    const before = h.fake.files.get(`${P}/project.json`);
    h.answers.push(P);
    h.fake.calls.length = 0;

    expect(await h.store.getState().openProject()).toBe(false);
    const s = h.store.getState();
    expect(s).toMatchObject({ projectHandle: null, isOpeningProject: false, interruptedTransaction: null });
    expect(s.openFailure).toMatch(worded);
    expect(s.openFailure).toContain("“winter”");
    expect(s.openFailure).not.toMatch(/JSON Parse|Unexpected|SyntaxError/);

    // Ctrl+S, autosave and the close guard all go through these.
    await s.save("all");
    await s.save("changes");
    await s.saveProjectJson();
    await s.closeProject();
    expect(h.fake.files.get(`${P}/project.json`)).toBe(before);
    expect(writesUnder(h.fake, P)).toEqual([]);
  });

  it("keeps the project that was open before, untouched and usable", async () => {
    const h = harness();
    writeBook(h.fake, OTHER);
    put(h.fake, `${P}/project.json`, '{ "id": "p", "structure": { "body": [], }, }');
    expect(await h.store.getState().reopenProject(OTHER)).toBe(true);
    editor().updateSceneContent("s1", "<p>Edited before.</p>", 2);
    h.answers.push(P);

    expect(await h.store.getState().openProject()).toBe(false);
    expect(h.store.getState()).toMatchObject({ projectHandle: OTHER, saveError: null });
    expect(h.store.getState().openFailure).toMatch(/“winter” could not be opened/);
    expect(editor().chapters.map((c) => c.id)).toEqual(["c1", "c2"]);
    expect(editor().dirtySceneIds.has("s1")).toBe(true);

    await h.store.getState().save("all");
    expect(text(h.fake, `${OTHER}/content/body/arrival/001--dawn.md`)).toContain("Edited before.");
    expect(writesUnder(h.fake, P)).toEqual([]);
  });

  it("of a series with a damaged series.json says so and keeps the open project", async () => {
    const h = harness();
    writeBook(h.fake, OTHER);
    put(h.fake, "/series/saga/series.json", '{ "id": "s", "books": [ ], }');
    expect(await h.store.getState().reopenProject(OTHER)).toBe(true);
    h.answers.push("/series/saga");
    expect(await h.store.getState().openProject()).toBe(false);
    expect(h.store.getState().projectHandle).toBe(OTHER);
    expect(h.store.getState().openFailure).toBe("“saga” could not be opened: its series file (series.json) is damaged (it is not valid JSON). Nothing was changed on disk.");
    expect(useSeriesStore.getState().seriesHandle).toBeNull();
  });

  it("that fails after the previous project was closed shows the start screen, with nothing to save", async () => {
    const h = harness();
    writeBook(h.fake, OTHER);
    writeBook(h.fake, P);
    expect(await h.store.getState().reopenProject(OTHER)).toBe(true);
    // The manifest reads once for the check, then fails while loading.
    let reads = 0;
    h.fake.fault = (op, path) => {
      if (op === "readFile" && path === `${P}/project.json` && ++reads === 2) throw new Error("Input/output error");
    };
    const before = h.fake.files.get(`${P}/project.json`);
    h.answers.push(P);
    h.fake.calls.length = 0;

    expect(await h.store.getState().openProject()).toBe(false);
    expect(h.store.getState().projectHandle).toBeNull();
    expect(h.store.getState().openFailure).toMatch(/could not be read \(it could not be read\)|could not be read/);
    expect(editor().chapters).toEqual([]);
    await h.store.getState().save("all");
    await h.store.getState().closeProject();
    expect(h.fake.files.get(`${P}/project.json`)).toBe(before);
    expect(writesUnder(h.fake, P)).toEqual([]);
  });
});

describe("damaged entries of the structure", () => {
  const LINKED = { type: "chapter", id: "c3", dir: "linked", children: [{ type: "scene", id: "s3", file: "001--x.md" }] };
  const LOST = { type: "chapter", id: "c3", dir: "lost", children: [{ type: "scene", id: "s3", file: "001--x.md" }] };
  // The chapters shown: a chapter whose folder is missing or refused opens as the substitute
  // record named after its folder, without its scenes, which stay listed.
  const CASES: [string, unknown, RegExp, string[]][] = [
    ["null", null, /damaged entry at position 2/, ["c1", "c2"]],
    ["a number", 42, /damaged entry at position 2/, ["c1", "c2"]],
    ["an unknown type", { type: "mystery", id: "m" }, /damaged entry at position 2/, ["c1", "c2"]],
    ["an unsafe folder", { type: "chapter", id: "c3", dir: "../outside", children: [] }, /folder name is not allowed/, ["c1", "c2"]],
    ["a missing folder", LOST, /chapter folder “lost” is missing: the chapter opens as “Lost” without its text, and its scene stays listed in the project/, ["c1", "c3", "c2"]],
    ["a refused folder", LINKED, /chapter folder “linked” could not be read \(it is a symbolic link.*\): the chapter opens as “Linked” without its text/, ["c1", "c3", "c2"]],
  ];

  it.each(CASES)("%s is left out with a warning, the rest opens, and saving keeps the entry", async (_name, bad, warning, shown) => {
    const h = harness();
    writeBook(h.fake, P, [bad]);
    // A folder the native side refuses: what lies behind it is never read, written or deleted.
    put(h.fake, `${P}/content/body/linked/_meta.yaml`, "id: c3\ntitle: Linked\n");
    put(h.fake, `${P}/content/body/linked/001--x.md`, scene("s3", "X", "Outside."));
    put(h.fake, `${P}/content/body/linked/notes.md`, "my notes");
    h.fake.fault = (_op, path) => {
      if (path.startsWith(`${P}/content/body/linked/`)) throw new Error(`failed to open ${path}: content/body/linked is a symbolic link`);
    };
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(editor().chapters.map((c) => c.id)).toEqual(shown);
    expect(editor().scenes.map((s) => s.id)).toEqual(["s1", "s2"]);
    const warnings = h.store.getState().loadWarnings;
    expect(warnings).toHaveLength(1);
    expect(warnings[0]).toMatch(warning);

    // A new chapter named like the skipped folder gets a folder of its own.
    const dir = (bad as { dir?: unknown } | null)?.dir;
    const added = editor().addChapter();
    editor().updateChapter(added, { title: typeof dir === "string" && !dir.includes("/") ? dir : "Fresh" });
    editor().updateSceneContent("s1", "<p>Snow fell again.</p>", 3);
    await h.store.getState().saveProject();
    await h.store.getState().saveProject();
    const body = JSON.parse(text(h.fake, `${P}/project.json`)!).structure.body as unknown[];
    // Kept whole, as a chapter of its own (in the part that holds every chapter) or as the entry it was.
    const entries = body.flatMap((e) => [e, ...((e as { type?: string; children?: unknown[] })?.type === "part" ? (e as { children: unknown[] }).children : [])]);
    expect(entries.filter((e) => JSON.stringify(e) === JSON.stringify(bad))).toHaveLength(1);
    expect(editor().chapters.find((c) => c.id === added)!._dirname).not.toBe(dir);
    expect(text(h.fake, `${P}/content/body/linked/notes.md`)).toBe("my notes");
    expect(text(h.fake, `${P}/content/body/linked/001--x.md`)).toContain("Outside.");

    // Opened again: the same manuscript, the same one warning.
    editor().reset();
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(editor().chapters.map((c) => c.id)).toEqual([...shown, added]);
    expect(editor().scenes.find((s) => s.id === "s1")?.content).toBe("<p>Snow fell again.</p>");
    expect(h.store.getState().loadWarnings).toHaveLength(1);
  });

  it("damaged scene and section entries are left out, listed, and written back in place", async () => {
    const h = harness();
    const manifest = writeBook(h.fake, P);
    (manifest.structure.body[0] as { children: unknown[] }).children.push(null, { type: "note" });
    manifest.structure.frontMatter.unshift(null as never);
    put(h.fake, `${P}/project.json`, JSON.stringify(manifest));
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(editor().scenes.map((s) => s.id)).toEqual(["s1", "s2"]);
    expect(editor().frontMatter.map((s) => s.id)).toEqual(["f1"]);
    expect(h.store.getState().loadWarnings).toEqual([
      "a damaged scene entry of the chapter “Arrival”",
      "a damaged scene entry of the chapter “Arrival”",
      "a damaged entry of the front matter",
    ]);
    editor().updateSceneContent("s1", "<p>Snow fell again.</p>", 3);
    await h.store.getState().saveProject();
    const saved = JSON.parse(text(h.fake, `${P}/project.json`)!).structure;
    const arrival = saved.body[0].children.find((c: { id: string }) => c.id === "c1");
    expect(arrival.children).toEqual([{ type: "scene", id: "s1", file: "001--dawn.md" }, null, { type: "note" }]);
    expect(saved.frontMatter).toEqual([null, { type: "preface", id: "f1", file: "001--preface.md" }]);
  });
});

describe("byte-order marks", () => {
  it("project.json, _meta.yaml and scene files with a UTF-8 mark open", async () => {
    const h = harness();
    writeBook(h.fake, P);
    const bom = (path: string) => put(h.fake, path, new Uint8Array([0xef, 0xbb, 0xbf, ...h.fake.files.get(path)!]));
    bom(`${P}/project.json`);
    bom(`${P}/content/body/arrival/_meta.yaml`);
    bom(`${P}/content/body/arrival/001--dawn.md`);
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(editor().projectTitle).toBe("Winter");
    expect(editor().chapters[0]).toMatchObject({ id: "c1", title: "Arrival" });
    expect(editor().scenes[0]).toMatchObject({ id: "s1", content: "<p>Snow fell.</p>" });
    expect(h.store.getState().loadWarnings).toEqual([]);
  });
});
