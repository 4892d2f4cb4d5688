import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useSnapshotStore } from "../../stores/snapshotStore";
import { SnapshotPanel, formatSnapshotAge, shortenEqual } from "./SnapshotPanel";

beforeEach(() => {
  useSnapshotStore.getState().reset();
  useEditorStore.getState().loadProject({
    chapters: [createChapterRecord({ id: "ch1", title: "One" })],
    scenes: [createSceneRecord({ id: "s1", chapterId: "ch1", order: 0, content: "<p>Snow fell.</p>" })],
    savedActiveChapterId: "ch1",
    savedActiveSceneId: "s1",
  });
});
afterEach(cleanup);

describe("the snapshot panel", () => {
  it("takes a first snapshot, shows no change, then the words changed since", () => {
    render(<SnapshotPanel />);
    expect(screen.getByText("No snapshots yet")).toBeTruthy();
    fireEvent.click(screen.getByText("Take first snapshot"));
    expect(screen.getByText("Snapshots (1)")).toBeTruthy();
    expect(screen.getByText("No changes since this snapshot")).toBeTruthy();
    expect(screen.getByText("just now")).toBeTruthy();
    expect(screen.getByText("2 words")).toBeTruthy();

    act(() => useEditorStore.getState().updateSceneContent("s1", "<p>Snow fell softly.</p>", 3));
    // "fell." became "fell softly.": one word out, two in.
    expect(screen.getByText("+2 words")).toBeTruthy();
    expect(screen.getByText("-1 words")).toBeTruthy();
    expect(document.querySelector(".snapshot-diff-text ins")!.textContent).toBe("fell softly.");
    expect(document.querySelector(".snapshot-diff-text del")!.textContent).toBe("fell.");
  });

  it("restores through the item and lists the before-restore snapshot on top", async () => {
    render(<SnapshotPanel />);
    fireEvent.click(screen.getByText("Take snapshot"));
    act(() => useEditorStore.getState().updateSceneContent("s1", "<p>Rain.</p>", 1));
    await act(async () => fireEvent.click(screen.getByTitle("Restore this snapshot")));
    const labels = [...document.querySelectorAll(".snapshot-item-label")].map((e) => e.textContent);
    expect(labels[0]).toMatch(/^Before restore: /);
    expect(screen.getByText("Before restore")).toBeTruthy();
    expect(useEditorStore.getState().scenes[0]!.content).toBe("<p>Snow fell.</p>");
  });

  it("deletes only on the second press", () => {
    render(<SnapshotPanel />);
    fireEvent.click(screen.getByText("Take snapshot"));
    fireEvent.click(screen.getByTitle("Delete"));
    expect(useSnapshotStore.getState().getSnapshotCount("s1")).toBe(1);
    fireEvent.click(screen.getByTitle("Confirm delete"));
    expect(useSnapshotStore.getState().getSnapshotCount("s1")).toBe(0);
  });

  it("says when no scene is open", () => {
    useEditorStore.setState({ activeSceneId: null });
    render(<SnapshotPanel />);
    expect(screen.getByText("No scene selected")).toBeTruthy();
  });
});

describe("panel texts", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  it.each([
    ["2026-03-10T11:59:30Z", "just now"],
    ["2026-03-10T11:55:00Z", "5m ago"],
    ["2026-03-10T09:00:00Z", "3h ago"],
    ["2026-03-08T11:00:00Z", "2d ago"],
  ])("%s is %s", (time, text) => expect(formatSnapshotAge(time, now)).toBe(text));

  it("shortens a long unchanged stretch between changes only", () => {
    const long = { type: "equal" as const, value: "x".repeat(40) + "y".repeat(30) + "z".repeat(40) };
    expect(shortenEqual(long, 1, 3)).toBe(`${"x".repeat(40)} [...] ${"z".repeat(40)}`);
    expect(shortenEqual(long, 0, 3)).toBe(long.value);
    expect(shortenEqual(long, 2, 3)).toBe(long.value);
  });
});
