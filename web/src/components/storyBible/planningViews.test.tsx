import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { usePlotGridStore } from "../../stores/plotGridStore";
import { useRelationshipStore } from "../../stores/relationshipStore";
import { PlotGridView } from "../plotGrid/PlotGridView";
import { RelationshipMapView } from "../relationshipMap/RelationshipMapView";
import { StorylineView } from "../storyline/StorylineView";
import { MainView } from "../layout/views";

afterEach(cleanup);

const chapter = (id: string, title = "", lastAnalyzedAt: string | null = "2026-01-01T00:00:00.000Z") => ({ id, title, chapterType: "chapter", partId: null, lastAnalyzedAt });
const scene = (id: string, chapterId: string, order: number, extra: Record<string, unknown> = {}) =>
  ({ id, chapterId, order, title: "", content: "", wordCount: 100, pov: null, characters: [], locationId: null, timelineDate: null, modifiedAt: "2026-01-01T00:00:00.000Z", ...extra }) as never;

beforeEach(() => {
  useEditorStore.getState().reset();
  useCharacterStore.getState().clearCharacters();
  useRelationshipStore.getState().reset();
  usePlotGridStore.getState().reset();
});

describe("the plot grid view", () => {
  it("applies a template from the menu and deletes a plotline with its beats at once", () => {
    useEditorStore.setState({ chapters: [chapter("c1", "Arrival"), chapter("c2")] as never });
    render(<PlotGridView />);
    expect(screen.getByText("Add a plotline or apply a story template to start mapping your story structure.")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Add from a story structure template"));
    fireEvent.click(screen.getByText("Three-Act Structure"));
    expect(screen.getByText("1 plotline × 2 chapters")).toBeTruthy();
    expect(screen.getByTitle("Go to Chapter 1: Arrival")).toBeTruthy();
    const line = usePlotGridStore.getState().plotlines[0]!;
    act(() => usePlotGridStore.getState().setBeat(line.id, "c1", "The letter"));
    fireEvent.click(screen.getByTitle("Delete plotline"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect([usePlotGridStore.getState().plotlines, usePlotGridStore.getState().beats]).toEqual([[], {}]);
    act(() => void usePlotGridStore.getState().addPlotline());
    fireEvent.click(screen.getByTitle("Delete plotline"));
    expect(usePlotGridStore.getState().plotlines).toEqual([]);
  });

  it("edits a beat in place: Enter stores it, Escape discards", () => {
    useEditorStore.setState({ chapters: [chapter("c1")] as never });
    const line = usePlotGridStore.getState().addPlotline();
    render(<PlotGridView />);
    fireEvent.click(screen.getByTitle("Click to add beat"));
    const area = screen.getByPlaceholderText("Beat notes...");
    fireEvent.change(area, { target: { value: "The letter" } });
    fireEvent.keyDown(area, { key: "Enter" });
    expect(usePlotGridStore.getState().getBeat(line.id, "c1")).toEqual({ text: "The letter" });
    fireEvent.click(screen.getByTitle("Click to edit"));
    fireEvent.change(screen.getByPlaceholderText("Beat notes..."), { target: { value: "" } });
    fireEvent.keyDown(screen.getByPlaceholderText("Beat notes..."), { key: "Escape" });
    expect(usePlotGridStore.getState().getBeat(line.id, "c1")).toEqual({ text: "The letter" });
    expect(screen.getByText("100%")).toBeTruthy();
  });
});

describe("the storyline view", () => {
  it("groups dated scenes under their parsed headers and opens a group", () => {
    useCharacterStore.getState().loadCharacters([{ id: "ann", name: "Ann" }]);
    useEditorStore.setState({
      chapters: [chapter("c1")] as never,
      scenes: [scene("s1", "c1", 0, { pov: "ann", timelineDate: "1983" }), scene("s2", "c1", 1, { timelineDate: "AUGUST 1984 (one and a half years later)", title: "Return" })],
    });
    render(<StorylineView />);
    expect(screen.getByText("Grouped by date")).toBeTruthy();
    expect(screen.getByText("February")).toBeTruthy();
    expect(screen.getByText("(One and a half years later)")).toBeTruthy();
    expect(screen.queryByText("Return")).toBeNull();
    fireEvent.click(screen.getByText("(One and a half years later)"));
    expect(screen.getByText("Return")).toBeTruthy();
    expect(screen.getByText("Narrator")).toBeTruthy();
  });

  it("shows the empty state until a chapter is analysed", () => {
    useEditorStore.setState({ chapters: [chapter("c1", "", null)] as never, scenes: [scene("s1", "c1", 0)] });
    render(<StorylineView />);
    expect(screen.getByTestId("insights-empty")).toBeTruthy();
  });
});

describe("the relationship map", () => {
  it("draws one node per resolved name and hides a filtered type", () => {
    useCharacterStore.getState().loadCharacters([{ id: "e", name: "Elizabeth", aliases: ["Liz"] }]);
    useRelationshipStore.getState().loadRelationships([
      { id: "1", characterA: "Liz", characterB: "Ben", type: "family" },
      { id: "2", characterA: "Ben", characterB: "Cy", type: "rivalry" },
    ]);
    render(<RelationshipMapView />);
    expect(screen.getByText("3 characters · 2 relationships")).toBeTruthy();
    expect([...document.querySelectorAll(".rm-node")].map((n) => n.getAttribute("data-name"))).toEqual(["Elizabeth", "Ben", "Cy"]);
    fireEvent.click(screen.getByTitle("Filter by type"));
    fireEvent.click(screen.getByRole("button", { name: "rivalry" }));
    expect(screen.getByText("2 characters · 1 relationship")).toBeTruthy();
    expect(document.querySelectorAll('g[data-type="rivalry"]').length).toBe(0);
  });

  it("without relationships offers the way to the dashboard", () => {
    render(<RelationshipMapView />);
    fireEvent.click(screen.getByRole("button", { name: "Go to Structure Dashboard" }));
    expect(useEditorStore.getState().activeView).toBe("structure-dashboard");
  });
});

describe("the main view", () => {
  it("loads the story-bible views by id", async () => {
    render(<MainView view="plot-grid" />);
    expect(await screen.findByText("Plot Grid", { selector: "h2" }, { timeout: 20000 })).toBeTruthy();
  });
});
