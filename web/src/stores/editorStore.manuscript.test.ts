import { beforeEach, describe, expect, it } from "vitest";

import { createChapterRecord, createPartRecord, createSceneRecord } from "../services/project/manuscript";
import { recordRevision, useEditorStore } from "./editorStore";

const e = () => useEditorStore.getState();
const orders = (chapterId: string) => e().getScenesByChapter(chapterId).map((s) => [s.id, s.order]);

beforeEach(() => {
  e().reset();
  const c1 = createChapterRecord({ id: "c1", title: "One" });
  const c2 = createChapterRecord({ id: "c2", title: "Two" });
  e().loadProject({
    chapters: [c1, c2],
    scenes: [
      createSceneRecord({ id: "a", chapterId: "c1", order: 0 }),
      createSceneRecord({ id: "b", chapterId: "c1", order: 1 }),
      createSceneRecord({ id: "x", chapterId: "c2", order: 0 }),
    ],
    savedActiveChapterId: "gone",
    savedActiveSceneId: "gone",
    expandedNavGroup: null,
  });
});

describe("loading", () => {
  it("makes Part One for chapters without parts, opens the first chapter and keeps an explicit null group", () => {
    expect(e().parts.map((p) => p.title)).toEqual(["Part One"]);
    expect(e().chapters.every((c) => c.partId === e().parts[0]!.id)).toBe(true);
    expect([e().activeChapterId, e().activeSceneId]).toEqual(["c1", "a"]);
    expect(e().expandedNavGroup).toBeNull();
    expect([e().isDirty, e().dirtySceneIds.size]).toEqual([false, 0]);
  });

  it("keeps a chapter outside the given parts", () => {
    const part = createPartRecord({ id: "p" });
    e().loadProject({ parts: [part], chapters: [createChapterRecord({ id: "c", partId: null })] });
    expect(e().chapters[0]!.partId).toBeNull();
    expect(e().expandedNavGroup).toBe("body");
  });
});

describe("scene actions", () => {
  it("moveSceneToChapter at 0 shifts the target and closes the gap in the source", () => {
    e().moveSceneToChapter("a", "c2", 0);
    expect(orders("c2")).toEqual([["a", 0], ["x", 1]]);
    expect(orders("c1")).toEqual([["b", 0]]);
    expect([...e().dirtySceneIds]).toEqual(["a"]);
  });

  it("addScene after a scene of another chapter goes first", () => {
    const id = e().addScene("c1", "x");
    expect(orders("c1")[0]).toEqual([id, 0]);
    expect(e().activeSceneId).toBe(id);
    expect(e().activeChapterId).toBe("c1");
  });

  it("reorderScenes across chapters changes nothing", () => {
    e().reorderScenes("a", "x");
    expect(e().isDirty).toBe(false);
  });

  it("a cursor move is navigation only but still writes the scene", () => {
    const before = e().scenes[0]!.modifiedAt;
    e().updateSceneCursorPos("a", 7);
    expect([e().isDirty, e().navDirty, e().dirtySceneIds.has("a"), e().scenes[0]!.modifiedAt]).toEqual([false, true, true, before]);
  });
});

describe("chapters and parts", () => {
  it("addPart without parts returns the second of two parts and gives the first every chapter", () => {
    useEditorStore.setState({ parts: [], chapters: [createChapterRecord({ id: "c", partId: null })] });
    const b = e().addPart();
    expect(e().parts.map((p) => p.id)[1]).toBe(b);
    expect(e().chapters.find((c) => c.id === "c")!.partId).toBe(e().parts[0]!.id);
  });

  it("deleting the only chapter leaves nothing open; deleting another opens the first scene of the open chapter", () => {
    e().setActiveScene("b");
    expect(e().deleteChapter("c2")).toBeNull();
    expect([e().activeChapterId, e().activeSceneId]).toEqual(["c1", "a"]);
    e().deleteChapter("c1");
    expect([e().activeChapterId, e().activeSceneId]).toEqual([null, null]);
  });
});

describe("marking clean", () => {
  it("keeps a record dirty when it changed after the save read it", () => {
    e().updateSceneContent("a", "<p>1</p>", 1);
    const taken = recordRevision("scene", "a");
    e().updateSceneContent("a", "<p>2</p>", 1);
    e().markSceneClean("a", taken);
    expect(e().dirtySceneIds.has("a")).toBe(true);
    e().markSceneClean("a", recordRevision("scene", "a"));
    expect([e().dirtySceneIds.has("a"), e().isDirty]).toEqual([false, false]);
  });

  it("setting a file name marks nothing", () => {
    e().setSceneFilename("a", "001--x.md");
    expect([e().isDirty, e().dirtySceneIds.size]).toEqual([false, 0]);
  });
});
