// Broken project files: a manifest that cannot be read whole is refused and never saved over; a
// scene or chapter file that cannot be read opens with a message and stays on disk as it was.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { freshProjectStores, projectStoreHarness } from "../../test/projectStoreHarness";
import type { FakeFs } from "./fakeFs";

const ROOT = "/books";
const P = `${ROOT}/winter`;
const enc = new TextEncoder();
const dec = new TextDecoder();
const editor = () => useEditorStore.getState();

const put = (fake: FakeFs, path: string, content: string) => {
  for (let d = path.slice(0, path.lastIndexOf("/")); d && !fake.dirs.has(d); d = d.slice(0, d.lastIndexOf("/"))) fake.dirs.add(d);
  fake.files.set(path, enc.encode(content));
};
const text = (fake: FakeFs, path: string) => dec.decode(fake.files.get(path)!);
const scene = (id: string, title: string, body: string) => `---\nid: ${id}\ntitle: ${title}\nstatus: draft\n---\n\n${body}\n`;

/** Every file under the project folder with its bytes as text. */
const folder = (fake: FakeFs) => new Map([...fake.files].filter(([p]) => p.startsWith(`${P}/`)).map(([p, b]) => [p, dec.decode(b)]));

function manifest() {
  return {
    id: "p",
    title: "Winter",
    version: "2.0",
    settings: { ai: { mode: "passive" } },
    structure: {
      frontMatter: [{ type: "preface", id: "f1", file: "001--preface.md" }],
      body: [
        {
          type: "part", id: "pt", title: "One", children: [
            { type: "chapter", id: "c1", dir: "arrival", children: [{ type: "scene", id: "s1", file: "001--dawn.md" }, { type: "scene", id: "s2", file: "002--dusk.md" }] },
            { type: "chapter", id: "c2", dir: "departure", children: [{ type: "scene", id: "s3", file: "001--noon.md" }] },
          ],
        },
      ],
      backMatter: [],
    },
  };
}

function writeBook(fake: FakeFs, change: (m: ReturnType<typeof manifest>) => unknown = (m) => m) {
  put(fake, `${P}/project.json`, JSON.stringify(change(manifest()), null, 2));
  put(fake, `${P}/content/body/arrival/_meta.yaml`, "id: c1\ntitle: Arrival\nstatus: draft\n");
  put(fake, `${P}/content/body/arrival/001--dawn.md`, scene("s1", "Dawn", "Snow fell."));
  put(fake, `${P}/content/body/arrival/002--dusk.md`, scene("s2", "Dusk", "Dark came."));
  put(fake, `${P}/content/body/departure/_meta.yaml`, "id: c2\ntitle: Departure\nstatus: draft\n");
  put(fake, `${P}/content/body/departure/001--noon.md`, scene("s3", "Noon", "Sun."));
  put(fake, `${P}/content/frontMatter/001--preface.md`, "---\nid: f1\ntype: preface\n---\n\nBefore.\n");
}

/** Everything that could write: Ctrl+S, autosave, the settings save, closing. */
async function trySaving(h: ReturnType<typeof projectStoreHarness>) {
  const s = h.store.getState();
  await s.save("all").catch(() => {});
  await s.save("changes");
  await s.saveProjectJson();
  await s.closeProject();
}

beforeEach(freshProjectStores);
afterEach(() => vi.restoreAllMocks());

type Change = (m: ReturnType<typeof manifest>) => unknown;
const structure = (m: ReturnType<typeof manifest>) => m.structure as Record<string, unknown>;
const part = (m: ReturnType<typeof manifest>) => m.structure.body[0] as Record<string, unknown> & { children: Record<string, unknown>[] };

describe("a project file that cannot be read whole", () => {
  const CASES: [string, Change, string][] = [
    ["structure is a text", (m) => ({ ...m, structure: "abc" }), "cannot be read whole (“structure” should be an object but is a text)"],
    ["the body is an object", (m) => (structure(m).body = {}, m), "cannot be read whole (“structure.body” should be a list but is an object)"],
    ["the front matter is a number", (m) => (structure(m).frontMatter = 3, m), "cannot be read whole (“structure.frontMatter” should be a list but is a number)"],
    ["the title is a number", (m) => ({ ...m, title: 5 }), "cannot be read whole (“title” should be a text but is a number)"],
    ["the author is a list", (m) => ({ ...m, author: ["A"] }), "cannot be read whole (“author” should be a text but is a list)"],
    ["a chapter's children are a text", (m) => (part(m).children[0]!.children = "x", m), "cannot be read whole (“structure.body[0].children[0].children” should be a list but is a text)"],
    ["a part's children are a text", (m) => (part(m).children = "x" as never, m), "cannot be read whole (“structure.body[0].children” should be a list but is a text)"],
    ["a part's title is true", (m) => (part(m).title = true, m), "cannot be read whole (“structure.body[0].title” should be a text but is true)"],
    ["a chapter outside a part has an object as id", (m) => (structure(m).body = [{ type: "chapter", id: {}, dir: "arrival", children: [] }], m), "cannot be read whole (“structure.body[0].id” should be a text but is an object)"],
    ["the settings are a list", (m) => ({ ...m, settings: [] }), "cannot be read whole (“settings” should be an object but is a list)"],
    ["a setting has the wrong kind", (m) => ({ ...m, settings: { sidebarWidth: "wide" } }), "cannot be read whole (“settings.sidebarWidth” should be a number but is a text)"],
    ["an AI setting has the wrong kind", (m) => ({ ...m, settings: { ai: { proofreadDisabledCategories: "all" } } }), "cannot be read whole (“settings.ai.proofreadDisabledCategories” should be a list but is a text)"],
    ["the title is too long", (m) => ({ ...m, title: "Winter ".repeat(3000) }), "cannot be read whole (“title” is 21,000 characters long, where it may have up to 10,000)"],
    ["a part's title is too long", (m) => (part(m).title = "One ".repeat(3000), m), "cannot be read whole (“structure.body[0].title” is 12,000 characters long, where it may have up to 10,000)"],
    ["the version is newer", (m) => ({ ...m, version: "99.0" }), "is of format version 99.0, made by a newer version of Proselane; this version reads format 2.0 and older"],
    ["the version is a newer minor one", (m) => ({ ...m, version: "2.1" }), "is of format version 2.1, made by a newer version of Proselane; this version reads format 2.0 and older"],
    ["the version is a newer number", (m) => ({ ...m, version: 3 }), "is of format version 3, made by a newer version of Proselane; this version reads format 2.0 and older"],
    ["the version is unknown", (m) => ({ ...m, version: "two" }), "names a format version this version of Proselane does not know (“two”); it reads format 2.0 and older"],
    ["the version is an object", (m) => ({ ...m, version: {} }), "cannot be read whole (“version” should be a text but is an object)"],
  ];

  it.each(CASES)("(%s) is refused with a message, and the folder is the same byte for byte after every save", async (_name, change, words) => {
    const h = projectStoreHarness({ root: ROOT });
    writeBook(h.fake, change);
    const before = folder(h.fake);

    expect(await h.store.getState().reopenProject(P)).toBe(false);
    const s = h.store.getState();
    expect(s.projectHandle).toBeNull();
    expect(s.openFailure).toBe(`“winter” could not be opened: its project file (project.json) ${words}. Nothing was changed on disk.`);
    expect(editor().chapters).toEqual([]);

    await trySaving(h);
    expect(folder(h.fake)).toEqual(before);
  });

  const OPENS: [string, Change][] = [
    ["no version", (m) => ({ ...m, version: undefined })],
    ["an older version", (m) => ({ ...m, version: "1.0" })],
    ["null members", (m) => ({ ...m, subtitle: null, author: null, settings: null })],
    ["no structure", (m) => ({ ...m, structure: undefined })],
  ];

  it.each(OPENS)("with %s opens", async (_name, change) => {
    const h = projectStoreHarness({ root: ROOT });
    writeBook(h.fake, change);
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(h.store.getState().openFailure).toBeNull();
  });
});

describe("a file of the manuscript that cannot be read", () => {
  const ALIASES = `---\nid: s2\ntitle: Dusk\na: &a [x, x, x, x, x, x, x, x, x, x]\n${Array.from({ length: 8 }, (_, i) => `b${i}: &b${i} [${Array(10).fill(i === 0 ? "*a" : `*b${i - 1}`).join(", ")}]`).join("\n")}\n---\n\nDark came.\n`;
  const CASES: [string, string, string, string][] = [
    ["a scene header without its closing line", "content/body/arrival/002--dusk.md", "---\nid: s2\ntitle: Dusk\n\nDark came.\n", "the scene file “arrival/002--dusk.md” could not be read (its header has no closing “---” line)"],
    ["a scene header of many YAML aliases", "content/body/arrival/002--dusk.md", ALIASES, "the scene file “arrival/002--dusk.md” could not be read (its header uses more YAML aliases (“*name”) than this program reads)"],
    ["a scene header that is not YAML", "content/body/arrival/002--dusk.md", "---\nid: s2\ntitle: [Dusk\n---\n\nDark came.\n", "the scene file “arrival/002--dusk.md” could not be read (its header is not valid YAML"],
    ["a scene header that is a list", "content/body/arrival/002--dusk.md", "---\n- s2\n- Dusk\n---\n\nDark came.\n", "the scene file “arrival/002--dusk.md” could not be read (its header is a list, not a list of fields)"],
    ["an unassigned scene header without its closing line", "content/body/_unassigned/loose.md", "---\nid: s9\ntitle: Loose\n\nAlone.\n", "the scene file “_unassigned/loose.md” could not be read (its header has no closing “---” line)"],
    ["a front-matter header without its closing line", "content/frontMatter/001--preface.md", "---\nid: f1\ntype: preface\n\nBefore.\n", "the front matter file “001--preface.md” could not be read (its header has no closing “---” line)"],
    ["a scene too large for the editor", "content/body/arrival/002--dusk.md", `---\nid: s2\ntitle: Dusk\n---\n\n${"Dark came. ".repeat(4_900_000)}\n`, "the scene file “arrival/002--dusk.md” could not be read (it is too large: 51.4 MB, larger than the 50.0 MB a scene or section may have. To edit its text, split a copy of the file in a text editor into files of less than 50.0 MB each and bring them in together with Import Manuscript, where each “# ” heading starts a chapter and each “* * *” line a scene)"],
    ["a scene title too long for the editor", "content/body/arrival/002--dusk.md", `---\nid: s2\ntitle: ${"Dusk".repeat(3000)}\n---\n\nDark came.\n`, "the scene file “arrival/002--dusk.md” could not be read (its title is 12,000 characters long; a title may have up to 10,000)"],
    ["chapter details too large to read", "content/body/departure/_meta.yaml", `id: c2\ntitle: ${"Departure ".repeat(2_000_000)}\n`, "the chapter details “departure/_meta.yaml” could not be read (it is too large: 19.1 MB, where chapter details may have up to 1.0 MB); the chapter opens as “Departure”"],
    ["a chapter title too long", "content/body/departure/_meta.yaml", `id: c2\ntitle: ${"Departure ".repeat(1500)}x\n`, "the chapter details “departure/_meta.yaml” could not be read (the chapter's title is 15,001 characters long; a title may have up to 10,000)"],
    ["chapter details that are not YAML", "content/body/departure/_meta.yaml", "id: c2\ntitle: [Departure\n", "the chapter details “departure/_meta.yaml” could not be read (it is not valid YAML"],
    ["chapter details that are a list", "content/body/departure/_meta.yaml", "- c2\n- Departure\n", "the chapter details “departure/_meta.yaml” could not be read (it is a list, not a list of fields); the chapter opens as “Departure”"],
  ];

  it.each(CASES)("(%s) opens with a message; saves leave it as it was", async (_name, path, broken, words) => {
    const h = projectStoreHarness({ root: ROOT });
    writeBook(h.fake);
    put(h.fake, `${P}/${path}`, broken);
    const before = folder(h.fake);

    expect(await h.store.getState().reopenProject(P)).toBe(true);
    const warnings = h.store.getState().loadWarnings;
    expect(warnings).toHaveLength(1);
    expect(warnings[0]).toContain(words);
    expect(warnings[0]).not.toMatch(/could not be read \(it could not be read\)/);
    // A damaged scene is not opened as an untitled one.
    expect(editor().scenes.some((s) => s.title === "" || s.id === "s2" && s.title !== "Dusk")).toBe(false);

    // Edits of its neighbours, a new scene beside it and full and incremental saves.
    editor().updateSceneContent("s1", "<p>Snow fell again.</p>", 3);
    await h.store.getState().save("changes");
    editor().addScene("c1");
    editor().updateSceneContent("s3", "<p>Sun again.</p>", 2);
    await h.store.getState().save("all");
    await h.store.getState().closeProject();

    const after = folder(h.fake);
    expect(after.get(`${P}/${path}`)).toBe(broken);
    const changed = [...after.keys()].filter((p) => before.get(p) !== after.get(p)).sort();
    expect(changed.filter((p) => !/001--dawn\.md$|001--noon\.md$|project\.json$|reference\/load-timings\.json$|\/00[23]--untitled\.md$|\/00[23]--scene-\d+\.md$/.test(p))).toEqual([]);
    expect([...before.keys()].filter((p) => !after.has(p))).toEqual([]);
    // The damaged scene keeps its entry, with its id and file, in its place.
    const saved = JSON.parse(text(h.fake, `${P}/project.json`)).structure.body[0].children[0].children;
    expect(saved.slice(0, 2)).toEqual([{ type: "scene", id: "s1", file: "001--dawn.md" }, { type: "scene", id: "s2", file: "002--dusk.md" }]);

    if (path.endsWith("_meta.yaml")) {
      // Changing the chapter's details writes them anew and keeps what could not be read beside them.
      expect(await h.store.getState().reopenProject(P)).toBe(true);
      editor().updateChapter("c2", { synopsis: "They left." });
      await h.store.getState().save("changes");
      expect(text(h.fake, `${P}/content/body/departure/_meta.damaged.yaml`)).toBe(broken);
      expect(text(h.fake, `${P}/content/body/departure/_meta.yaml`)).toContain("synopsis: They left.");
      editor().updateChapter("c2", { synopsis: "They left at noon." });
      await h.store.getState().save("all");
      expect(text(h.fake, `${P}/content/body/departure/_meta.damaged.yaml`)).toBe(broken);
      await h.store.getState().closeProject();
      editor().reset();
      expect(await h.store.getState().reopenProject(P)).toBe(true);
      expect(h.store.getState().loadWarnings).toEqual([]);
      expect(editor().chapters.find((c) => c.id === "c2")).toMatchObject({ title: "Departure", synopsis: "They left at noon." });
      return;
    }
    // Opened again: the same message.
    editor().reset();
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(h.store.getState().loadWarnings[0]).toContain(words);
  });

  it("a file the system cannot read is named with the system's words", async () => {
    const h = projectStoreHarness({ root: ROOT });
    writeBook(h.fake);
    h.fake.fault = (op, path) => {
      if (op === "readFile" && path.endsWith("002--dusk.md")) throw new Error("Input/output error (os error 5)");
    };
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(h.store.getState().loadWarnings).toEqual(["the scene file “arrival/002--dusk.md” could not be read (the system answered “Input/output error (os error 5)”)"]);
  });
});

describe("unassigned scene files written by hand, without a header", () => {
  it("are handed to the recovery journal as read, as the chapters' scene files are", async () => {
    const sceneFileRead = vi.fn();
    const h = projectStoreHarness({ root: ROOT, hooks: { sceneFileRead } });
    writeBook(h.fake);
    put(h.fake, `${P}/content/body/_unassigned/beta.md`, "Beta text.\n");
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    const beta = editor().scenes.find((s) => s.content === "<p>Beta text.</p>")!;
    expect(sceneFileRead).toHaveBeenCalledWith(P, beta.id, `${P}/content/body/_unassigned/beta.md`, "Beta text.\n", "<p>Beta text.</p>");
    expect(sceneFileRead.mock.calls.map((c) => c[2])).toContain(`${P}/content/body/arrival/001--dawn.md`);
    // A section's file too, named as one.
    expect(sceneFileRead).toHaveBeenCalledWith(P, "f1", `${P}/content/frontMatter/001--preface.md`, "---\nid: f1\ntype: preface\n---\n\nBefore.\n", "<p>Before.</p>", "section");
  });

  it("each opens as a scene of its own, and an edited one is saved under its own name in place of the old file", async () => {
    const h = projectStoreHarness({ root: ROOT });
    writeBook(h.fake);
    put(h.fake, `${P}/content/body/_unassigned/alpha.md`, "Alpha text.\n");
    put(h.fake, `${P}/content/body/_unassigned/beta.md`, "Beta text.\n");
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    const loose = () => editor().scenes.filter((s) => s.chapterId === null).map((s) => s.content).sort();
    expect(loose()).toEqual(["<p>Alpha text.</p>", "<p>Beta text.</p>"]);
    const ids = editor().scenes.filter((s) => s.chapterId === null).map((s) => s.id);
    expect(new Set(ids).size).toBe(2);
    expect(ids).not.toContain("");

    const alpha = editor().scenes.find((s) => s.content === "<p>Alpha text.</p>")!;
    editor().updateSceneContent(alpha.id, "<p>Alpha edited.</p>", 2);
    await h.store.getState().save("all");
    await h.store.getState().closeProject();
    const files = [...folder(h.fake)].filter(([p]) => p.includes("/_unassigned/"));
    expect(files.map(([p]) => p.slice(p.lastIndexOf("/") + 1)).sort()).toEqual(["001--untitled.md", "beta.md"]);
    expect(text(h.fake, `${P}/content/body/_unassigned/beta.md`)).toBe("Beta text.\n");

    editor().reset();
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    expect(loose()).toEqual(["<p>Alpha edited.</p>", "<p>Beta text.</p>"]);
  });
});
