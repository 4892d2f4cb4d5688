import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { AppBar } from "./AppBar";

const books = [
  { id: "b3", title: "Autumn", dirname: "autumn", order: 2 },
  { id: "b1", title: "Winter", dirname: "winter", order: 0 },
  { id: "b2", title: "", dirname: "spring", order: 1 },
];

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});
beforeEach(() => {
  useEditorStore.setState({ projectId: "p", projectTitle: "Winter", chapters: [] });
  useSeriesStore.getState().loadSeries("/series/saga", { id: "s", title: "Saga", activeBookId: "b1", books });
});

const bar = () => render(<AppBar focusMode={false} onNewProject={() => {}} onImport={() => {}} onExport={() => {}} />);
const rows = () => [...document.querySelectorAll(".series-book")].map((b) => [b.textContent, b.classList.contains("series-book-active")]);

describe("series switcher", () => {
  it("lists the books in their order under the title, the active one marked, and switches to the one chosen", () => {
    const switchBook = vi.fn(async () => true);
    usePersistenceStore.setState({ switchBook });
    bar();
    expect(document.querySelector(".appbar-series")?.textContent).toBe("Saga");
    fireEvent.click(screen.getByTitle("Switch book"));
    expect(rows()).toEqual([["Winter", true], ["Untitled Book", false], ["Autumn", false]]);
    // The active book closes the list without a switch.
    fireEvent.click(screen.getByRole("option", { name: "Winter" }));
    expect(rows()).toEqual([]);
    expect(switchBook).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTitle("Switch book"));
    fireEvent.click(screen.getByRole("option", { name: "Autumn" }));
    expect(switchBook).toHaveBeenCalledWith("b3");
    expect(rows()).toEqual([]);
  });

  it("a press outside the title closes the list; a one-book series shows none", () => {
    bar();
    fireEvent.click(screen.getByTitle("Switch book"));
    expect(rows()).toHaveLength(3);
    fireEvent.mouseDown(screen.getByRole("option", { name: "Autumn" }));
    expect(rows()).toHaveLength(3);
    fireEvent.mouseDown(document.body);
    expect(rows()).toEqual([]);
    cleanup();
    useSeriesStore.getState().loadSeries("/series/one", { id: "s", title: "Solo", books: [books[1]!] });
    bar();
    expect(screen.getByTitle("Switch book").textContent).toBe("Winter");
    fireEvent.click(screen.getByTitle("Switch book"));
    expect(rows()).toEqual([]);
  });
});
