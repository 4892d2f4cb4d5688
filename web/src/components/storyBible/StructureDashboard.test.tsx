import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setAuthToken } from "../../services/api/apiClient";
import { useCharacterStore } from "../../stores/characterStore";
import { useCostConfirmStore } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { useRelationshipStore } from "../../stores/relationshipStore";
import { useStoryBibleStore } from "../../stores/storyBibleStore";
import { StructureDashboard } from "./StructureDashboard";

afterEach(cleanup);
beforeEach(() => {
  useEditorStore.getState().reset();
  useCharacterStore.getState().clearCharacters();
  useLocationStore.getState().clearLocations();
  useRelationshipStore.getState().reset();
  useStoryBibleStore.getState().reset();
  useEditorStore.setState({
    chapters: [{ id: "c1", title: "", chapterType: "chapter", partId: null }] as never,
    scenes: [
      { id: "s1", chapterId: "c1", order: 0, content: "<p>x</p>", wordCount: 1200, pov: "ann", characters: [], locationId: null, modifiedAt: "2026-01-01T00:00:00.000Z" },
      { id: "s2", chapterId: "c1", order: 1, content: "<p>y</p>", wordCount: 800, pov: null, characters: [], locationId: null, modifiedAt: "2026-01-01T00:00:00.000Z" },
    ] as never,
  });
});

const column = (name: string) => screen.getByText(name, { selector: "h4" }).closest("section") as HTMLElement;

describe("the structure dashboard", () => {
  it("shows the figures and, with no candidates, the call to extract", () => {
    render(<StructureDashboard />);
    expect(screen.getByLabelText("2,000 Words")).toBeTruthy();
    expect(screen.getByLabelText("1 Chapter")).toBeTruthy();
    expect(screen.getByText("1 POV")).toBeTruthy();
    expect(screen.getByText("50% scenes with metadata")).toBeTruthy();
    expect(screen.getByText("1,000 words/scene avg")).toBeTruthy();
    expect(screen.getByRole("button", { name: /Extract Story Bible/ })).toBeTruthy();
  });

  it("asks for the cost under the analysis store's default heading before extracting", () => {
    setAuthToken("token-1");
    render(<StructureDashboard />);
    fireEvent.click(screen.getByRole("button", { name: /Extract Story Bible/ }));
    expect(useCostConfirmStore.getState().costConfirmOpen).toBe(true);
    expect(useCostConfirmStore.getState().costLabel).toBe("AI Analysis");
    act(() => useCostConfirmStore.getState().cancelCostConfirm());
    expect(useStoryBibleStore.getState().isExtracting).toBe(false);
    setAuthToken(null);
  });

  it("approving anna when Anna exists shows exists; an edited scene makes the header button stale", () => {
    useCharacterStore.getState().addCharacter("Anna");
    useStoryBibleStore.getState().loadResults({
      lastExtractedAt: Date.parse("2026-02-01T00:00:00.000Z"),
      characters: [{ _id: "a", _status: "pending", name: "anna", role: "protagonist", aliases: ["Annie"] }],
      locations: [{ _id: "l", _status: "rejected", name: "Quay" }],
    });
    render(<StructureDashboard />);
    const chars = column("Characters");
    expect(within(chars).getByText("aka Annie")).toBeTruthy();
    expect(within(chars).getByText("1 pending")).toBeTruthy();
    fireEvent.click(within(chars).getByTitle("Approve"));
    expect(within(chars).getByText("exists")).toBeTruthy();
    expect(useCharacterStore.getState().characters).toHaveLength(1);
    // Every candidate added: no filter row.
    expect(within(chars).queryByRole("group")).toBeNull();
    // The rejected location offers undo.
    fireEvent.click(within(column("Locations")).getByRole("button", { name: /undo/ }));
    expect(within(column("Locations")).getByTitle("Approve")).toBeTruthy();

    expect(screen.getByRole("button", { name: /^Re-extract$/ }).getAttribute("title")).toBe("Re-extract from manuscript");
    act(() => useEditorStore.getState().updateScene("s1", { title: "Dawn" }));
    expect(screen.getByRole("button", { name: /Re-extract \(stale\)/ }).getAttribute("title")).toBe("Manuscript changed since last extraction");
  });

  it("shows the progress while extracting and the error with Retry", () => {
    useStoryBibleStore.setState({ isExtracting: true, extractionProgress: { batchIndex: 1, totalBatches: 3, accumulated: { characters: [], locations: [], relationships: [] } } });
    render(<StructureDashboard />);
    expect(screen.getByText("Batch 1 of 3")).toBeTruthy();
    expect((screen.getByRole("progressbar").firstChild as HTMLElement).style.width).toBe("33%");
    act(() => useStoryBibleStore.setState({ isExtracting: false, extractionError: "Extraction failed on batch 2." }));
    expect(screen.getByText("Extraction failed on batch 2.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
  });
});
