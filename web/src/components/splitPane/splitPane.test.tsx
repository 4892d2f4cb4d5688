import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { REF_TYPE, useSplitPaneStore } from "../../stores/splitPaneStore";
import { SplitEditorContainer } from "./SplitEditorContainer";
import { sceneGroups } from "./referenceModel";

const e = () => useEditorStore.getState();
const split = () => useSplitPaneStore.getState();
const labels = { part: "Part", chapter: "Chapter", scene: "Scene" };

beforeEach(() => {
  e().reset();
  e().loadProject({
    chapters: [
      createChapterRecord({ id: "pro", chapterType: "prologue", title: "Before" }),
      createChapterRecord({ id: "c1", title: "One" }),
      createChapterRecord({ id: "c2", title: "Two" }),
    ],
    scenes: [
      createSceneRecord({ id: "p", chapterId: "pro", order: 0, title: "Prelude to a storm" }),
      createSceneRecord({ id: "p2", chapterId: "pro", order: 1, title: "Long ago" }),
      createSceneRecord({ id: "a", chapterId: "c1", order: 1, title: "Arrival", wordCount: 12, characters: ["ann"] }),
      createSceneRecord({ id: "b", chapterId: "c1", order: 0, title: "Before dawn", pov: "ann" }),
      createSceneRecord({ id: "x", chapterId: "c2", order: 0, title: "" }),
    ],
    savedActiveChapterId: "c1",
    savedActiveSceneId: "a",
  });
  useEditorStore.setState({ activeChapterId: "c1", activeSceneId: "a", focusMode: false });
  split().reset();
  useCharacterStore.setState({ characters: [] });
});
afterEach(cleanup);

const mount = () => render(<SplitEditorContainer><div>main editor</div></SplitEditorContainer>);

describe("divider", () => {
  it("clamps the dragged ratio to 20..80 and a double click restores 50", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.CHARACTER, id: "nobody" }));
    const { container } = mount();
    const area = container.querySelector(".split-editor") as HTMLElement;
    vi.spyOn(area, "getBoundingClientRect").mockReturnValue({ left: 100, top: 0, width: 1000, height: 600, right: 1100, bottom: 600, x: 100, y: 0, toJSON() {} });
    const divider = screen.getByRole("separator");
    fireEvent.mouseDown(divider, { button: 0 });
    expect(document.body.style.cursor).toBe("col-resize");
    fireEvent.mouseMove(window, { clientX: 150 });
    expect(split().primaryRatio).toBe(20);
    fireEvent.mouseMove(window, { clientX: 1050 });
    expect(split().primaryRatio).toBe(80);
    fireEvent.mouseMove(window, { clientX: 400 });
    expect(split().primaryRatio).toBe(30);
    fireEvent.mouseUp(window);
    expect(document.body.style.cursor).toBe("");
    fireEvent.mouseMove(window, { clientX: 900 });
    expect(split().primaryRatio).toBe(30);
    fireEvent.doubleClick(divider);
    expect(split().primaryRatio).toBe(50);
  });

  it("uses the height in the horizontal orientation", () => {
    act(() => {
      split().openSplitPane({ type: REF_TYPE.CHARACTER, id: "nobody" });
      split().setOrientation("horizontal");
    });
    const { container } = mount();
    const area = container.querySelector(".split-editor") as HTMLElement;
    vi.spyOn(area, "getBoundingClientRect").mockReturnValue({ left: 0, top: 50, width: 1000, height: 500, right: 1000, bottom: 550, x: 0, y: 50, toJSON() {} });
    fireEvent.mouseDown(screen.getByRole("separator"), { button: 0 });
    fireEvent.mouseMove(window, { clientX: 10, clientY: 400 });
    fireEvent.mouseUp(window);
    expect(split().primaryRatio).toBe(70);
  });

  it("focus mode hides the pane without changing the store", () => {
    act(() => {
      split().openSplitPane({ type: REF_TYPE.CHARACTER, id: "nobody" });
      split().setPrimaryRatio(35);
    });
    mount();
    expect(screen.getByText("Character not found")).toBeTruthy();
    act(() => useEditorStore.setState({ focusMode: true }));
    expect(screen.queryByRole("separator")).toBeNull();
    expect(screen.getByText("main editor")).toBeTruthy();
    act(() => useEditorStore.setState({ focusMode: false }));
    expect(screen.getByText("Character not found")).toBeTruthy();
    expect(split().primaryRatio).toBe(35);
  });
});

describe("reference pane", () => {
  it("invites a choice without a target", () => {
    act(() => split().toggleSplitPane());
    mount();
    expect(screen.getByText("No reference selected")).toBeTruthy();
    expect(screen.getByTitle("Change reference content").textContent).toContain("Reference");
  });

  it("refuses the scene that is open in the editor", () => {
    act(() => split().toggleSplitPane());
    mount();
    fireEvent.click(screen.getByTitle("Change reference content"));
    expect(screen.getByText("Chapter 1")).toBeTruthy();
    fireEvent.click(screen.getByText("Arrival"));
    expect(split().referenceTarget).toEqual({ type: "scene", id: "a" });
    expect(screen.getByText("Scene already open")).toBeTruthy();
    expect(screen.getByText("This scene is already active in the primary editor. Choose a different scene to reference.")).toBeTruthy();
    expect(screen.queryByPlaceholderText("Search...")).toBeNull();
  });

  it("closes the picker on Escape and names empty tabs", () => {
    act(() => split().toggleSplitPane());
    mount();
    fireEvent.click(screen.getByTitle("Change reference content"));
    fireEvent.click(screen.getByRole("tab", { name: "Characters" }));
    expect(screen.getByText("No characters found")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Notebook" }));
    expect(screen.getByText("No notebook items found")).toBeTruthy();
    fireEvent.keyDown(screen.getByPlaceholderText("Search..."), { key: "Escape" });
    expect(screen.queryByPlaceholderText("Search...")).toBeNull();
  });

  it("lists a character's appearances in story order, marking the point of view", () => {
    useCharacterStore.getState().loadCharacters([{ id: "ann", name: "Ann", role: "lead" }, { id: "bo", name: "Bo" }]);
    act(() => split().openSplitPane({ type: REF_TYPE.CHARACTER, id: "ann" }));
    const { container } = mount();
    expect(screen.getByText("Appearances (2)")).toBeTruthy();
    expect([...container.querySelectorAll(".reference-list li")].map((li) => li.textContent)).toEqual([
      "Chapter 1 › Before dawnPOV",
      "Chapter 1 › Arrival",
    ]);
    act(() => split().setReferenceTarget({ type: REF_TYPE.CHARACTER, id: "bo" }));
    expect(screen.getByText("Appearances (0)")).toBeTruthy();
    expect(screen.getByText("No scene appearances tagged")).toBeTruthy();
  });
});

describe("scene search of the picker", () => {
  const ids = (q: string) => sceneGroups({ scenes: e().scenes, chapters: e().chapters }, labels, q).map((g) => [g.label, g.scenes.map((s) => s.id)]);

  it("matches chapter labels as well as titles", () => {
    expect(ids("ch")).toEqual([
      ["Chapter 1", ["b", "a"]],
      ["Chapter 2", ["x"]],
    ]);
    expect(ids("STORM")).toEqual([["Prologue", ["p"]]]);
    expect(ids("")).toHaveLength(3);
    expect(ids("zzz")).toEqual([]);
  });
});
