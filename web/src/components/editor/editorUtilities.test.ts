// @vitest-environment jsdom
import { Editor } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeFs } from "../../services/project/fakeFs";
import { createFileSystem } from "../../services/project/fileSystem";
import { useEditorStore } from "../../stores/editorStore";
import { boundaryAttempt, createBoundaryCounter } from "./continuousScroll";
import { bufferContent, bufferCursor, flushPendingContent, flushPendingCursor, hasPendingEditorChanges, LONG_CONTENT_PAUSE_MS } from "./editorBuffers";
import { createEditorExtensions } from "./editorExtensions";
import { getEditorWidthPx } from "./editorWidth";
import { freeImageName, storeProjectImage } from "./imageAssets";
import { NODE_SIZE_SPECS, isPresetActive } from "./nodeSize";
import { setNodeAttribute } from "./NodeSizeToolbar";
import { type HeaderLine, deduplicateHeaderLines, resolveSceneHeaderLines, toTitleCase } from "../../services/project/sceneHeaders";

describe("editor buffers", () => {
  const updateSceneCursorPos = vi.fn();
  const updateSceneContent = vi.fn();
  const updateSectionContent = vi.fn();
  beforeEach(() => {
    vi.useFakeTimers();
    useEditorStore.setState({ updateSceneCursorPos, updateSceneContent, updateSectionContent } as never);
  });
  afterEach(() => {
    flushPendingContent();
    flushPendingCursor();
    vi.useRealTimers();
    vi.clearAllMocks();
  });

  it("holds only the newest content and writes it once per 200 ms", () => {
    let text = "a";
    bufferContent("s1", "scene", () => ({ html: text, wordCount: 1 }));
    vi.advanceTimersByTime(150);
    text = "ab";
    bufferContent("s1", "scene", () => ({ html: text, wordCount: 1 }));
    vi.advanceTimersByTime(50);
    expect(updateSceneContent).toHaveBeenCalledTimes(1);
    expect(updateSceneContent).toHaveBeenCalledWith("s1", "ab", 1);
    expect(hasPendingEditorChanges()).toBe(false);
  });

  it("writes a long text once typing pauses, and at the latest at the first key a second after the first change", async () => {
    const long = "<p>word </p>".repeat(120_000);
    useEditorStore.setState({ scenes: [{ id: "s9", content: long }] } as never);
    let text = long;
    const type = () => bufferContent("s9", "scene", () => ({ html: (text += "x"), wordCount: 1 }));
    // Keys every 100 ms: nothing until the key a second after the first.
    for (let t = 0; t < 1000; t += 100) {
      type();
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(updateSceneContent).not.toHaveBeenCalled();
    type();
    await vi.advanceTimersByTimeAsync(1);
    expect(updateSceneContent).toHaveBeenCalledTimes(1);
    expect(updateSceneContent).toHaveBeenLastCalledWith("s9", text, 1);
    // A key and a pause: written 500 ms after it.
    type();
    await vi.advanceTimersByTimeAsync(LONG_CONTENT_PAUSE_MS - 1);
    expect(updateSceneContent).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(updateSceneContent).toHaveBeenCalledTimes(2);
    expect(updateSceneContent).toHaveBeenLastCalledWith("s9", text, 1);
  });

  it("writes a section's content through the section action", () => {
    bufferContent("fm1", "section", () => ({ html: "<p>x</p>", wordCount: 1 }));
    flushPendingContent();
    expect(updateSectionContent).toHaveBeenCalledWith("fm1", "<p>x</p>", 1);
    expect(updateSceneContent).not.toHaveBeenCalled();
  });

  it("writes a pending caret of another scene before taking the new one", () => {
    bufferCursor("s1", 5);
    bufferCursor("s2", 9);
    expect(updateSceneCursorPos).toHaveBeenCalledWith("s1", 5);
    vi.advanceTimersByTime(1999);
    expect(updateSceneCursorPos).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(updateSceneCursorPos).toHaveBeenLastCalledWith("s2", 9);
  });

  it("flushPendingCursor writes at once and cancels the timer", () => {
    bufferCursor("s1", 3);
    flushPendingCursor();
    expect(updateSceneCursorPos).toHaveBeenCalledWith("s1", 3);
    vi.advanceTimersByTime(5000);
    expect(updateSceneCursorPos).toHaveBeenCalledTimes(1);
    flushPendingCursor();
    expect(updateSceneCursorPos).toHaveBeenCalledTimes(1);
  });
});

describe("continuous scroll attempts", () => {
  it("counts pushes at one end; the other end restarts, other wheels reset", () => {
    const at = { scrollTop: 500, clientHeight: 300, scrollHeight: 800 };
    const counter = createBoundaryCounter();
    const feed = (deltaY: number, where = at) => counter.feed(boundaryAttempt({ deltaY, ...where }));
    expect(feed(1)).toBeNull();
    expect(feed(1)).toBeNull();
    expect(feed(1)).toBe("next");
    expect(feed(1)).toBeNull();
    expect(feed(1, { ...at, scrollTop: 100 })).toBeNull(); // not at the end: reset
    expect(feed(1)).toBeNull();
    expect(feed(1)).toBeNull();
    expect(feed(1)).toBe("next");
    const top = { scrollTop: 0, clientHeight: 300, scrollHeight: 800 };
    expect([feed(-1, top), feed(-1, top), feed(-1, top)]).toEqual([null, null, "previous"]);
  });
});

describe("node size toolbar", () => {
  it("shows no preset active for a size between presets", () => {
    const spec = NODE_SIZE_SPECS.ornamentBlock!;
    expect(spec.presets.filter((p) => isPresetActive(spec, p.value, 1.35))).toEqual([]);
    expect(spec.presets.filter((p) => isPresetActive(spec, p.value, 1.505)).map((p) => p.label)).toEqual(["150%"]);
    expect(NODE_SIZE_SPECS.ornamentInline!.alignable).toBe(false);
  });

  it("changes one attribute, keeps the others and keeps the node selected", () => {
    const editor = new Editor({
      element: document.createElement("div"),
      extensions: createEditorExtensions({ withViews: false }),
      content: '<p>a<span class="ornament-inline" data-ornament-id="star" data-ornament-size="1.5"></span>b</p>',
    });
    expect(setNodeAttribute(editor, 2, "ornamentSize", 1.35)).toBe(true);
    const node = editor.state.doc.nodeAt(2)!;
    expect(node.attrs).toEqual({ ornamentId: "star", ornamentSize: 1.35 });
    expect(editor.state.selection).toBeInstanceOf(NodeSelection);
    expect(editor.state.selection.from).toBe(2);
    editor.destroy();
  });
});

describe("editor width", () => {
  it.each([
    ["narrow", 540],
    ["full", 1200],
    ["enormous", 680],
  ])("%s is %i px", (id, px) => expect(getEditorWidthPx(id)).toBe(px));
});

describe("scene headers", () => {
  it.each([
    ["NEW YORK", "New York"],
    ["mid-winter", "Mid-Winter"],
    ["McDonald's", "McDonald's"],
    ["the end of the world", "The End Of The World"],
    ["north/south \u2014 east", "North/South \u2014 East"],
    ["", ""],
  ])("title case of %j", (text, expected) => expect(toTitleCase(text)).toBe(expected));

  const base = {
    effectiveContext: { locationId: null, timelineDate: null, timelineLabel: null },
    headerOrder: ["title", "location", "date", "timeline"] as const,
    headerVisibility: { title: true, location: true, date: true, timeline: true },
    resolveLocationName: (id: string) => ({ l1: "LONDON" })[id] ?? null,
  };

  it("resolves lines in order, inheriting and title-casing", () => {
    const lines = resolveSceneHeaderLines({
      ...base,
      scene: { title: "arrival", locationId: null, timelineDate: null, timelineLabel: "day one" },
      effectiveContext: { locationId: "l1", timelineDate: "1 May", timelineLabel: "ignored" },
    });
    expect(lines).toEqual([
      { field: "title", value: "Arrival" },
      { field: "location", value: "London" },
      { field: "date", value: "1 May" },
      { field: "timeline", value: "Day One" },
    ]);
  });

  it("a field hidden by the project gives no line", () => {
    const lines = resolveSceneHeaderLines({ ...base, headerVisibility: { ...base.headerVisibility, location: false }, scene: { title: "", locationId: "l1" } });
    expect(lines).toEqual([]);
  });

  it("drops repeated lines but keeps the title", () => {
    const previous: HeaderLine[] = [
      { field: "title", value: "A" },
      { field: "location", value: "London" },
    ];
    const current: HeaderLine[] = [
      { field: "title", value: "A" },
      { field: "location", value: "London" },
      { field: "date", value: "May" },
    ];
    expect(deduplicateHeaderLines(current, previous).map((l) => l.field)).toEqual(["title", "date"]);
    expect(deduplicateHeaderLines(current, null)).toBe(current);
  });
});

describe("images stored in the project", () => {
  it.each([
    ["cover.png", [], "cover.png"],
    ["cover.png", ["cover.png"], "cover-2.png"],
    ["Cover.PNG", ["cover.png", "Cover-2.PNG"], "Cover-3.PNG"],
    ["README", ["readme"], "README-2"],
  ])("%s beside %j is stored as %s", (name, taken, expected) => expect(freeImageName(name, taken)).toBe(expected));

  it("never overwrites an image already in the folder", async () => {
    const fake = createFakeFs();
    const fs = createFileSystem(fake);
    const first = await storeProjectImage("/book", "/pics/a/cover.png", new Uint8Array([1]), fs);
    const second = await storeProjectImage("/book", "C:\\pics\\b\\cover.png", new Uint8Array([2]), fs);
    expect(first.path).toBe("assets/images/cover.png");
    expect(second.path).toBe("assets/images/cover-2.png");
    expect([...fake.files.get("/book/assets/images/cover.png")!]).toEqual([1]);
    expect([...fake.files.get("/book/assets/images/cover-2.png")!]).toEqual([2]);
    expect(second.url).toContain("cover-2.png");
  });
});
