import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useNotebookStore } from "../../stores/notebookStore";
import { useToastStore } from "../../stores/toastStore";
import { AddToNotebookButton } from "./AddToNotebookButton";
import { AddToNotebookDialog } from "./AddToNotebookDialog";
import { ThemeDashboard } from "../insights/ThemeDashboard";
import { ANALYSED, chapter, loadManuscript } from "../insights/insightsTestData";

const nb = () => useNotebookStore.getState();
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const lastToast = () => useToastStore.getState().toasts.at(-1)!;

beforeEach(() => {
  nb().clearNotebook();
  useEditorStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});
afterEach(cleanup);

describe("Add to Notebook", () => {
  it("the button opens the dialog without clicking the row under it", () => {
    let rowClicks = 0;
    render(
      <div onClick={() => rowClicks++}>
        <AddToNotebookButton text="Pacing drags in chapter 3" />
        <AddToNotebookDialog />
      </div>,
    );
    fireEvent.click(button("Add to Notebook"));
    expect(rowClicks).toBe(0);
    expect(nb().addToNotebookText).toBe("Pacing drags in chapter 3");
    expect(screen.getByText("Pacing drags in chapter 3")).toBeTruthy();
  });

  it("adds the task into the bullet list that ends an existing note; View opens it in its folder", () => {
    const folder = nb().addFolder(null, "Plot");
    const id = nb().addItem(folder);
    nb().updateItem(id, { title: "Threads", content: "<p>Open</p><ul><li><p>Ferry</p></li></ul>" });
    nb().setActiveItem(null);
    nb().setActiveFolder(null);
    nb().openAddToNotebook("Check <the> tide");
    render(<AddToNotebookDialog />);
    expect(button("Add Task").disabled).toBe(true);
    fireEvent.click(screen.getByText("Threads"));
    fireEvent.click(button("Add Task"));
    expect(nb().addToNotebookText).toBeNull();
    expect(nb().items[0]!.content).toBe(
      '<p>Open</p><ul><li><p>Ferry</p></li><li data-type="taskItem" data-checked="false"><p>Check &lt;the&gt; tide</p></li></ul>',
    );
    expect([lastToast().message, lastToast().action?.label]).toEqual(["Task added to Notebook", "View"]);
    act(() => lastToast().action!.onClick());
    expect([nb().activeItemId, nb().activeFolderId]).toEqual([id, folder]);
    expect([useEditorStore.getState().activeView, useEditorStore.getState().activeRailItem]).toEqual(["notebook", "notebook"]);
  });

  it("a folder with no notes shows so and keeps Add Task disabled", () => {
    nb().addItem(null);
    nb().addFolder(null, "Empty");
    nb().openAddToNotebook("x");
    render(<AddToNotebookDialog />);
    expect(screen.queryByText("No notes in this folder.")).toBeNull();
    act(() => {
      fireEvent.click(screen.getByRole("button", { name: "Folder" }));
    });
    fireEvent.click(screen.getByRole("option", { name: "Empty" }));
    expect(screen.getByText("No notes in this folder.")).toBeTruthy();
    expect(button("Add Task").disabled).toBe(true);
  });

  it("a new note in no folder: Enter submits; View opens All Notes with the new note active", () => {
    nb().openAddToNotebook("Look up ferries");
    render(<AddToNotebookDialog />);
    fireEvent.click(screen.getByRole("tab", { name: "New Note" }));
    const field = screen.getByPlaceholderText("Note title...");
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "   " } });
    expect(button("Add Task").disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  Research " } });
    fireEvent.keyDown(field, { key: "Enter" });
    const note = nb().items[0]!;
    expect([note.title, note.folderId, note.content]).toEqual([
      "Research", null, '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Look up ferries</p></li></ul>',
    ]);
    expect(nb().activeItemId).toBeNull();
    act(() => lastToast().action!.onClick());
    expect([nb().activeItemId, nb().activeFolderId, useEditorStore.getState().activeView]).toEqual([note.id, null, "notebook"]);
  });

  it("a task of two lines keeps its line break: shown on two lines, stored as a hard break", () => {
    nb().openAddToNotebook("Check the <tide>\nand the moon");
    render(<AddToNotebookDialog />);
    expect(screen.getByTestId("add-to-notebook-dialog").querySelector(".atn-task span")!.textContent).toBe("Check the <tide>\nand the moon");
    fireEvent.click(screen.getByRole("tab", { name: "New Note" }));
    fireEvent.change(screen.getByPlaceholderText("Note title..."), { target: { value: "Tides" } });
    fireEvent.click(button("Add Task"));
    expect(nb().items[0]!.content).toBe(
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Check the &lt;tide&gt;<br>and the moon</p></li></ul>',
    );
  });
});

describe("the insights' Add to Notebook buttons", () => {
  it("a theme's fades hand their summary to the dialog", () => {
    const chapters = Array.from({ length: 10 }, (_, i) => chapter(`c${i}`, { lastAnalyzedAt: ANALYSED, synopsis: i === 0 || i === 3 ? "A story of betrayal." : "Quiet." }));
    loadManuscript(chapters, [], { themeActiveTab: "evolution" });
    render(<ThemeDashboard />);
    fireEvent.click(screen.getByRole("button", { name: /Betrayal/ }));
    const row = screen.getByText("Fades:").parentElement!;
    fireEvent.click(row.querySelector("button[title='Add to Notebook']")!);
    expect(nb().addToNotebookText).toBe('Theme "betrayal": Fades after Ch 1 (3 ch gap), after Ch 4 (7 ch gap)');
  });
});
