import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";

const live = vi.hoisted(() => ({ editor: null as unknown }));
vi.mock("./liveEditor", () => ({ getLiveEditor: () => live.editor, EXTERNAL_EDIT: "proselaneExternalEdit" }));

const { useEditorStore } = await import("./editorStore");

const e = () => useEditorStore.getState();
const content = (id: string) => e().scenes.find((x) => x.id === id)!.content;

function load(scenes: Record<string, string>, active: string | null = null) {
  e().reset();
  e().loadProject({
    chapters: [createChapterRecord({ id: "c1" })],
    scenes: Object.entries(scenes).map(([id, html], order) => createSceneRecord({ id, chapterId: "c1", order, content: html })),
    savedActiveChapterId: "c1",
    savedActiveSceneId: active ?? undefined,
  });
}

afterEach(() => {
  (live.editor as Editor | null)?.destroy();
  live.editor = null;
});

describe("replaceInManuscript", () => {
  beforeEach(() => load({ a: "<p>John met John.</p>", b: "<p>Johnny stayed.</p>", c: "", d: "<p>Then <em>John</em> left</p>" }));

  it("replaces across scenes, counts and marks only the changed scenes", () => {
    const result = e().replaceInManuscript("John", "Marcus");
    expect(result).toEqual({ totalReplacements: 3, affectedScenes: 2 });
    expect([content("a"), content("b"), content("d")]).toEqual(["<p>Marcus met Marcus.</p>", "<p>Johnny stayed.</p>", "<p>Then <em>Marcus</em> left</p>"]);
    expect([...e().dirtySceneIds].sort()).toEqual(["a", "d"]);
    expect(e().isDirty).toBe(true);
    expect(e().scenes.find((x) => x.id === "a")!.wordCount).toBe(3);
  });

  it("finds text that the HTML holds escaped", () => {
    load({ a: "<p>Tom &amp; Jerry ran.</p>" });
    expect(e().replaceInManuscript("Tom & Jerry", "Ann & Bo")).toEqual({ totalReplacements: 1, affectedScenes: 1 });
    expect(content("a")).toBe("<p>Ann &amp; Bo ran.</p>");
  });

  it("an empty old text changes nothing", () => {
    expect(e().replaceInManuscript("", "X")).toEqual({ totalReplacements: 0, affectedScenes: 0 });
    expect(e().isDirty).toBe(false);
  });

  it("leaves front and back matter alone", () => {
    const id = e().addSection("front");
    e().updateSectionContent(id, "<p>John</p>", 1);
    e().replaceInManuscript("John", "Marcus");
    expect(e().getSectionById(id)!.content).toBe("<p>John</p>");
  });

  it("changes the open scene through the editor's document in one step, not in the store", () => {
    load({ a: "<p>John met John.</p>", b: "<p>John</p>" }, "a");
    const editor = new Editor({ extensions: [StarterKit], content: "<p>John met <strong>John</strong>, not Johnny.</p>" });
    live.editor = editor;
    const steps: number[] = [];
    editor.on("transaction", ({ transaction }) => transaction.docChanged && steps.push(1));

    const result = e().replaceInManuscript("John", "Marcus");

    expect(result).toEqual({ totalReplacements: 3, affectedScenes: 2 });
    expect(editor.getHTML()).toBe("<p>Marcus met <strong>Marcus</strong>, not Johnny.</p>");
    expect(steps).toHaveLength(1);
    expect(content("a")).toBe("<p>John met John.</p>");
    expect([...e().dirtySceneIds]).toEqual(["b"]);
    editor.commands.undo();
    expect(editor.getHTML()).toBe("<p>John met <strong>John</strong>, not Johnny.</p>");
  });

  it("with a section open, the editor's document is left alone and the scene changes in the store", () => {
    load({ a: "<p>John</p>" }, "a");
    e().addSection("front");
    const editor = new Editor({ extensions: [StarterKit], content: "<p>John</p>" });
    live.editor = editor;
    e().replaceInManuscript("John", "Marcus");
    expect(editor.getHTML()).toBe("<p>John</p>");
    expect(content("a")).toBe("<p>Marcus</p>");
  });
});
