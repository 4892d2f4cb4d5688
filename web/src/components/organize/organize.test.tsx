import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import CardsView from "./CardsView";
import OutlineView from "./OutlineView";
import { dropChapter, dropScene } from "./organizeModel";

const e = () => useEditorStore.getState();

/** Part 1: c1 (3 scenes with words), c2 (empty); part 2: c3 (one scene). */
function load({ parts = 2, partTitles = ["", ""] }: { parts?: number; partTitles?: string[] } = {}) {
  const ps = Array.from({ length: parts }, (_, i) => createPartRecord({ id: `p${i + 1}`, order: i, title: partTitles[i] ?? "" }));
  const part = (i: number) => (parts > 1 ? `p${i}` : parts === 1 ? "p1" : null);
  e().reset();
  e().loadProject({
    parts: ps,
    chapters: [
      createChapterRecord({ id: "c1", title: "Storm", partId: part(1) }),
      createChapterRecord({ id: "c2", title: "", partId: part(1) }),
      createChapterRecord({ id: "c3", title: "Calm", partId: part(2) }),
    ],
    scenes: [
      createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: "<p>a b</p>", wordCount: 1000 }),
      createSceneRecord({ id: "s2", chapterId: "c1", order: 1, wordCount: 200, title: "Dock" }),
      createSceneRecord({ id: "s3", chapterId: "c1", order: 2, wordCount: 50 }),
      createSceneRecord({ id: "s4", chapterId: "c2", order: 0 }),
      createSceneRecord({ id: "s5", chapterId: "c3", order: 0, title: "Moving", synopsis: "x" }),
    ],
  });
}

const sceneIds = (chapterId: string) => e().scenes.filter((s) => s.chapterId === chapterId).sort((a, b) => a.order - b.order).map((s) => s.id);

beforeEach(() => load());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("dropping", () => {
  it("the first chapter of part 2 onto a chapter of part 1 moves it into part 1 at that position", () => {
    dropChapter("c3", "c2");
    expect(e().chapters.map((c) => [c.id, c.partId])).toEqual([["c1", "p1"], ["c3", "p1"], ["c2", "p1"]]);
  });
  it("a scene onto the third scene of another chapter becomes that chapter's third scene", () => {
    dropScene("s5", "s3");
    expect(sceneIds("c1")).toEqual(["s1", "s2", "s5", "s3"]);
    expect(sceneIds("c3")).toEqual([]);
  });
  it("a scene onto another of its chapter takes that one's place", () => {
    dropScene("s3", "s1");
    expect(sceneIds("c1")).toEqual(["s3", "s1", "s2"]);
  });
});

describe("the cards view", () => {
  it("toolbar: with one part the add-chapter button and a summary; with two parts only the headers add chapters", () => {
    load({ parts: 1 });
    render(<CardsView />);
    expect(screen.getByText("3 chapters · 5 scenes · 1,250 words")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: /^Chapter$/ })).toHaveLength(1);
    expect(screen.queryAllByTestId("organize-part-header")).toHaveLength(0);
    cleanup();
    load({ parts: 2, partTitles: ["Before", "Part 2"] });
    render(<CardsView />);
    const headers = screen.getAllByTestId("organize-part-header");
    expect(headers.map((h) => h.textContent)).toEqual(["Part 1: Before Chapter", "Part 2 Chapter"]);
    fireEvent.click(within(headers[1]!).getByRole("button", { name: /Chapter/ }));
    expect(e().chapters.at(-1)!.partId).toBe("p2");
    fireEvent.click(within(headers[0]!).getByText(": Before"));
    const field = within(headers[0]!).getByDisplayValue("Before");
    fireEvent.change(field, { target: { value: " " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(e().parts[0]!.title).toBe("Before");
    fireEvent.click(within(headers[0]!).getByText(": Before"));
    fireEvent.change(within(headers[0]!).getByDisplayValue("Before"), { target: { value: "Winter" } });
    fireEvent.blur(within(headers[0]!).getByDisplayValue("Winter"));
    expect(e().parts[0]!.title).toBe("Winter");
  });

  it("chapter cards: short labels, Untitled, scene and word footers; a title edited in place is stored trimmed", () => {
    render(<CardsView />);
    const cards = screen.getAllByTestId("chapter-card");
    expect(cards.map((c) => c.querySelector(".organize-card-footer")!.textContent)).toEqual(["3 scenes · 1,250 words", "0 words", "0 words"]);
    expect(within(cards[1]!).getByText("Untitled")).toBeTruthy();
    fireEvent.click(within(cards[0]!).getByText("Storm"));
    const field = within(cards[0]!).getByDisplayValue("Storm");
    fireEvent.change(field, { target: { value: "  Gale " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(e().chapters[0]!.title).toBe("Gale");
  });

  it("deleting a chapter of 3 scenes needs the switch; an empty one goes at once", async () => {
    render(<CardsView />);
    const cards = screen.getAllByTestId("chapter-card");
    await act(async () => fireEvent.click(within(cards[1]!).getByTitle("Delete chapter")));
    expect(e().chapters.map((c) => c.id)).toEqual(["c1", "c3"]);
    fireEvent.click(within(screen.getAllByTestId("chapter-card")[0]!).getByTitle("Delete chapter"));
    const dialog = screen.getByRole("alertdialog", { name: "Delete Chapter" });
    expect(dialog.textContent).toContain("Are you sure you want to delete \u201cStorm\u201d? This action cannot be undone.");
    expect(dialog.textContent).toContain("I understand this will permanently delete 3 scenes and 1,250 words");
    const del = within(dialog).getByRole("button", { name: "Delete" }) as HTMLButtonElement;
    expect(del.disabled).toBe(true);
    fireEvent.click(within(dialog).getByRole("switch"));
    await act(async () => fireEvent.click(del));
    expect(e().chapters.map((c) => c.id)).toEqual(["c3"]);
  });

  it("scene board: labels, badges and delete; an empty scene goes without asking", async () => {
    useEditorStore.setState({ cardsActiveTab: "scenes" });
    e().updateScene("s1", { purpose: ["setup", "hook"] });
    render(<CardsView />);
    const first = screen.getAllByTestId("scene-chapter")[0]!;
    expect(within(first).getByText("Chapter 1: Storm")).toBeTruthy();
    const cards = within(first).getAllByTestId("scene-card");
    expect(cards.map((c) => c.querySelector(".organize-card-title")!.textContent)).toEqual(["Scene 1", "Dock", "Scene 3"]);
    expect(within(cards[0]!).getByText("1,000w")).toBeTruthy();
    expect(within(cards[0]!).getByTitle("setup, hook").textContent).toBe("2 tags");
    await act(async () => fireEvent.click(within(cards[2]!).getByTitle("Delete scene")));
    expect(sceneIds("c1")).toEqual(["s1", "s2"]);
    fireEvent.click(within(cards[1]!).getByTitle("Delete scene"));
    expect(screen.getByRole("alertdialog", { name: "Delete Scene" }).textContent).toContain("delete \u201cDock\u201d?");
  });

  it("with no scenes the scene board says how to start", () => {
    e().reset();
    useEditorStore.setState({ cardsActiveTab: "scenes" });
    render(<CardsView />);
    expect(screen.getByText("No scenes yet")).toBeTruthy();
    expect(screen.getByText("Add chapters and scenes to use the scene board.")).toBeTruthy();
  });
});

describe("the outline", () => {
  it("rows store their title untrimmed on Enter; deleting always asks, without a switch", async () => {
    render(<OutlineView />);
    const rows = screen.getAllByTestId("outline-row");
    expect(rows.map((r) => r.querySelector(".organize-card-label")!.textContent)).toEqual(["Chapter 1", "Chapter 2", "Chapter 3"]);
    const title = within(rows[1]!).getByLabelText("Title");
    fireEvent.change(title, { target: { value: " Eve " } });
    fireEvent.keyDown(title, { key: "Enter" });
    expect(e().chapters[1]!.title).toBe(" Eve ");
    fireEvent.click(within(rows[1]!).getByTitle("Delete chapter"));
    const dialog = screen.getByRole("alertdialog", { name: "Delete Chapter" });
    expect(dialog.textContent).toContain('Are you sure you want to delete " Eve "? This action cannot be undone.');
    expect(within(dialog).queryByRole("switch")).toBeNull();
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Delete" })));
    expect(e().chapters.map((c) => c.id)).toEqual(["c1", "c3"]);
  });
});
