import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { LocationsView } from "./LocationsView";

afterEach(cleanup);

const scene = (id: string, chapterId: string, order: number, locationId: string | null, title = "") =>
  ({ id, chapterId, order, title, content: "", wordCount: 0, pov: null, characters: [], locationId, modifiedAt: "2026-01-01T00:00:00.000Z" }) as never;

beforeEach(() => {
  useEditorStore.getState().reset();
  useEditorStore.setState({
    chapters: [
      { id: "c1", title: "Arrival", chapterType: "chapter", partId: null },
      { id: "c2", title: "", chapterType: "chapter", partId: null },
    ] as never,
    // Assigned in another order than the manuscript's.
    scenes: [scene("s3", "c2", 0, "mill", "Night"), scene("s2", "c1", 1, "mill"), scene("s1", "c1", 0, "mill", "Dawn"), scene("s4", "c2", 1, null)],
  });
  useLocationStore.getState().loadLocations([{ id: "mill", name: "Mill House" }, { id: "quay", name: "Quay" }]);
});

describe("the locations view", () => {
  it("lists the usage in manuscript order", () => {
    render(<LocationsView />);
    expect(screen.getByText("3 scenes across 2 chapters")).toBeTruthy();
    const labels = [...document.querySelectorAll(".sb-usage-chapter")].map((e) => e.textContent);
    expect(labels).toEqual(["Chapter 1: Arrival", "Chapter 2"]);
    const buttons = [...document.querySelectorAll(".sb-usage-scenes button")].map((e) => e.textContent);
    expect(buttons).toEqual(["Dawn", "Untitled Scene", "Night"]);
  });

  it("deleting a used location warns and clears it from the scenes", async () => {
    render(<LocationsView />);
    const row = screen.getByText("Mill House", { selector: ".sb-row span" }).closest("li")!;
    fireEvent.click(row.querySelector('button[title="Delete location"]')!);
    expect(screen.getByText('"Mill House" is referenced in 3 scenes. Deleting it will remove the location assignment from those scenes. This cannot be undone.')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete" })));
    expect(useLocationStore.getState().locations.map((l) => l.name)).toEqual(["Quay"]);
    expect(useEditorStore.getState().scenes.map((s) => s.locationId)).toEqual([null, null, null, null]);
    expect(useLocationStore.getState().activeLocationId).toBe("quay");
  });

  it("an unused location gets the plain question; updateLocation always stamps the time", () => {
    useLocationStore.getState().updateLocation("quay", { description: "Wet.", modifiedAt: "2000-01-01T00:00:00.000Z" });
    expect(useLocationStore.getState().getLocationById("quay")!.modifiedAt).not.toBe("2000-01-01T00:00:00.000Z");
    render(<LocationsView />);
    const row = screen.getByText("Quay", { selector: ".sb-row span" }).closest("li")!;
    fireEvent.click(row.querySelector('button[title="Delete location"]')!);
    expect(screen.getByText('Are you sure you want to delete "Quay"? This cannot be undone.')).toBeTruthy();
  });
});
