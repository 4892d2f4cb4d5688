import { Profiler, type ReactNode } from "react";
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { SceneContinuationCard } from "../continuation/SceneContinuationCard";
import { GuidancePanel } from "../guidance/GuidancePanel";
import { QuickOpenSearchBox } from "./AppBar";
import { Header } from "./Header";
import { IconRail, SidebarContainer } from "./Sidebar";
import { SidebarSplitHandle } from "./SplitHandle";
import { StatusBar } from "./StatusBar";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../../test/fakeHostkit";
import { fakeStores } from "../../test/fakeStore";

// A key press writes the scene's content: of the frame's bars and panels, only what shows word
// counts (the status bar, the tree in the sidebar) may render again, and only when a count changes
// (the project is already unsaved).
let host: FakeHostkit;
const renders = new Map<string, number>();
const counted = (id: string, node: ReactNode) => (
  <Profiler id={id} onRender={() => renders.set(id, (renders.get(id) ?? 0) + 1)}>
    {node}
  </Profiler>
);

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  host = installFakeHostkit();
  fakeStores(host);
  renders.clear();
  const now = new Date().toISOString();
  const chapter = { id: "c1", partId: null, title: "One", chapterType: "chapter", synopsis: "", status: "draft", pov: null, timelineDate: null,
    tensionPlot: [], continuityFlags: [], continuityFacts: [], tone: [], anomalies: [], characterTracking: {}, createdAt: now, modifiedAt: now, _dirname: null };
  const scene = { id: "s1", chapterId: "c1", title: "Scene", content: "<p>one two</p>", synopsis: "", wordCount: 2, status: "draft", pov: null,
    locationId: null, timelineDate: null, timelineLabel: null, characters: [], purpose: [], narrativeBeats: [], continuityFlags: [], continuityFacts: [],
    order: 0, createdAt: now, modifiedAt: now, _filename: null, lastCursorPos: null };
  useEditorStore.setState({ chapters: [chapter], scenes: [scene], parts: [], frontMatter: [], backMatter: [], activeView: "write",
    activeChapterId: "c1", activeSceneId: "s1", activeSectionId: null, drawerOpen: true, sidebarCollapsed: false, guidancePanelOpen: true, isDirty: true } as never);
});
afterEach(() => {
  cleanup();
  uninstallFakeHostkit();
});

describe("typing in a scene", () => {
  it("renders no bar or panel again, and for a new count only those that show it", () => {
    render(
      <>
        {counted("header", <Header focusMode={false} />)}
        {counted("status", <StatusBar focusMode={false} />)}
        {counted("rail", <IconRail onFeedback={() => {}} />)}
        {counted("sidebar", <SidebarContainer focusMode={false} sidebarWidth={300} onFeedback={() => {}} />)}
        {counted("split", <SidebarSplitHandle />)}
        {counted("quickOpen", <QuickOpenSearchBox />)}
        {counted("guidance", <GuidancePanel />)}
        {counted("continuation", <SceneContinuationCard sceneId="s1" />)}
      </>,
    );
    const before = new Map(renders);
    expect([...before.keys()].sort()).toEqual(["continuation", "guidance", "header", "quickOpen", "rail", "sidebar", "split", "status"]);
    act(() => useEditorStore.getState().updateSceneContent("s1", "<p>one two.</p>", 2));
    expect(renders).toEqual(before);
    act(() => useEditorStore.getState().updateSceneContent("s1", "<p>one two three</p>", 3));
    for (const id of ["header", "quickOpen", "rail", "split", "guidance", "continuation"]) expect(renders.get(id), id).toBe(before.get(id));
    expect(renders.get("status")).toBeGreaterThan(before.get("status")!);
    expect(renders.get("sidebar")).toBeGreaterThan(before.get("sidebar")!);
  });
});
