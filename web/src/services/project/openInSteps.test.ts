// Opening a project in two steps: the chapter the author was last in is shown first, the other
// chapters are read after it, and nothing that is asked for meanwhile (editing, saving, closing)
// loses a chapter or an edit.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import { nextTask } from "../../utils/nextTask";
import { markdownCodec } from "./markdown";

const P = "/books/winter";
const editor = () => useEditorStore.getState();
type Harness = ReturnType<typeof projectStoreHarness>;

beforeEach(() => {
  editor().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

/** A saved project of the chapters "Arrival", "Noon" and "Departure", one scene each; the last one open. */
async function threeChapters(): Promise<Harness> {
  const h = projectStoreHarness({ root: "/books" });
  await h.store.getState().createProject("Winter", P);
  const first = editor().chapters[0]!.id;
  editor().updateChapter(first, { title: "Arrival" });
  editor().updateSceneContent(editor().scenes[0]!.id, "<p>Snow fell.</p>", 2);
  for (const [title, text] of [["Noon", "<p>Sun.</p>"], ["Departure", "<p>Gone.</p>"]] as const) {
    const id = editor().addChapter();
    editor().updateChapter(id, { title });
    editor().updateSceneContent(editor().scenes.find((s) => s.chapterId === id)!.id, text, 1);
  }
  await h.store.getState().saveProject();
  return h;
}

/** Holds back the reads of the files whose path contains one of `parts` until `release`. */
function holdReads(h: Harness, ...parts: string[]) {
  const read = h.fake.readTextFile.bind(h.fake);
  let open!: () => void;
  const gate = new Promise<void>((resolve) => (open = resolve));
  h.fake.readTextFile = async (path) => {
    if (parts.some((p) => path.includes(p))) await gate;
    return read(path);
  };
  return { release: () => open() };
}

const manifest = (h: Harness) => JSON.parse(new TextDecoder().decode(h.fake.files.get(`${P}/project.json`)!));
const chapterDirs = (h: Harness) =>
  manifest(h).structure.body.flatMap((e: { type: string; dir?: string; children?: { dir: string }[] }) =>
    e.type === "part" ? e.children!.map((c) => c.dir) : e.type === "chapter" ? [e.dir] : [],
  );
const titles = () => editor().chapters.map((c) => c.title);

async function until(done: () => boolean) {
  for (let turn = 0; !done(); turn++) {
    if (turn > 500) throw new Error("the open never got there");
    await nextTask();
  }
}

/** Reopens with the first two chapters' scene files held back; answers once the third is on screen. */
async function openHeld(h: Harness) {
  const held = holdReads(h, "/arrival/0", "/noon/0");
  const opened = h.store.getState().reopenProject(P);
  await until(() => h.store.getState().loadingChapters);
  return { ...held, opened };
}

describe("opening in steps", () => {
  it("shows the chapter the author was last in while the others are read, then all in their order", async () => {
    const h = await threeChapters();
    const departure = editor().scenes.find((s) => s.content.includes("Gone"))!;
    editor().setActiveScene(departure.id);
    await h.store.getState().saveProject();
    editor().reset();

    const { release, opened } = await openHeld(h);
    expect(titles()).toEqual(["Departure"]);
    expect(editor().activeSceneId).toBe(departure.id);
    expect(h.store.getState()).toMatchObject({ isOpeningProject: false, loadingChapters: true });

    release();
    expect(await opened).toBe(true);
    expect(titles()).toEqual(["Arrival", "Noon", "Departure"]);
    expect(editor().scenes.map((s) => s.content)).toEqual(["<p>Snow fell.</p>", "<p>Sun.</p>", "<p>Gone.</p>"]);
    expect(editor().activeSceneId).toBe(departure.id);
    expect(editor().isDirty).toBe(false);
    expect(h.store.getState().loadingChapters).toBe(false);
  });

  it("keeps what the author did meanwhile: the edit, a new chapter after the others", async () => {
    const h = await threeChapters();
    editor().setActiveScene(editor().scenes[2]!.id);
    await h.store.getState().saveProject();
    const { release, opened } = await openHeld(h);
    const shown = editor().activeSceneId!;
    editor().updateSceneContent(shown, "<p>Gone at dawn.</p>", 3);
    const added = editor().addChapter();
    editor().updateChapter(added, { title: "Epilogue" });

    release();
    await opened;
    expect(titles()).toEqual(["Arrival", "Noon", "Departure", "Epilogue"]);
    expect(editor().scenes.find((s) => s.id === shown)!.content).toBe("<p>Gone at dawn.</p>");
    expect(editor().dirtySceneIds.has(shown)).toBe(true);
    await h.store.getState().save("all");
    expect(chapterDirs(h)).toEqual(["arrival", "noon", "departure", "epilogue"]);
  });

  // Each way a manifest is written while the other chapters are still being read.
  const writes: [string, (h: Harness) => Promise<unknown>][] = [
    ["Save", (h) => h.store.getState().save("all")],
    ["autosave", (h) => h.store.getState().save("changes")],
    ["closing the project", (h) => h.store.getState().closeProject()],
  ];
  it.each(writes)("%s asked for meanwhile writes a manifest that names every chapter", async (_name, write) => {
    const h = await threeChapters();
    editor().setActiveScene(editor().scenes[2]!.id);
    await h.store.getState().saveProject();
    const { release, opened } = await openHeld(h);
    editor().updateSceneContent(editor().activeSceneId!, "<p>Gone at dawn.</p>", 3);

    let dirsWhenDone: string[] | null = null;
    const written = write(h).then(() => (dirsWhenDone = chapterDirs(h)));
    for (let i = 0; i < 20; i++) await nextTask();
    expect(dirsWhenDone).toBeNull();
    release();
    await Promise.all([opened, written]);
    expect(dirsWhenDone).toEqual(["arrival", "noon", "departure"]);
    const file = [...h.fake.files.keys()].find((f) => f.startsWith(`${P}/content/body/departure/`) && f.endsWith(".md"))!;
    expect(new TextDecoder().decode(h.fake.files.get(file))).toContain("Gone at dawn.");
  });

  it("opens the substitute of the chapter last open when its folder is gone", async () => {
    const h = await threeChapters();
    editor().setActiveChapter(editor().chapters[1]!.id);
    await h.store.getState().saveProject();
    for (const path of [...h.fake.files.keys()]) if (path.includes("/noon/")) h.fake.files.delete(path);
    h.fake.dirs.delete(`${P}/content/body/noon`);
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    // The chapter whose folder is gone opens as the substitute record, named after its folder.
    expect(titles()).toEqual(["Arrival", "Noon", "Departure"]);
    // The chapter that is missing keeps its entry.
    await h.store.getState().save("all");
    expect(chapterDirs(h)).toEqual(["arrival", "noon", "departure"]);
  });
});

describe("the page's turns during an open", () => {
  it("hands the page a turn after each slice of conversion, chapters read side by side included", async () => {
    const codec = { ...markdownCodec };
    const h = projectStoreHarness({ root: "/books", codec });
    await h.store.getState().createProject("Winter", P);
    for (let c = 0; c < 24; c++) {
      const id = c === 0 ? editor().chapters[0]!.id : editor().addChapter();
      for (let n = 0; n < 3; n++) {
        const scene = n === 0 ? editor().scenes.find((s) => s.chapterId === id)!.id : editor().addScene(id);
        editor().updateSceneContent(scene, `<p>Chapter ${c}, scene ${n}.</p>`, 4);
      }
    }
    await h.store.getState().saveProject();
    editor().reset();

    // A clock that moves only while scene bodies are converted, 5 ms each.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => clock);
    codec.markdownToHtml = (markdown) => {
      clock += 5;
      return markdownCodec.markdownToHtml(markdown);
    };
    // Each turn the loader asks for is a task of its own; the clock is read as the task starts.
    const turns: number[] = [];
    vi.stubGlobal(
      "MessageChannel",
      class {
        port1 = { onmessage: null as null | (() => void), close() {} };
        port2 = {
          postMessage: () =>
            setImmediate(() => {
              turns.push(clock);
              this.port1.onmessage?.();
            }),
        };
      },
    );
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    vi.unstubAllGlobals();

    expect(editor().scenes).toHaveLength(72);
    // 72 conversions of 5 ms: no task converts for longer than the 8 ms slice and one conversion more.
    const stretches = [...turns, clock].map((t, i, all) => t - (i === 0 ? 0 : all[i - 1]!));
    expect(Math.max(...stretches)).toBeLessThanOrEqual(13);
    expect(turns.length).toBeGreaterThanOrEqual(12);
  });

  it("hands the tree the chapters read meanwhile two dozen at a time at most", async () => {
    const h = projectStoreHarness({ root: "/books" });
    await h.store.getState().createProject("Winter", P);
    for (let c = 1; c < 60; c++) editor().addChapter();
    await h.store.getState().saveProject();
    editor().reset();

    const added: number[] = [];
    const stop = useEditorStore.subscribe((s, prev) => {
      if (s.chapters.length > prev.chapters.length) added.push(s.chapters.length - prev.chapters.length);
    });
    expect(await h.store.getState().reopenProject(P)).toBe(true);
    stop();
    expect(editor().chapters).toHaveLength(60);
    expect(added.reduce((a, b) => a + b, 0)).toBe(60);
    expect(Math.max(...added)).toBeLessThanOrEqual(24);
  });
});
