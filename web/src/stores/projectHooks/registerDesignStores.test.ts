import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_TEMPLATE, cloneStyleTemplate } from "@proselane/shared/models/styleTemplate.js";
import { useEditorStore } from "../editorStore";
import { useOrnamentStore } from "../ornamentStore";
import { useStyleStore } from "../styleStore";
import { serializeStyleTemplate } from "../styleStorePersistence";
import { createFakeFs } from "../../services/project/fakeFs";
import { createDeleteStyleTemplateFile, designStoreHooks } from "./registerDesignStores";
import { hasUnsavedWork } from "../unsavedWork";
import { projectStoreHarness } from "../../test/projectStoreHarness";

const ROOT = "/books";
const P = `${ROOT}/winter`;
const enc = new TextEncoder();
const dec = new TextDecoder();
type Fake = ReturnType<typeof createFakeFs>;

function harness(fake: Fake = createFakeFs()) {
  const { fs, store } = projectStoreHarness({ fake, hooks: designStoreHooks(), root: ROOT });
  return { fake, fs, store };
}

const text = (fake: Fake, path: string) => {
  const data = fake.files.get(path);
  return data ? dec.decode(data) : undefined;
};
const put = (fake: Fake, path: string, body: string) => {
  for (let d = path.slice(0, path.lastIndexOf("/")); d && !fake.dirs.has(d); d = d.slice(0, d.lastIndexOf("/"))) fake.dirs.add(d);
  fake.files.set(path, enc.encode(body));
};
const manifest = (fake: Fake) => JSON.parse(text(fake, `${P}/project.json`)!) as { settings: Record<string, unknown> };

/** Final paths written by atomic renames, in order; the marker and the load's timing file left out. */
function recordWrites(fake: Fake) {
  const written: string[] = [];
  fake.fault = (op, path) => {
    if (op !== "rename" || !/\.pl-tmp-/.test(path)) return;
    const final = path.replace(/\.pl-tmp-\d+-[a-z0-9]+$/, "");
    if (!final.endsWith("/proselane-txn.json")) written.push(final);
  };
  return written;
}

const style = () => useStyleStore.getState();
const ornaments = () => useOrnamentStore.getState();
const mine = { ...cloneStyleTemplate(DEFAULT_TEMPLATE, "Mine"), id: "tpl-mine" };
const ornament = { id: "img-a1b2c3d4", name: "Leaf", type: "image", value: "assets/ornaments/img-a1b2c3d4.png", category: "custom", tags: ["leaf"] };

/** A saved project whose project.json holds a custom template choice, overrides and an ornament. */
async function designedProject() {
  const first = harness();
  await first.store.getState().createProject("Winter", P);
  await first.store.getState().closeProject();
  const json = manifest(first.fake);
  json.settings.activeTemplateId = mine.id;
  json.settings.styleOverrides = { [mine.id]: { paragraph: { typography: { fontSize: 13 } } } };
  json.settings.customOrnaments = [ornament];
  put(first.fake, `${P}/project.json`, JSON.stringify(json));
  put(first.fake, `${P}/styles/${mine.id}.json`, serializeStyleTemplate(mine));
  const h = harness(first.fake);
  expect(await h.store.getState().reopenProject(P)).toBe(true);
  return h;
}

beforeEach(() => {
  useEditorStore.getState().reset();
  style().clearTemplates();
  ornaments().clearProjectOrnaments();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("the book design with the project", () => {
  it("opening a project loads its templates, active template, overrides and custom ornaments", async () => {
    await designedProject();
    expect(style().templates.map((t) => [t.id, t._filename ?? null])).toEqual([
      ["builtin-classic", null],
      [mine.id, `${mine.id}.json`],
    ]);
    expect(style().activeTemplateId).toBe(mine.id);
    expect(style().getUserOverride("paragraph", "typography", "fontSize")).toBe(13);
    expect(ornaments().customOrnaments).toEqual([{ id: ornament.id, name: "Leaf", type: "image", value: ornament.value, tags: ["custom", "leaf"] }]);
    expect(style().isDirty()).toBe(false);
    expect(ornaments().customOrnamentsDirty).toBe(false);
  });

  it("a style change counts as unsaved, and the incremental save writes only project.json", async () => {
    const h = await designedProject();
    expect(hasUnsavedWork()).toBe(false);
    const written = recordWrites(h.fake);
    style().setOverride("paragraph", "typography", "fontSize", 14);
    expect(hasUnsavedWork()).toBe(true);
    await h.store.getState().saveDirty();
    expect(written).toEqual([`${P}/project.json`]);
    expect(manifest(h.fake).settings).toMatchObject({
      activeTemplateId: mine.id,
      styleOverrides: { [mine.id]: { paragraph: { typography: { fontSize: 14 } } } },
      customOrnaments: [expect.objectContaining({ id: ornament.id })],
    });
    expect(style().overridesDirty).toBe(false);
    expect(hasUnsavedWork()).toBe(false);
  });

  it("a changed template is written to its file before project.json, and nothing of the manuscript", async () => {
    const h = await designedProject();
    const written = recordWrites(h.fake);
    style().updateTemplate(mine.id, { name: "Mine, revised" });
    await h.store.getState().saveDirty();
    expect(written).toEqual([`${P}/styles/${mine.id}.json`, `${P}/project.json`]);
    const file = JSON.parse(text(h.fake, `${P}/styles/${mine.id}.json`)!);
    expect(file.name).toBe("Mine, revised");
    expect(file).not.toHaveProperty("_filename");
    expect(style().dirtyTemplateIds.size).toBe(0);
  });

  it("a clone made during the session is saved as styles/<id>.json and loads again", async () => {
    const h = await designedProject();
    const id = style().cloneTemplate(mine.id, "Second")!;
    await h.store.getState().saveProject();
    expect(text(h.fake, `${P}/styles/${id}.json`)).toBeDefined();
    await h.store.getState().closeProject();
    await harness(h.fake).store.getState().reopenProject(P);
    expect(style().activeTemplateId).toBe(id);
    expect(style().getUserOverride("paragraph", "typography", "fontSize")).toBe(13);
  });

  it("an ornament change is saved in project.json and marked clean", async () => {
    const h = await designedProject();
    ornaments().removeCustomOrnament(ornament.id);
    expect(hasUnsavedWork()).toBe(true);
    await h.store.getState().saveDirty();
    expect(manifest(h.fake).settings).not.toHaveProperty("customOrnaments");
    expect(ornaments().customOrnamentsDirty).toBe(false);
  });

  it("a template id that makes no safe file name is not written and does not stop the save", async () => {
    const h = await designedProject();
    const evil = { ...mine, id: "../../escape", _filename: undefined };
    useStyleStore.setState((s) => ({ templates: [...s.templates, evil], dirtyTemplateIds: new Set([evil.id]) }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    style().setOverride("paragraph", "typography", "fontSize", 15);
    await h.store.getState().saveDirty();
    expect(h.store.getState().saveError).toBeNull();
    expect([...h.fake.files.keys()].some((k) => k.includes("escape"))).toBe(false);
    expect(manifest(h.fake).settings.styleOverrides).toMatchObject({ [mine.id]: { paragraph: { typography: { fontSize: 15 } } } });
  });

  it("deleting a template removes its file; closing clears both stores", async () => {
    const h = await designedProject();
    const remove = createDeleteStyleTemplateFile(h.fs, () => h.store.getState().projectHandle);
    expect(await remove(mine.id)).toBe(mine.id);
    expect(h.fake.files.has(`${P}/styles/${mine.id}.json`)).toBe(false);
    expect(style().activeTemplateId).toBe("builtin-classic");
    await h.store.getState().closeProject();
    expect(style().templates.map((t) => t.id)).toEqual(["builtin-classic"]);
    expect(style().overrides).toEqual({});
    expect(ornaments().customOrnaments).toEqual([]);
  });

  it("an unreadable template file is skipped, the others load and the active choice is kept", async () => {
    const first = await designedProject();
    await first.store.getState().closeProject();
    put(first.fake, `${P}/styles/broken.json`, "{ not json");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await harness(first.fake).store.getState().reopenProject(P);
    expect(style().templates.map((t) => t.id)).toEqual(["builtin-classic", mine.id]);
    expect(style().activeTemplateId).toBe(mine.id);
    expect(warn).toHaveBeenCalled();
  });
});

describe("the close guard", () => {
  it("counts unsaved custom ornaments until they are saved", async () => {
    const { hasUnsavedEdits } = await import("../unsavedWork");
    const h = await designedProject();
    expect(hasUnsavedEdits()).toBe(false);
    ornaments().removeCustomOrnament(ornament.id);
    expect(hasUnsavedEdits()).toBe(true);
    await h.store.getState().saveDirty();
    expect(hasUnsavedEdits()).toBe(false);
  });
});
