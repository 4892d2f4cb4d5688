import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { fakeStores } from "../test/fakeStore";
import type { BlurbAnalysis, Blurbs, CoverBrief } from "../services/marketing/records";
import { PANEL_FLAGS, registerSpellCheckSwitch, useEditorStore } from "./editorStore";

const e = () => useEditorStore.getState();
const SETTINGS = "proselane-settings.json";

beforeEach(() => {
  e().reset();
  useEditorStore.setState({ focusMode: false, ribbonCollapsed: false, aiMode: "passive", focusHighlight: "off", typewriterScrolling: false });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("application-wide preferences", () => {
  afterEach(() => uninstallFakeHostkit());

  it("are written under their keys and read back by the next start of the page", async () => {
    const { files } = fakeStores(installFakeHostkit());
    vi.resetModules();
    const firstPage = await import("./editorStore");
    firstPage.loadPreferences();
    const first = firstPage.useEditorStore;
    // The start-up reads (and the measurement system's write-back) land first, as in the program.
    await vi.waitFor(() => expect(files[SETTINGS]?.measurementSystem).toBe("imperial"));
    await new Promise((r) => setTimeout(r, 20));
    const s = first.getState();
    s.setTheme("light");
    s.setMeasurementSystem("metric");
    s.setEditorWidth("wide");
    s.setGlobalLabels({ part: "Act", chapter: "Sequence", scene: "Beat" });
    s.setHiddenToolbarButtons(["goals", "split"]);
    s.setActiveRailItem("insights");
    await vi.waitFor(() => expect(files[SETTINGS]?.activeRailItem).toBe("insights"));
    await vi.waitFor(() =>
      expect(files[SETTINGS]).toMatchObject({
        theme: "light",
        measurementSystem: "metric",
        editorWidth: "wide",
        structuralLabels: { part: "Act", chapter: "Sequence", scene: "Beat" },
        hiddenToolbarButtons: ["goals", "split"],
      }),
    );

    uninstallFakeHostkit();
    fakeStores(installFakeHostkit(), structuredClone(files));
    vi.resetModules();
    const secondPage = await import("./editorStore");
    const second = secondPage.useEditorStore;
    expect(second.getState().theme).toBe("dark");
    secondPage.loadPreferences();
    await vi.waitFor(() =>
      expect(second.getState()).toMatchObject({
        theme: "light",
        measurementSystem: "metric",
        editorWidth: "wide",
        globalLabels: { part: "Act", chapter: "Sequence", scene: "Beat" },
        hiddenToolbarButtons: ["goals", "split"],
        activeRailItem: "insights",
      }),
    );
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(second.getState().getResolvedLabels()).toEqual({ part: "Act", chapter: "Sequence", scene: "Beat" });
  });

  it("a first start writes only the measurement system and keeps the defaults", async () => {
    const { files } = fakeStores(installFakeHostkit());
    vi.resetModules();
    const page = await import("./editorStore");
    page.loadPreferences();
    const store = page.useEditorStore;
    await vi.waitFor(() => expect(files[SETTINGS]).toEqual({ measurementSystem: "imperial" }));
    expect(store.getState()).toMatchObject({ theme: "dark", measurementSystem: "imperial", editorWidth: "standard", hiddenToolbarButtons: [] });
  });

  it("are not read when the store is only imported", async () => {
    const host = installFakeHostkit();
    fakeStores(host);
    vi.resetModules();
    await import("./editorStore");
    await new Promise((r) => setTimeout(r, 20));
    expect(host.calls.filter((c) => c.name.startsWith("plugin:store|"))).toEqual([]);
  });
});

describe("views and rails", () => {
  it("navigateToView picks the view's rail and opens its drawer; an unknown view sets only the view", () => {
    useEditorStore.setState({ drawerOpen: false });
    e().navigateToView("tension-plot");
    expect([e().activeRailItem, e().drawerOpen, e().activeView]).toEqual(["insights", true, "tension-plot"]);
    e().navigateToView("nowhere");
    expect([e().activeRailItem, e().activeView]).toEqual(["insights", "nowhere"]);
    expect(console.warn).toHaveBeenCalledWith('[editorStore] navigateToView: unknown view "nowhere"');
  });

  it.each([
    ["the active write rail with its drawer open closes the drawer", { activeRailItem: "write", drawerOpen: true, activeView: "write" }, "write", ["write", false, "write"]],
    ["the active write rail with its drawer closed opens it", { activeRailItem: "write", drawerOpen: false, activeView: "write" }, "write", ["write", true, "write"]],
    ["the active notebook rail does nothing", { activeRailItem: "notebook", drawerOpen: false, activeView: "notebook" }, "notebook", ["notebook", false, "notebook"]],
    ["organize while cards is shown keeps cards", { activeRailItem: "write", drawerOpen: true, activeView: "cards" }, "organize", ["organize", true, "cards"]],
    ["style from write shows the style view without a drawer", { activeRailItem: "write", drawerOpen: true, activeView: "write" }, "style", ["style", false, "style"]],
    ["insights from write shows key findings", { activeRailItem: "write", drawerOpen: true, activeView: "write" }, "insights", ["insights", true, "key-findings"]],
  ] as const)("a click on %s", (_name, before, item, after) => {
    useEditorStore.setState(before);
    e().setActiveRailItem(item);
    expect([e().activeRailItem, e().drawerOpen, e().activeView]).toEqual(after);
  });

  it("setActiveView leaves the rail; openInsightsView defaults to key findings", () => {
    e().setActiveView("cards");
    expect([e().activeRailItem, e().activeView]).toEqual(["write", "cards"]);
    e().openInsightsView();
    expect([e().activeRailItem, e().activeView]).toEqual(["insights", "key-findings"]);
  });
});

describe("side panels", () => {
  const open = () => PANEL_FLAGS.filter((f) => e()[f]);

  it("opening one closes the others; closing one leaves the rest; openChapterInspector only opens", () => {
    e().toggleGoalsPanel();
    e().toggleSnapshotPanel();
    expect(open()).toEqual(["snapshotPanelOpen"]);
    e().toggleSnapshotPanel();
    expect(open()).toEqual([]);
    e().toggleGoalsPanel();
    e().openChapterInspector();
    expect(open()).toEqual(["chapterInspectorOpen"]);
    e().openChapterInspector();
    expect(open()).toEqual(["chapterInspectorOpen"]);
    expect([e().isDirty, e().navDirty]).toEqual([false, false]);
  });
});

describe("layout", () => {
  it("layout changes mark only navDirty", () => {
    e().toggleTypewriterScrolling();
    expect([e().typewriterScrolling, e().navDirty, e().isDirty]).toEqual([true, true, false]);
    for (const action of [() => e().setFocusHighlight("sentence"), () => e().togglePartCollapsed("p1"), () => e().setExpandedNavGroup(null)]) {
      e().markAllClean();
      action();
      expect([e().navDirty, e().isDirty]).toEqual([true, false]);
    }
    expect([e().focusHighlight, [...e().collapsedPartIds], e().expandedNavGroup]).toEqual(["sentence", ["p1"], null]);
    const before = e().collapsedPartIds;
    e().togglePartCollapsed("p1");
    expect(e().collapsedPartIds).not.toBe(before);
    expect(e().collapsedPartIds.size).toBe(0);
  });

  it("cycleFocusHighlight returns to off after three steps", () => {
    const seen = [1, 2, 3].map(() => (e().cycleFocusHighlight(), e().focusHighlight));
    expect(seen).toEqual(["paragraph", "sentence", "off"]);
  });

  it("focus mode with the ribbon already collapsed leaves it collapsed", () => {
    useEditorStore.setState({ ribbonCollapsed: true });
    e().toggleFocusMode();
    expect([e().focusMode, e().ribbonCollapsed, e()._ribbonStateBeforeFocus]).toEqual([true, true, true]);
    e().toggleFocusMode();
    expect([e().focusMode, e().ribbonCollapsed]).toEqual([false, true]);
    e().toggleFocusMode();
    e().toggleFocusMode();
    expect(e().ribbonCollapsed).toBe(true);
    useEditorStore.setState({ ribbonCollapsed: false });
    e().toggleFocusMode();
    e().toggleFocusMode();
    expect(e().ribbonCollapsed).toBe(false);
  });
});

describe("project settings", () => {
  it("setAiMode marks nothing; the other setters mark isDirty", () => {
    e().setAiMode("off");
    expect([e().aiMode, e().isDirty]).toEqual(["off", false]);
    e().updateShowSceneNumbers(true);
    expect([e().showSceneNumbers, e().isDirty]).toEqual([true, true]);
  });

  it("updateProjectLabels stores null for empty labels", () => {
    e().updateProjectLabels({ part: "", chapter: " ", scene: "" });
    expect(e().projectLabels).toBeNull();
    e().updateProjectLabels({ part: "", chapter: "Sequence", scene: "" });
    expect(e().getResolvedLabel("chapter")).toBe("Sequence");
    expect(e().getResolvedLabel("scene")).toBe("Scene");
  });

  it("a new global word takes effect at once, before the store file is written", () => {
    e().setGlobalLabels({ part: "", chapter: "Sequence", scene: "" });
    expect(e().getResolvedLabel("chapter")).toBe("Sequence");
    e().updateProjectLabels({ part: "", chapter: "Beat", scene: "" });
    expect(e().getResolvedLabel("chapter")).toBe("Beat");
    e().setGlobalLabels(null);
  });

  it("loadProject keeps scene numbers, backup and cloud sync when the data leaves them out", () => {
    e().loadProject({ showSceneNumbers: true, cloudSync: false, autoBackup: { enabled: false, directory: "/b", intervalMinutes: 5, maxBackups: 2 } });
    e().loadProject({ projectTitle: "Next" });
    expect([e().showSceneNumbers, e().cloudSync, e().autoBackup?.directory]).toEqual([true, false, "/b"]);
    e().reset();
    expect([e().showSceneNumbers, e().cloudSync, e().autoBackup?.intervalMinutes]).toEqual([false, true, 30]);
  });

  it("toggleSpellCheck switches the registered spell checker", () => {
    const calls: boolean[] = [];
    registerSpellCheckSwitch((on) => calls.push(on));
    e().toggleSpellCheck();
    e().toggleSpellCheck();
    registerSpellCheckSwitch(null);
    expect(calls).toEqual([false, true]);
    expect(e().isDirty).toBe(true);
  });
});

describe("cover and blurb data", () => {
  const concepts = (...ids: string[]) => ({
    concepts: ids.map((id) => ({ id, path: `assets/covers/${id}.png`, revisedPrompt: id, createdAt: "t" })),
    generatedAt: ids.join(),
  });

  it("concepts append; removing the approved last one clears both", () => {
    e().setCoverConcepts(concepts("a"));
    e().setCoverConcepts(concepts("b"));
    expect(e().coverConcepts).toEqual({ concepts: concepts("a", "b").concepts, generatedAt: "b" });
    e().approveCover("b");
    e().removeCoverConcept("a");
    expect(e().approvedCoverId).toBe("b");
    e().removeCoverConcept("b");
    expect([e().coverConcepts, e().approvedCoverId, e().isDirty]).toEqual([null, null, true]);
  });

  it("a new brief discards the concepts and the approval; clearing blurbs clears their analysis", () => {
    e().setCoverConcepts(concepts("a"));
    e().approveCover("a");
    e().setCoverBrief({ mood: "dark" } as CoverBrief);
    expect([e().coverBrief, e().coverConcepts, e().approvedCoverId]).toEqual([{ mood: "dark" }, null, null]);
    e().setBlurbs({ tagline: "x" } as Blurbs);
    e().setBlurbAnalysis({ analyzedAt: "t" } as BlurbAnalysis);
    e().clearBlurbs();
    expect([e().blurbs, e().blurbAnalysis]).toEqual([null, null]);
  });
});

describe("closing the project", () => {
  it("closes the project's own panels", () => {
    useEditorStore.setState({ goalsPanelOpen: true, snapshotPanelOpen: true, previewOpen: true });
    useEditorStore.getState().reset();
    const s = useEditorStore.getState();
    expect([s.goalsPanelOpen, s.snapshotPanelOpen, s.previewOpen]).toEqual([false, false, false]);
  });
});
