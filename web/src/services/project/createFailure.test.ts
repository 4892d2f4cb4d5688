// A create or open that fails leaves the open project open and the recent list as it was, and says
// why in words; the folder offered for a new project is one the program may reach.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import { createChapterRecord, createSceneRecord } from "./manuscript";
import type { FileSystem } from "./fileSystem";
import { createProjectDirectories } from "./projectDirectories";
import type { ImportResult } from "./projectEnv";
import { describeCreateFailure } from "./saveFailure";

const ROOT = "/books";
const editor = () => useEditorStore.getState();
const recent = (settings: Map<string, unknown>) => ((settings.get("recentProjects") ?? []) as { path: string }[]).map((e) => e.path);

function imported(): ImportResult {
  const chapter = createChapterRecord({ title: "One" });
  return {
    parts: [],
    chapters: [chapter],
    scenes: [createSceneRecord({ chapterId: chapter.id, order: 0, content: "<p>Snow.</p>", wordCount: 1 })],
    frontMatter: [],
    backMatter: [],
    warnings: [],
  };
}

beforeEach(() => {
  editor().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("a create that fails", () => {
  // The folder cannot be made (as under /proc), or the folder is made but a file cannot be written.
  const FAULTS: [string, (op: string, path: string) => void][] = [
    ["the folder cannot be made", (op, path) => { if (op === "mkdir" && path.startsWith(`${ROOT}/proc`)) throw new Error("Permission denied"); }],
    ["a file cannot be written", (op, path) => { if (op !== "mkdir" && path.startsWith(`${ROOT}/proc/`) && path.includes("project.json")) throw new Error("No space left on device"); }],
  ];

  it.each(FAULTS)("when %s keeps the open project open and says why", async (_, fault) => {
    const h = projectStoreHarness({ root: ROOT });
    expect(await h.store.getState().createProject("Winter", `${ROOT}/winter`)).toBe(true);
    const open = { handle: h.store.getState().projectHandle, id: editor().projectId, chapters: editor().chapters.length };
    const listBefore = recent(h.settings);
    h.fake.dirs.add(`${ROOT}/proc`);
    h.fake.fault = fault;

    for (const attempt of [
      () => h.store.getState().createProjectFromImport(imported(), "Novel", `${ROOT}/proc/novel`),
      () => h.store.getState().createProject("Novel", `${ROOT}/proc/novel`),
    ]) {
      expect(await attempt()).toBe(false);
      const s = h.store.getState();
      expect(s.createFailure).toMatch(/Permission denied|No space left/);
      expect({ handle: s.projectHandle, id: editor().projectId, chapters: editor().chapters.length }).toEqual(open);
      expect(s.saveError).toBeNull();
      expect(s.isCreatingProject).toBe(false);
      expect(recent(h.settings)).toEqual(listBefore);
    }
  });
});

describe("opening a folder that is not a project", () => {
  it("says what is wrong and adds nothing to the recent projects", async () => {
    const h = projectStoreHarness({ root: ROOT });
    h.fake.dirs.add(`${ROOT}/photos`);
    h.answers.push(`${ROOT}/photos`);
    expect(await h.store.getState().openProject()).toBe(false);
    expect(h.store.getState().openFailure).toMatch(/project/);
    expect(recent(h.settings)).toEqual([]);
  });

  it("a project that opens joins the recent projects", async () => {
    const h = projectStoreHarness({ root: ROOT });
    expect(await h.store.getState().createProject("Winter", `${ROOT}/winter`)).toBe(true);
    await h.store.getState().closeProject();
    h.settings.delete("recentProjects");
    h.answers.push(`${ROOT}/winter`);
    expect(await h.store.getState().openProject()).toBe(true);
    expect(recent(h.settings)).toEqual([`${ROOT}/winter`]);
  });
});

describe("a create that fails says why in words", () => {
  it.each([
    ["forbidden path: /home/ann/Books/winter", /^Proselane may not write in the folder “\/home\/ann\/Books”, as it was not chosen in this session\. Choose it/],
    ["failed to create directory at path: /home/ann/Books/winter with error: Permission denied (os error 13)", /^The folder “\/home\/ann\/Books” cannot be written to \(failed .*Permission denied/],
    ["failed to create directory at path: /home/ann/Books/winter with error: Read-only file system (os error 30)", /^The folder “\/home\/ann\/Books” cannot be written to/],
    ["A folder with this name already exists", /^A folder with this name already exists$/],
  ])("%s", (error, words) => {
    expect(describeCreateFailure(error, "/home/ann/Books/winter")).toMatch(words);
  });
});

describe("the folder offered for a new project", () => {
  const settings = (last: string) => {
    const values = new Map<string, unknown>([["lastProjectDirectory", last]]);
    return { get: async <T>(key: string) => values.get(key) as T, set: async (key: string, value: unknown) => void values.set(key, value) };
  };
  it.each([
    ["a folder the program may reach", true, "/home/ann/Books"],
    ["a folder it may not reach (the parent of a project opened earlier)", false, null],
  ])("is %s", async (_name, reachable, offered) => {
    const fs = { directoryExists: async () => reachable } as unknown as FileSystem;
    const dirs = createProjectDirectories(fs, settings("/home/ann/Books") as never);
    expect(await dirs.getLastProjectDirectory()).toBe(offered);
  });
});
