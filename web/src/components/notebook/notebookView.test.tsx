import type { Editor } from "@tiptap/core";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useNotebookStore } from "../../stores/notebookStore";
import NotebookView, { ALL_NOTES_DROP, FOLDER_DROP, ITEM_DRAG, endDrag } from "./NotebookView";
import { NotebookItemEditor } from "./NotebookItemEditor";

const nb = () => useNotebookStore.getState();
const rows = () => screen.queryAllByTestId("notebook-item-row").map((r) => r.querySelector(".notebook-item-title")!.textContent);

function note(title: string, folderId: string | null = null, fields: Record<string, unknown> = {}) {
  const id = nb().addItem(folderId);
  nb().updateItem(id, { title, ...fields });
  return id;
}

// A busy page: the timers that fall due between the view's commit and its effects run first.
function BusyUntilEffects() {
  useLayoutEffect(() => void vi.advanceTimersByTime(20), []);
  return null;
}

beforeEach(() => {
  nb().clearNotebook();
  useEditorStore.getState().reset();
});
afterEach(cleanup);

describe("dragging", () => {
  it("an item onto another folder moves it to that folder's end and shows it; onto an item of another folder nothing", () => {
    const a = nb().addFolder(null, "A");
    const b = nb().addFolder(null, "B");
    const moved = note("moved", a);
    const there = note("there", b);
    endDrag(`${ITEM_DRAG}${moved}`, `${ITEM_DRAG}${there}`);
    expect(nb().items.find((i) => i.id === moved)!.folderId).toBe(a);
    endDrag(`${ITEM_DRAG}${moved}`, `${FOLDER_DROP}${b}`);
    const item = nb().items.find((i) => i.id === moved)!;
    expect([item.folderId, item.order, nb().activeFolderId]).toEqual([b, 1, b]);
    endDrag(`${ITEM_DRAG}${moved}`, ALL_NOTES_DROP);
    expect([nb().items.find((i) => i.id === moved)!.folderId, nb().activeFolderId]).toEqual([null, null]);
  });
});

describe("the notebook view", () => {
  it("search: no match says so; cleared, the items are back; the preview is the note's text", () => {
    note("Tides", null, { content: "<p>High <strong>water</strong> at six</p>" });
    note("Boats");
    render(<NotebookView />);
    expect(rows()).toEqual(["Tides", "Boats"]);
    expect(screen.getByText("High water at six")).toBeTruthy();
    const search = screen.getByPlaceholderText("Search...");
    fireEvent.change(search, { target: { value: "zeppelin" } });
    expect(screen.getByText("No matching items")).toBeTruthy();
    fireEvent.change(search, { target: { value: "" } });
    expect(rows()).toEqual(["Tides", "Boats"]);
  });

  it("deleting a folder asks nothing and leaves its items under All Notes", () => {
    const f = nb().addFolder(null, "Places");
    note("one", f);
    note("two", f);
    render(<NotebookView />);
    fireEvent.click(within(screen.getByTestId(`notebook-folder-${f}`)).getByTitle("Delete folder"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(nb().folders).toEqual([]);
    expect(rows()).toEqual(["one", "two"]);
  });

  it("Ctrl+Alt+N adds a note (Ctrl+N stays New Project); Ctrl+Backspace outside text fields deletes it at once, inside a field it does not", () => {
    render(<NotebookView />);
    act(() => void fireEvent.keyDown(window, { key: "n", ctrlKey: true }));
    expect(nb().items).toHaveLength(0);
    act(() => void fireEvent.keyDown(window, { key: "n", ctrlKey: true, altKey: true }));
    expect(nb().items).toHaveLength(1);
    const field = screen.getByPlaceholderText("Title...");
    field.focus();
    act(() => void fireEvent.keyDown(field, { key: "Backspace", ctrlKey: true }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(nb().items).toHaveLength(1);
    field.blur();
    act(() => void fireEvent.keyDown(window, { key: "Backspace", ctrlKey: true }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(nb().items).toHaveLength(0);
  });

  it("Delete in an item's context menu deletes it at once", () => {
    note("one");
    note("two");
    render(<NotebookView />);
    fireEvent.contextMenu(screen.getAllByTestId("notebook-item-row")[0]!);
    fireEvent.click(screen.getByText("Delete"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(rows()).toEqual(["two"]);
  });

  it("switching between two items marks neither changed; a tag added twice is kept once", () => {
    const a = note("A", null, { content: "<p>alpha</p>" });
    const b = note("B", null, { content: "<p>beta</p>" });
    for (const id of [a, b]) nb().markItemClean(id);
    render(<NotebookView />);
    fireEvent.click(screen.getByText("A"));
    fireEvent.click(screen.getByText("B"));
    fireEvent.click(screen.getByText("A"));
    expect(nb().getDirtyCount()).toBe(0);
    const tag = screen.getByPlaceholderText("Add tag...");
    for (const text of ["plot", " plot "]) {
      fireEvent.change(tag, { target: { value: text } });
      fireEvent.keyDown(tag, { key: "Enter" });
    }
    expect(nb().items.find((i) => i.id === a)!.tags).toEqual(["plot"]);
  });

  it("opened on a busy page, the active note shows its task and is not marked changed", () => {
    const id = nb().addItemWithTask(null, "Research", "Check the <tide> tables");
    nb().markItemClean(id);
    nb().setActiveItem(id);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      render(
        <>
          <NotebookView />
          <BusyUntilEffects />
        </>,
      );
      const task = screen.getByTestId("notebook-item-editor").querySelector("ul[data-type=taskList] > li");
      expect([task?.getAttribute("data-checked"), task?.querySelector("p")?.textContent]).toEqual(["false", "Check the <tide> tables"]);
      expect(nb().getDirtyCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a link to a deleted scene reads Unknown scene and can be removed", () => {
    const id = note("Linked", null, { linkedSceneIds: ["gone"] });
    nb().setActiveItem(id);
    render(<NotebookView />);
    expect(screen.getByText("Unknown scene")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Unlink scene" }));
    expect(nb().items[0]!.linkedSceneIds).toEqual([]);
  });

  it("a new folder opens its name for editing; a blank name keeps the old one", () => {
    render(<NotebookView />);
    fireEvent.click(screen.getByTitle("New folder"));
    const field = screen.getByDisplayValue("New Folder");
    fireEvent.change(field, { target: { value: " Places " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(nb().folders.map((f) => f.name)).toEqual(["Places"]);
    expect(nb().activeFolderId).toBe(nb().folders[0]!.id);
    fireEvent.click(screen.getByTitle("Rename folder"));
    const again = screen.getByDisplayValue("Places");
    fireEvent.change(again, { target: { value: "  " } });
    fireEvent.blur(again);
    expect(nb().folders.map((f) => f.name)).toEqual(["Places"]);
  });
});

describe("the note's editor", () => {
  it("a URL pasted from another program after a word it ends as is stored linked whole", () => {
    const id = note("Links", null, { content: "<p>See</p>" });
    nb().setActiveItem(id);
    const { container } = render(<NotebookItemEditor />);
    const editor = (container.querySelector(".notebook-document") as HTMLElement & { editor: Editor }).editor;
    act(() => {
      editor.commands.focus("end");
      editor.view.pasteText(" https://example.org/page");
    });
    expect(nb().items.find((i) => i.id === id)!.content).toMatch(/<p[^>]*>See <a [^>]*href="https:\/\/example.org\/page"[^>]*>https:\/\/example.org\/page<\/a><\/p>/);
  });
});
