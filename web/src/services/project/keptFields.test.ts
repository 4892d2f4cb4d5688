import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parse as parseYaml } from "yaml";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import { withKeptFields, keptFieldsOf } from "./keptFields";

const P = "/books/winter";
const editor = () => useEditorStore.getState();
const text = (data: Uint8Array | undefined) => (data ? new TextDecoder().decode(data) : "");

beforeEach(() => {
  editor().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("kept fields", () => {
  it.each([
    // read, known, built, written
    [{ a: 1, x: 9, b: 2 }, ["a", "b"], { a: 1, b: 3 }, [["a", 1], ["x", 9], ["b", 3]]],
    [{ x: 9, a: 1 }, ["a"], { a: 2 }, [["x", 9], ["a", 2]]],
    // The key it followed is no longer written: it follows the nearest one before that still is.
    [{ a: 1, b: 2, x: 9, c: 3 }, ["a", "b", "c"], { a: 1, c: 3 }, [["a", 1], ["x", 9], ["c", 3]]],
    // A key the writer now writes wins over the kept one.
    [{ a: 1, x: 9 }, ["a"], { a: 1, x: 5 }, [["a", 1], ["x", 5]]],
    [{ a: 1, x: [1, { y: null }], z: "" }, ["a"], { a: 1 }, [["a", 1], ["x", [1, { y: null }]], ["z", ""]]],
  ])("%j read with known keys %j, written as %j", (read, known, built, written) => {
    expect(Object.entries(withKeptFields(built as Record<string, unknown>, keptFieldsOf(read, new Set(known))))).toEqual(written);
  });
});

describe("fields this program does not write survive a save", () => {
  it.each([["changes"], ["all"]] as const)("in project.json, its settings, chapter details and scene and section headers (%s)", async (mode) => {
    const h = projectStoreHarness({ root: "/books" });
    await h.store.getState().createProject("Winter", P);
    editor().addSection("front", "dedication");
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>Before.</p>", 1);
    await h.store.getState().save("all");
    await h.store.getState().closeProject();

    // Another tool adds fields of its own everywhere.
    const manifest = JSON.parse(text(h.fake.files.get(`${P}/project.json`))) as Record<string, unknown>;
    const big = "x".repeat(200000);
    const { structure, ...rest } = manifest;
    const settings = rest.settings as Record<string, unknown>;
    const edited = {
      otherToolFirst: { n: 1 },
      ...rest,
      settings: { ...settings, ai: { ...(settings.ai as object), otherAi: [1, 2] }, otherSetting: { deep: [true, null, 1.5] } },
      otherTool: big,
      structure,
      afterStructure: "last",
    };
    h.fake.files.set(`${P}/project.json`, new TextEncoder().encode(JSON.stringify(edited, null, 2)));
    const files = [...h.fake.files.keys()];
    const sceneFile = files.find((f) => f.includes("/content/body/") && f.endsWith(".md"))!;
    const metaFile = files.find((f) => f.endsWith("/_meta.yaml"))!;
    const sectionFile = files.find((f) => f.includes("/content/front"))!;
    const addHeader = (file: string, line: string) => {
      const t = text(h.fake.files.get(file));
      const at = t.indexOf("\nstatus:");
      h.fake.files.set(file, new TextEncoder().encode(t.startsWith("---") ? `${t.slice(0, at)}\n${line}${t.slice(at)}` : `${line}\n${t}`));
    };
    addHeader(sceneFile, "mood:\n  - grey\n  - cold");
    h.fake.files.set(metaFile, new TextEncoder().encode(`${text(h.fake.files.get(metaFile))}\nreviewer: Ann\n`));
    h.fake.files.set(sectionFile, new TextEncoder().encode(text(h.fake.files.get(sectionFile)).replace("\ntype:", "\nlayout: centred\ntype:")));

    await h.store.getState().openFolder(P);
    const scene = editor().scenes[0]!;
    editor().updateSceneContent(scene.id, "<p>After.</p>", 1);
    editor().updateChapter(editor().chapters[0]!.id, { synopsis: "Changed." });
    const section = editor().frontMatter[0]!;
    editor().updateSectionContent(section.id, "<p>For A.</p>", 2);
    expect(await h.store.getState().save(mode)).toBe("done");

    const saved = JSON.parse(text(h.fake.files.get(`${P}/project.json`))) as Record<string, unknown>;
    const keys = Object.keys(saved);
    expect(keys[0]).toBe("otherToolFirst");
    expect(keys.indexOf("otherTool")).toBe(keys.indexOf("settings") + 1);
    expect(keys.at(-1)).toBe("afterStructure");
    expect(saved.otherTool).toBe(big);
    expect(saved.otherToolFirst).toEqual({ n: 1 });
    const savedSettings = saved.settings as Record<string, unknown>;
    expect(savedSettings.otherSetting).toEqual({ deep: [true, null, 1.5] });
    expect((savedSettings.ai as Record<string, unknown>).otherAi).toEqual([1, 2]);

    const sceneText = text(h.fake.files.get(sceneFile));
    expect(sceneText).toContain("After.");
    const header = parseYaml(sceneText.split("\n---\n")[0]!.slice(4)) as Record<string, unknown>;
    expect(header.mood).toEqual(["grey", "cold"]);
    expect(Object.keys(header).indexOf("mood")).toBe(Object.keys(header).indexOf("status") - 1);
    const meta = parseYaml(text(h.fake.files.get(metaFile))) as Record<string, unknown>;
    expect(meta.synopsis).toBe("Changed.");
    expect(meta.reviewer).toBe("Ann");
    expect(text(h.fake.files.get(sectionFile))).toMatch(/layout: centred/);
  });
});
