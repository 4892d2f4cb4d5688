import { Profiler } from "react";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { useFindReplaceStore } from "../../stores/findReplaceStore";
import { MetaInspector } from "./MetaInspector";

const e = () => useEditorStore.getState();
const scene = (id: string) => e().scenes.find((s) => s.id === id)!;

beforeEach(() => {
  e().reset();
  e().loadProject({
    parts: [createPartRecord({ id: "p1", title: "Start", order: 0 }), createPartRecord({ id: "p2", title: "Middle", order: 1 })],
    chapters: [
      createChapterRecord({ id: "c1", partId: "p1", title: "One" }),
      createChapterRecord({ id: "c2", partId: "p2", title: "Two" }),
      createChapterRecord({ id: "c3", partId: "p2", title: "Three" }),
    ],
    scenes: [
      createSceneRecord({ id: "a", chapterId: "c1", order: 0, title: "Arrival", timelineDate: "Monday" }),
      createSceneRecord({ id: "b", chapterId: "c1", order: 1, title: "Storm", timelineLabel: "Storm night" }),
      createSceneRecord({ id: "x", chapterId: "c2", order: 0 }),
      createSceneRecord({ id: "y", chapterId: "c3", order: 0 }),
    ],
    savedActiveChapterId: "c1",
    savedActiveSceneId: "b",
  });
  useEditorStore.setState({ activeChapterId: "c1", activeSceneId: "b", isDirty: false, dirtySceneIds: new Set() });
  useLocationStore.setState({ locations: [] });
  useCharacterStore.setState({ characters: [] });
  useFindReplaceStore.setState({ isOpen: false, searchTerm: "", includeMetadata: false });
});
afterEach(cleanup);

const openSection = (title: string) => fireEvent.click(screen.getByRole("button", { name: title }));

describe("scene details inspector", () => {
  it("asks for a scene when none is open", () => {
    useEditorStore.setState({ activeSceneId: null });
    render(<MetaInspector />);
    expect(screen.getByText("Select a scene to view metadata.")).toBeTruthy();
    expect(screen.queryByText("Details")).toBeNull();
  });

  it("commits a title on blur, not while typing, and Escape abandons the edit", () => {
    render(<MetaInspector />);
    const input = screen.getByPlaceholderText("Enter Scene title") as HTMLInputElement;
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "Storm rising" } });
    expect(scene("b").title).toBe("Storm");
    fireEvent.blur(input);
    expect(scene("b").title).toBe("Storm rising");
    expect(e().dirtySceneIds.has("b")).toBe(true);

    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "Discarded" } });
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.blur(input);
    expect(scene("b").title).toBe("Storm rising");
    expect(input.value).toBe("Storm rising");
  });

  it("does not write an unchanged value, and stores a blank subtitle as null", () => {
    render(<MetaInspector />);
    const title = screen.getByPlaceholderText("Enter Scene title");
    fireEvent.focus(title);
    fireEvent.blur(title);
    expect(e().isDirty).toBe(false);

    useEditorStore.setState({ scenes: e().scenes.map((s) => (s.id === "b" ? { ...s, chapterSubtitle: "Old" } : s)) });
    openSection("Chapter Info");
    const subtitle = screen.getByPlaceholderText("Subtitle");
    fireEvent.focus(subtitle);
    fireEvent.change(subtitle, { target: { value: "   " } });
    fireEvent.keyDown(subtitle, { key: "Enter" });
    fireEvent.blur(subtitle);
    expect(scene("b").chapterSubtitle).toBeNull();
  });

  it("shows an inherited date dimmed until the scene has its own, and again after clearing it", () => {
    render(<MetaInspector />);
    const inherited = screen.getByText("Monday");
    expect(inherited.className).toContain("meta-inherited");
    expect(screen.queryByTitle("Clear date")).toBeNull();

    fireEvent.click(inherited);
    const field = screen.getByLabelText("Date") as HTMLInputElement;
    expect(field.placeholder).toBe("Monday");
    fireEvent.change(field, { target: { value: " Tuesday " } });
    fireEvent.blur(field);
    expect(scene("b").timelineDate).toBe("Tuesday");
    expect(screen.getByText("Tuesday").className).not.toContain("meta-inherited");

    fireEvent.click(screen.getByTitle("Clear date"));
    expect(scene("b").timelineDate).toBeNull();
    expect(screen.getByText("Monday").className).toContain("meta-inherited");
  });

  it("Escape leaves a chip's editing without storing", () => {
    render(<MetaInspector />);
    fireEvent.click(screen.getByText("Storm night"));
    const field = screen.getByLabelText("Timeline");
    fireEvent.change(field, { target: { value: "Dawn" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(scene("b").timelineLabel).toBe("Storm night");
    expect(screen.queryByLabelText("Timeline")).toBeNull();
  });

  it("hiding the location from the header and showing it again leaves no map", () => {
    render(<MetaInspector />);
    fireEvent.click(screen.getAllByTitle("Hide from scene header")[0]!);
    expect(scene("b").headerVisibility).toEqual({ location: false });
    fireEvent.click(screen.getByTitle("Show in scene header"));
    expect(scene("b").headerVisibility).toBeNull();
  });

  it("follows the project's header order and visibility", () => {
    useEditorStore.setState({
      sceneHeaderOrder: ["timeline", "title", "location", "date"],
      sceneHeaderVisibility: { title: true, location: true, date: false, timeline: true },
    });
    const { container } = render(<MetaInspector />);
    const rows = [...container.querySelectorAll(".meta-header-row")].map((r) => r.getAttribute("data-field"));
    expect(rows).toEqual(["timeline", "location"]);
    expect(screen.queryByText("Monday")).toBeNull();
  });

  it.each([
    ["x", true],
    ["y", false],
  ])("offers the part title on scene %s: %s", (sceneId, offered) => {
    useEditorStore.setState({ activeChapterId: sceneId === "x" ? "c2" : "c3", activeSceneId: sceneId });
    render(<MetaInspector />);
    openSection("Chapter Info");
    expect(!!screen.queryByPlaceholderText("Part title")).toBe(offered);
  });

  it("adds a custom purpose tag once", () => {
    render(<MetaInspector />);
    openSection("Characters & Tags");
    fireEvent.click(screen.getByRole("button", { name: /Purpose/ }));
    const addTag = () => {
      fireEvent.click(screen.getByText("+ Custom tag"));
      const field = screen.getByPlaceholderText("Custom tag...");
      fireEvent.change(field, { target: { value: " Red herring " } });
      fireEvent.keyDown(field, { key: "Enter" });
      fireEvent.blur(field);
    };
    addTag();
    addTag();
    expect(scene("b").purpose).toEqual(["Red herring"]);
  });

  it("adds a new location and makes it the scene's", () => {
    render(<MetaInspector />);
    fireEvent.click(screen.getByRole("button", { name: "Location" }));
    fireEvent.click(screen.getByText("+ New location"));
    const field = screen.getByPlaceholderText("Location name");
    fireEvent.change(field, { target: { value: "Harbour" } });
    fireEvent.blur(field);
    const [loc] = useLocationStore.getState().locations;
    expect(loc?.name).toBe("Harbour");
    expect(scene("b").locationId).toBe(loc?.id);
  });

  it("filters the point-of-view list, sets and clears the point of view", () => {
    render(<MetaInspector />);
    openSection("Characters & Tags");
    fireEvent.click(screen.getByRole("button", { name: "POV" }));
    expect(screen.getByText("No characters defined")).toBeTruthy();
    fireEvent.keyDown(screen.getByPlaceholderText("Filter characters..."), { key: "Escape" });
    expect(screen.queryByPlaceholderText("Filter characters...")).toBeNull();

    act(() => useCharacterStore.getState().loadCharacters([{ id: "ann", name: "Ann" }, { id: "bo", name: "Bo" }]));
    fireEvent.click(screen.getByRole("button", { name: "POV" }));
    const filter = screen.getByPlaceholderText("Filter characters...");
    fireEvent.change(filter, { target: { value: "zed" } });
    expect(screen.getByText("No matches")).toBeTruthy();
    fireEvent.change(filter, { target: { value: "AN" } });
    expect(screen.queryByText("Bo")).toBeNull();
    fireEvent.click(screen.getByText("Ann"));
    expect(scene("b").pov).toBe("ann");
    expect(screen.getByRole("button", { name: "POV: Ann" })).toBeTruthy();
    // The filter is emptied when the list closes.
    fireEvent.click(screen.getByRole("button", { name: "POV: Ann" }));
    expect((screen.getByPlaceholderText("Filter characters...") as HTMLInputElement).value).toBe("");
    fireEvent.mouseDown(document.body);
    expect(screen.queryByPlaceholderText("Filter characters...")).toBeNull();

    // A point of view whose character is gone shows the bare word with its clear button.
    act(() => useCharacterStore.setState({ characters: [] }));
    expect(screen.getByRole("button", { name: "POV" }).className).toContain("meta-chip-set");
    fireEvent.click(screen.getByTitle("Clear POV"));
    expect(scene("b").pov).toBeNull();
  });

  it("marks an own location as inferred when analysis named it, ignoring case", () => {
    useLocationStore.getState().loadLocations([{ id: "l1", name: "Harbour" }]);
    useEditorStore.setState({
      scenes: e().scenes.map((s) => (s.id === "b" ? { ...s, locationId: "l1", inferredLocation: "harbour", inferredTimelinePosition: "storm night" } : s)),
    });
    render(<MetaInspector />);
    // The location matches ignoring case; the timeline must match exactly.
    expect(screen.getAllByTitle("AI-inferred")).toHaveLength(1);
    fireEvent.click(screen.getByTitle("Clear location"));
    expect(scene("b").locationId).toBeNull();
  });

  it("marks the fields that match the open search only with metadata on", () => {
    const { container } = render(<MetaInspector />);
    const marked = () => [...container.querySelectorAll(".search-match-meta")].map((el) => el.getAttribute("data-field") ?? el.className);
    act(() => useFindReplaceStore.setState({ isOpen: true, searchTerm: "storm", includeMetadata: false }));
    expect(marked()).toEqual([]);
    act(() => useFindReplaceStore.setState({ includeMetadata: true }));
    expect(container.querySelector('[data-field="timeline"].search-match-meta')).toBeTruthy();
    // The scene title "Storm" matches as well; the inherited date does not.
    expect(container.querySelector(".meta-title-field.search-match-meta")).toBeTruthy();
    expect(container.querySelector('[data-field="date"].search-match-meta')).toBeNull();
    // A term that does not compile marks nothing.
    act(() => useFindReplaceStore.setState({ searchTerm: "(", useRegex: true }));
    expect(marked()).toEqual([]);
  });
});

describe("while the author types", () => {
  it("renders again only when something it shows changes", () => {
    let renders = 0;
    render(
      <Profiler id="details" onRender={() => (renders += 1)}>
        <MetaInspector />
      </Profiler>,
    );
    const settled = renders;
    act(() => e().updateSceneContent("b", "<p>Rain on the roof.</p>", 4));
    act(() => e().updateSceneCursorPos("b", 7));
    act(() => e().updateSceneContent("a", "<p>Elsewhere.</p>", 1));
    expect(renders).toBe(settled);

    act(() => e().updateScene("b", { title: "Thunder" }));
    expect(renders).toBeGreaterThan(settled);
    expect((screen.getByPlaceholderText("Enter Scene title") as HTMLInputElement).value).toBe("Thunder");

    // A date given to an earlier scene of the chapter is shown as inherited.
    act(() => e().updateScene("a", { timelineDate: "Friday" }));
    expect(screen.getByText("Friday").className).toContain("meta-inherited");
  });

  it("a field edited after typing writes only that field, never older text", () => {
    render(<MetaInspector />);
    act(() => e().updateSceneContent("b", "<p>The storm broke.</p>", 3));
    const input = screen.getByPlaceholderText("Enter Scene title") as HTMLInputElement;
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "Broken" } });
    fireEvent.blur(input);
    expect(scene("b").title).toBe("Broken");
    expect(scene("b").content).toBe("<p>The storm broke.</p>");
    expect(scene("b").wordCount).toBe(3);
  });
});
