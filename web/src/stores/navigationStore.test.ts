import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "./editorStore";
import { MAX_STACK_SIZE, openChapter, useNavigationStore } from "./navigationStore";
import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";

const chapters = ["c1", "c2", "c3", "c4"].map((id) => createChapterRecord({ id, title: id }));
const scenes = ["s1", "s2"].map((id, order) => createSceneRecord({ id, chapterId: "c1", order, title: id, wordCount: 0 }));

beforeEach(() => {
  vi.useFakeTimers();
  useEditorStore.setState({ projectId: "p", chapters, scenes, activeChapterId: null, activeSceneId: null, activeView: "write" });
  vi.advanceTimersByTime(1000);
  useNavigationStore.getState().clearHistory();
});
afterEach(() => vi.useRealTimers());

const visit = (chapter: string, wait = 400) => {
  useEditorStore.setState({ activeChapterId: chapter });
  vi.advanceTimersByTime(wait);
};
const backChapters = () => useNavigationStore.getState().backStack.map((s) => s.activeChapterId);

describe("navigation history", () => {
  it("records each place left when moves are slower than 300 ms", () => {
    visit("c1");
    visit("c2");
    visit("c3");
    expect(backChapters()).toEqual([null, "c1", "c2"]);
  });

  it("records one place for a quick burst: the one before the last move", () => {
    visit("c1", 50);
    visit("c2", 50);
    visit("c3", 400);
    expect(backChapters()).toEqual(["c2"]);
  });

  it("goes back and forward, and a new move empties the forward stack", () => {
    visit("c1");
    visit("c2");
    useNavigationStore.getState().goBack();
    expect(useEditorStore.getState().activeChapterId).toBe("c1");
    vi.advanceTimersByTime(400);
    expect(useNavigationStore.getState().forwardStack.map((s) => s.activeChapterId)).toEqual(["c2"]);
    useNavigationStore.getState().goForward();
    expect(useEditorStore.getState().activeChapterId).toBe("c2");
    useNavigationStore.getState().goBack();
    visit("c4");
    expect(useNavigationStore.getState().forwardStack).toEqual([]);
  });

  it("skips places whose scene is gone, and empties the stack when none is valid", () => {
    useEditorStore.setState({ activeChapterId: "c1", activeSceneId: "s1" });
    vi.advanceTimersByTime(400);
    useEditorStore.setState({ activeSceneId: "s2" });
    vi.advanceTimersByTime(400);
    useEditorStore.setState({ activeChapterId: "c3", activeSceneId: null });
    vi.advanceTimersByTime(400);
    // Back stack: start, c1/s1, c1/s2. Deleting s2 skips the top entry.
    useEditorStore.setState({ scenes: scenes.filter((s) => s.id !== "s2") });
    useNavigationStore.getState().goBack();
    expect(useEditorStore.getState().activeSceneId).toBe("s1");

    useNavigationStore.setState({ backStack: [{ ...useNavigationStore.getState().forwardStack[0]!, activeSceneId: "gone" }] });
    const before = useEditorStore.getState().activeSceneId;
    useNavigationStore.getState().goBack();
    expect(useNavigationStore.getState().backStack).toEqual([]);
    expect(useEditorStore.getState().activeSceneId).toBe(before);
  });

  it(`keeps at most ${MAX_STACK_SIZE} places`, () => {
    const many = Array.from({ length: 60 }, (_, i) => createChapterRecord({ id: `x${i}` }));
    useEditorStore.setState({ chapters: many });
    for (const c of many) visit(c.id);
    const stack = useNavigationStore.getState().backStack;
    expect(stack).toHaveLength(MAX_STACK_SIZE);
    expect(stack.at(-1)!.activeChapterId).toBe("x58");
  });

  it("a change of project drops the history and a pending recording", () => {
    visit("c1");
    visit("c2");
    useEditorStore.setState({ activeChapterId: "c3" });
    useEditorStore.setState({ projectId: "other" });
    vi.advanceTimersByTime(400);
    expect(useNavigationStore.getState().backStack).toEqual([]);
  });

  it("a restore writes the recorded view and rail item back", () => {
    useEditorStore.setState({ activeRailItem: "organize", activeView: "outline" });
    vi.advanceTimersByTime(400);
    useEditorStore.setState({ activeRailItem: "write", activeView: "write" });
    vi.advanceTimersByTime(400);
    useNavigationStore.getState().goBack();
    expect(useEditorStore.getState().activeView).toBe("outline");
    expect(useEditorStore.getState().activeRailItem).toBe("organize");
  });
});

describe("openChapter", () => {
  it("takes the rail and its drawer to the write view from the insights", () => {
    const e = useEditorStore.getState();
    e.navigateToView("key-findings");
    expect(useEditorStore.getState().activeRailItem).toBe("insights");
    const chapterId = useEditorStore.getState().chapters[0]?.id ?? "c1";
    openChapter(chapterId);
    const s = useEditorStore.getState();
    expect(s.activeView).toBe("write");
    expect(s.activeRailItem).toBe("write");
    expect(s.activeChapterId).toBe(chapterId);
  });
});
