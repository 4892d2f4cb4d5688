import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { handleShortcut } from "../../hooks/useKeyboardShortcuts";
import { useEditorStore } from "../../stores/editorStore";
import { useFindReplaceStore } from "../../stores/findReplaceStore";
import { useSplitPaneStore } from "../../stores/splitPaneStore";
import { useNavigationStore } from "../../stores/navigationStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { resolveGuidance } from "../guidance/guidanceData";
import { GuidanceCard } from "../guidance/GuidancePanel";
import { buildQuickOpenItems, filterQuickOpen } from "./quickOpen";
import { StatusBar, getManuscriptType, truncateForTooltip } from "./StatusBar";
import { useAIStore } from "../../stores/aiStore";
import { DrawerPanel, IconRail, buildAnalyzingTitle } from "./Sidebar";
import { QuickOpenSearchBox } from "./AppBar";
import { useWritingGoalsStore } from "../../stores/writingGoalsStore";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { createSection } from "../../services/project/sceneFiles";

afterEach(cleanup);

describe("go-to box", () => {
  const chapters = Array.from({ length: 120 }, (_, i) => createChapterRecord({ id: `c${i}`, title: i === 7 ? "Storm Rising" : `Part ${i}`, partId: i === 7 ? "p1" : null }));
  const items = buildQuickOpenItems({
    parts: [createPartRecord({ id: "p1", title: "Book One" })],
    chapters,
    scenes: [createSceneRecord({ id: "s", chapterId: "c7", order: 0, title: "", wordCount: 0 })],
    frontMatter: [{ ...createSection("dedication", "front"), id: "f" }],
    backMatter: [],
    characters: [{ id: "x", name: "", role: "" }],
    locations: [],
  });

  it("lists at most 50 matches, and a blank query matches everything", () => {
    expect(filterQuickOpen(items, "   ")).toHaveLength(50);
  });

  it("needs every term, across label, detail and type", () => {
    expect(filterQuickOpen(items, "storm book").map((i) => i.id)).toEqual(["c7"]);
    expect(filterQuickOpen(items, "STORM scene").map((i) => i.id)).toEqual(["s"]);
    expect(filterQuickOpen(items, "storm nowhere")).toEqual([]);
  });

  it("fills in labels and details", () => {
    const byId = Object.fromEntries(items.map((i) => [i.id, i]));
    expect(byId.c7!.detail).toBe("Book One → Chapter");
    expect([byId.s!.label, byId.s!.detail]).toEqual(["Untitled Scene", "Storm Rising"]);
    expect([byId.f!.label, byId.f!.detail]).toEqual(["Dedication", "Front Matter"]);
    expect([byId.x!.label, byId.x!.detail]).toEqual(["Unnamed Character", "Character"]);
  });
});

describe("go-to box selection", () => {
  it("stays where the arrows put it when a record is replaced by an equal one, and goes back up when the rows change", () => {
    useEditorStore.setState({
      parts: [], frontMatter: [], backMatter: [],
      chapters: [createChapterRecord({ id: "c1", title: "One" })],
      scenes: [1, 2, 3, 4].map((n) => createSceneRecord({ id: `s${n}`, chapterId: "c1", order: n, title: `Scene ${n}` })),
    });
    const { container } = render(<QuickOpenSearchBox />);
    act(() => void window.dispatchEvent(new Event("quick-open")));
    const field = container.querySelector(".goto-field input")!;
    const selected = () => container.querySelector(".goto-row-selected .goto-label")!.textContent;
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(selected()).toBe("Scene 2");
    act(() => useEditorStore.setState((s) => ({ scenes: s.scenes.map((x) => ({ ...x })), chapters: [...s.chapters] })));
    expect(selected()).toBe("Scene 2");
    act(() => useEditorStore.setState((s) => ({ scenes: s.scenes.slice(0, 3) })));
    expect(selected()).toBe("One");
  });
});

describe("go-to box focus", () => {
  it("gives its field the focus as soon as the box is drawn", () => {
    useEditorStore.setState({ parts: [], frontMatter: [], backMatter: [], chapters: [], scenes: [] });
    const { container } = render(<QuickOpenSearchBox />);
    act(() => void window.dispatchEvent(new Event("quick-open")));
    expect(document.activeElement).toBe(container.querySelector(".goto-field input"));
  });
});

describe("go-to box closing", () => {
  it("closes on Escape pressed before its field has the focus", () => {
    useEditorStore.setState({ parts: [], frontMatter: [], backMatter: [], chapters: [], scenes: [] });
    const { container } = render(<QuickOpenSearchBox />);
    act(() => void window.dispatchEvent(new Event("quick-open")));
    expect(container.querySelector(".goto-open")).not.toBeNull();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(container.querySelector(".goto-open")).toBeNull();
  });
});

describe("status bar texts", () => {
  it("keeps the first line of a message, cut to 180 characters with the ellipsis", () => {
    const long = `${"x".repeat(500)}\nsecond line`;
    const cut = truncateForTooltip(long);
    expect(cut).toHaveLength(180);
    expect(cut.endsWith("…")).toBe(true);
    expect(truncateForTooltip("short\nmore")).toBe("short");
    expect(truncateForTooltip(null)).toBe("");
  });

  it("names an untitled chapter under analysis by its heading, and puts the session before the total", () => {
    useEditorStore.setState({
      chapters: [createChapterRecord({ id: "c1", title: "Arrival" }), createChapterRecord({ id: "c2", title: "" })],
      scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, wordCount: 1200 })],
      activeChapterId: "c1",
    });
    usePersistenceStore.setState({ projectHandle: "/books/harbour" });
    useWritingGoalsStore.setState({ dailyGoal: 500, sessionDate: new Date().toISOString().slice(0, 10), sessionStartWordCount: 1000 });
    useAIStore.setState({ analyzingChapterIds: new Set(["c2"]) });
    const { container, rerender } = render(<StatusBar focusMode={false} />);
    expect(container.querySelector(".status-centre")!.textContent).toContain("Analyzing Chapter 2…");
    const right = [...container.querySelector(".status-right")!.children].map((e) => e.textContent!.trim());
    expect(right.slice(0, 2)).toEqual(["200 / 500", "1,200 words · Short Story"]);
    useAIStore.setState({ analyzingChapterIds: new Set(["c1"]) });
    rerender(<StatusBar focusMode={false} />);
    expect(container.querySelector(".status-centre")!.textContent).toContain("Analyzing Chapter 1: Arrival…");
    useAIStore.setState({ analyzingChapterIds: new Set() });
    usePersistenceStore.setState({ projectHandle: null });
    useWritingGoalsStore.getState().reset();
  });

  const types: [number, string][] = [[999, "Flash Fiction"], [1000, "Short Story"], [7500, "Novelette"], [17500, "Novella"], [40000, "Novel"]];
  it.each(types)("%d words make a %s", (words, type) => expect(getManuscriptType(words)).toBe(type));
});

describe("icon rail", () => {
  const labels = { part: "Part", chapter: "Chapter", scene: "Scene" };
  const chapters = [
    createChapterRecord({ id: "pro", title: "Before", chapterType: "prologue" }),
    createChapterRecord({ id: "c1", title: "Arrival" }),
    createChapterRecord({ id: "c2", title: "" }),
  ];
  const idle = { batchRunning: false, chapterBatchRunning: false, characterBatchRunning: false, analyzingChapterIds: new Set<string>() };
  const cases: [string, Partial<typeof idle>, typeof labels, string][] = [
    ["an untitled chapter", { analyzingChapterIds: new Set(["c2"]) }, labels, "Insights — analyzing Chapter 2"],
    ["a titled chapter, by its label", { analyzingChapterIds: new Set(["c1"]) }, labels, "Insights — analyzing Chapter 1"],
    ["a prologue, by its type", { analyzingChapterIds: new Set(["pro"]) }, labels, "Insights — analyzing Prologue"],
    ["the project's own chapter word", { analyzingChapterIds: new Set(["c2"]) }, { ...labels, chapter: "Sequence" }, "Insights — analyzing Sequence 2"],
    ["a chapter deleted meanwhile", { analyzingChapterIds: new Set(["gone"]) }, labels, "Insights"],
    ["several chapters", { analyzingChapterIds: new Set(["c1", "c2", "pro"]) }, labels, "Insights — analyzing 3 chapters"],
    ["a batch before any chapter", { chapterBatchRunning: true, analyzingChapterIds: new Set(["c1"]) }, labels, "Insights — analyzing manuscript"],
  ];
  it.each(cases)("the Insights tooltip names %s", (_, ai, words, title) => {
    expect(buildAnalyzingTitle({ ...idle, ...ai }, chapters, words)).toBe(title);
  });

  it("shows the label on the busy Insights item, and draws the program's own AI emblems", () => {
    useEditorStore.setState({ chapters, projectLabels: null, globalLabels: null });
    useAIStore.setState({ analyzingChapterIds: new Set(["c1"]) });
    const busy = render(<IconRail onFeedback={() => {}} />);
    expect(busy.getByTitle("Insights — analyzing Chapter 1")).toBeTruthy();
    busy.unmount();
    useAIStore.setState({ analyzingChapterIds: new Set() });
    const { container } = render(<IconRail onFeedback={() => {}} />);
    const chat = [...container.querySelectorAll(".rail-item")].find((b) => b.textContent === "AI Chat")!;
    expect(chat.classList.contains("rail-item-chat")).toBe(true);
    expect(chat.querySelector("svg")!.getAttribute("width")).toBe("28");
    const insights = [...container.querySelectorAll(".rail-item")].find((b) => b.textContent === "Insights")!;
    expect(insights.querySelector("svg")!.getAttribute("width")).toBe("20");
    expect(insights.querySelector("svg")!.classList.contains("lucide")).toBe(false);
  });
});

describe("drawers", () => {
  it("the notebook's drawer is its caption alone", () => {
    const { container } = render(<DrawerPanel railItem="notebook" />);
    expect(container.querySelector(".drawer")!.innerHTML).toBe('<div class="drawer-caption">Notebook</div>');
  });
});

describe("guidance", () => {
  it("an open panel wins over the view, in the panel order", () => {
    expect(resolveGuidance({ activeView: "write", splitPaneOpen: true })?.title).toBe("Split Editor");
    expect(resolveGuidance({ activeView: "write", splitPaneOpen: true, goalsPanelOpen: true })?.title).toBe("Writing Goals");
    expect(resolveGuidance({ activeView: "plot-grid" })?.title).toBe("Plot Grid");
    expect(resolveGuidance({ activeView: "nowhere" })).toBeUndefined();
  });

  it("has an entry for every main view", async () => {
    const { VIEW_IDS } = await import("../../data/viewIds");
    for (const view of VIEW_IDS) expect(resolveGuidance({ activeView: view }), view).toBeDefined();
  });

  it("ends the backup, sync and restore sections with the address of the help article on protecting your work", async () => {
    const { GUIDANCE } = await import("../guidance/guidanceData");
    const sections = GUIDANCE.write!.sections.filter((x) => ["Auto-Backup", "Cloud Sync", "Restoring Your Work"].includes(x.heading));
    expect(sections.map((x) => x.heading)).toEqual(["Auto-Backup", "Cloud Sync", "Restoring Your Work"]);
    for (const section of sections) expect(section.body).toMatch(/ https:\/\/proselane\.com\/help\/protecting-your-work$/);
  });

  it("draws an unknown severity like low", () => {
    const { container } = render(<GuidanceCard title="t" description="d" severity="critical" />);
    expect(container.querySelector("[data-severity]")?.getAttribute("data-severity")).toBe("low");
  });
});

describe("page shortcuts", () => {
  const key = (k: string, mods: { shift?: boolean } = {}) =>
    new KeyboardEvent("keydown", { key: k, ctrlKey: true, shiftKey: !!mods.shift, cancelable: true });
  const callbacks = { onNewProject: vi.fn(), onImport: vi.fn(), onOpenSettings: vi.fn(), onSendFeedback: vi.fn() };
  beforeEach(() => {
    vi.clearAllMocks();
    useFindReplaceStore.setState({ isOpen: false, showReplace: false, scope: "scene" });
    useEditorStore.setState({ focusMode: false, sidebarCollapsed: false, previewOpen: false });
    useSplitPaneStore.setState({ isOpen: false });
    useNavigationStore.setState({ backStack: [], forwardStack: [] });
  });

  it("Mod+N and Mod+Shift+I need the project store; Mod+, always opens settings", () => {
    usePersistenceStore.setState({ isAvailable: false });
    handleShortcut(key("n"), callbacks);
    handleShortcut(key("I", { shift: true }), callbacks);
    expect(callbacks.onNewProject).not.toHaveBeenCalled();
    expect(callbacks.onImport).not.toHaveBeenCalled();
    usePersistenceStore.setState({ isAvailable: true });
    handleShortcut(key("n"), callbacks);
    handleShortcut(key(","), callbacks);
    expect(callbacks.onNewProject).toHaveBeenCalledOnce();
    expect(callbacks.onOpenSettings).toHaveBeenCalledOnce();
  });

  it("Mod+I is left to the editor's italic; Mod+Shift+I imports", () => {
    usePersistenceStore.setState({ isAvailable: true });
    const plain = key("i");
    handleShortcut(plain, callbacks);
    expect(callbacks.onImport).not.toHaveBeenCalled();
    expect(plain.defaultPrevented).toBe(false);
    handleShortcut(key("I", { shift: true }), callbacks);
    expect(callbacks.onImport).toHaveBeenCalledOnce();
  });

  it("Mod+H, Mod+N and Mod+D work with Shift held too", () => {
    usePersistenceStore.setState({ isAvailable: true });
    const duplicateProject = vi.fn(() => Promise.resolve(true));
    usePersistenceStore.setState({ duplicateProject } as never);
    handleShortcut(key("H", { shift: true }), callbacks);
    expect(useFindReplaceStore.getState()).toMatchObject({ isOpen: true, showReplace: true });
    handleShortcut(key("N", { shift: true }), callbacks);
    expect(callbacks.onNewProject).toHaveBeenCalledOnce();
    handleShortcut(key("D", { shift: true }), callbacks);
    expect(duplicateProject).toHaveBeenCalledOnce();
  });

  it("Mod+Shift+F opens the project-wide find and stops there", () => {
    handleShortcut(key("f", { shift: true }), callbacks);
    expect(useFindReplaceStore.getState()).toMatchObject({ isOpen: true, showReplace: false, scope: "all" });
  });

  it("Mod+\\ toggles the split pane, Mod+Alt+\\ the sidebar", () => {
    handleShortcut(key("\\"), callbacks);
    expect(useEditorStore.getState().sidebarCollapsed).toBe(false);
    expect(useSplitPaneStore.getState().isOpen).toBe(true);
    handleShortcut(new KeyboardEvent("keydown", { key: "\\", ctrlKey: true, altKey: true, cancelable: true }), callbacks);
    expect(useEditorStore.getState().sidebarCollapsed).toBe(true);
    expect(useSplitPaneStore.getState().isOpen).toBe(true);
  });

  // What a real keyboard reports with Shift held: the shifted character, upper-case letters.
  it.each([
    ["M", "metaInspectorOpen"],
    ["P", "previewOpen"],
    ["R", "rewritePanelOpen"],
    ["G", "goalsPanelOpen"],
    ["S", "snapshotPanelOpen"],
    ["T", "ribbonCollapsed"],
  ] as const)("Ctrl+Shift+%s as a keyboard sends it toggles %s", (k, flag) => {
    useEditorStore.setState({ [flag]: false });
    const event = key(k, { shift: true });
    handleShortcut(event, callbacks);
    expect(useEditorStore.getState()[flag]).toBe(true);
    expect(event.defaultPrevented).toBe(true);
  });

  it("Ctrl+Shift+F and Ctrl+Shift+> arrive upper-case and shifted", () => {
    handleShortcut(key("F", { shift: true }), callbacks);
    expect(useFindReplaceStore.getState()).toMatchObject({ isOpen: true, scope: "all" });
    handleShortcut(key(">", { shift: true }), callbacks);
    expect(callbacks.onSendFeedback).toHaveBeenCalledOnce();
  });

  it("Escape closes only the find panel while focus mode is on, then ends focus mode", () => {
    useFindReplaceStore.setState({ isOpen: true });
    useEditorStore.setState({ focusMode: true });
    const esc = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    handleShortcut(esc, callbacks);
    expect(esc.defaultPrevented).toBe(false);
    expect(useFindReplaceStore.getState().isOpen).toBe(false);
    expect(useEditorStore.getState().focusMode).toBe(true);
    handleShortcut(new KeyboardEvent("keydown", { key: "Escape" }), callbacks);
    expect(useEditorStore.getState().focusMode).toBe(false);
  });

  it("Mod+[ with an empty back stack does nothing", () => {
    const goBack = vi.spyOn(useNavigationStore.getState(), "goBack");
    const event = key("[");
    handleShortcut(event, callbacks);
    expect(goBack).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });
});
