import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { FRONT_MATTER_TYPES, createSection } from "../../services/project/sceneFiles";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import {
  NBSP,
  chapterDeleteAck,
  chapterRowLabel,
  dropChapter,
  dropScene,
  dropSection,
  partDeleteAck,
  partHeaderLabel,
  sceneRowLabel,
} from "./treeModel";
import { WriteDrawer } from "./WriteDrawer";

// The rows' drag machinery, counted: which ids asked for it in a render, and how often.
const sortableCalls = vi.hoisted(() => [] as string[]);
const rowRenders = vi.hoisted(() => new Map<string, number>());
vi.mock("@dnd-kit/sortable", async (original) => {
  const actual = await original<typeof import("@dnd-kit/sortable")>();
  return {
    ...actual,
    useSortable: (args: Parameters<typeof actual.useSortable>[0]) => {
      sortableCalls.push(String(args.id));
      rowRenders.set(String(args.id), (rowRenders.get(String(args.id)) ?? 0) + 1);
      return actual.useSortable(args);
    },
  };
});

/** An intersection observer whose elements come into view when the test says so. */
class FakeObserver {
  static last: FakeObserver | null = null;
  readonly observed = new Set<Element>();
  constructor(private readonly callback: IntersectionObserverCallback) {
    FakeObserver.last = this;
  }
  observe(element: Element) {
    this.observed.add(element);
  }
  unobserve(element: Element) {
    this.observed.delete(element);
  }
  disconnect() {
    this.observed.clear();
  }
  show(elements: Element[]) {
    act(() => this.callback(elements.map((target) => ({ target, isIntersecting: true }) as IntersectionObserverEntry), this as never));
  }
}

const e = () => useEditorStore.getState();
const WORDS = { part: "Part", chapter: "Chapter", scene: "Scene" };
const BOOK = { part: "Book", chapter: "Canto", scene: "Beat" };

/** Two parts: p1 holds c1 (3 scenes, 1,250 words) and c2; p2 holds c3 and c4. */
function loadTwoParts() {
  e().reset();
  e().loadProject({
    parts: [createPartRecord({ id: "p1", order: 0 }), createPartRecord({ id: "p2", order: 1, title: "The Return" })],
    chapters: [
      createChapterRecord({ id: "c1", partId: "p1", title: "The Storm" }),
      createChapterRecord({ id: "c2", partId: "p1" }),
      createChapterRecord({ id: "c3", partId: "p2" }),
      createChapterRecord({ id: "c4", partId: "p2", title: "Last" }),
    ],
    scenes: [
      createSceneRecord({ id: "s1", chapterId: "c1", order: 0, wordCount: 1000 }),
      createSceneRecord({ id: "s2", chapterId: "c1", order: 1, wordCount: 200, title: "Harbour" }),
      createSceneRecord({ id: "s3", chapterId: "c1", order: 2, wordCount: 50 }),
      createSceneRecord({ id: "s4", chapterId: "c2", order: 0, wordCount: 7 }),
      createSceneRecord({ id: "s5", chapterId: "c3", order: 0 }),
      createSceneRecord({ id: "s6", chapterId: "c4", order: 0, wordCount: 3 }),
    ],
    savedActiveChapterId: "c1",
    savedActiveSceneId: "s1",
  });
}

beforeEach(loadTwoParts);
afterEach(cleanup);

describe("labels", () => {
  const numbered = [
    createChapterRecord({ id: "pro", chapterType: "prologue" }),
    createChapterRecord({ id: "a" }),
    createChapterRecord({ id: "b" }),
    createChapterRecord({ id: "c", title: "chapter 3" }),
    createChapterRecord({ id: "d", title: "The Storm" }),
  ];
  const chapterCases: [string, string, typeof WORDS, string][] = [
    ["prologue shows its type name", "pro", WORDS, "Prologue"],
    ["the next numbered chapter is still 1", "a", WORDS, "Chapter 1"],
    ["a title equal to the label, ignoring case, is dropped", "c", WORDS, "Chapter 3"],
    ["another title follows a colon and a no-break space", "d", WORDS, `Chapter 4:${NBSP}The Storm`],
    ["the project's chapter word", "b", BOOK, "Canto 2"],
  ];
  it.each(chapterCases)("chapter: %s", (_name, id, labels, expected) => {
    expect(chapterRowLabel(numbered.find((c) => c.id === id)!, numbered, labels)).toBe(expected);
  });

  const partCases: [string, number, typeof WORDS, string][] = [
    ["", 1, WORDS, "Part 1"],
    ["  part 2 ", 2, WORDS, "Part 2"],
    ["The Return", 2, WORDS, `Part 2:${NBSP}The Return`],
    ["Fire", 3, BOOK, `Book 3:${NBSP}Fire`],
  ];
  it.each(partCases)("part titled %j as number %d", (title, n, labels, expected) => {
    expect(partHeaderLabel({ title }, n, labels)).toBe(expected);
  });

  const sceneCases: [string, number, string][] = [
    ["", 1, "Scene 1"],
    ["SCENE 2", 2, "Scene 2"],
    ["Harbour", 2, "Scene 2: Harbour"],
  ];
  it.each(sceneCases)("scene titled %j at %d", (title, n, expected) => {
    expect(sceneRowLabel({ title }, n, WORDS)).toBe(expected);
  });
});

describe("delete confirmation texts", () => {
  const chapterCases: [number, number, typeof WORDS, string | null][] = [
    [1, 500, WORDS, null],
    [3, 1250, WORDS, "I understand this will permanently delete 3 scenes and 1,250 words"],
    [2, 0, WORDS, "I understand this will permanently delete 2 scenes"],
    [2, 10, BOOK, "I understand this will permanently delete 2 beats and 10 words"],
  ];
  it.each(chapterCases)("chapter with %d scenes and %d words", (scenes, words, labels, expected) => {
    expect(chapterDeleteAck(scenes, words, labels)).toBe(expected);
  });

  const partCases: [number, number, number, string | null][] = [
    [0, 0, 0, null],
    [1, 0, 0, "I understand this will permanently delete 1 chapter"],
    [1, 1, 0, "I understand this will permanently delete 1 chapter, 1 scene"],
    [2, 3, 1250, "I understand this will permanently delete 2 chapters, 3 scenes, and 1,250 words"],
  ];
  it.each(partCases)("part with %d chapters, %d scenes, %d words", (c, s, w, expected) => {
    expect(partDeleteAck(c, s, w, WORDS)).toBe(expected);
  });
});

describe("drop rules", () => {
  const order = () => e().chapters.map((c) => `${c.id}@${c.partId}`);

  it("the last chapter of part 2 dropped on part 1's header goes after part 1's last chapter", () => {
    dropChapter("c4", "part:p1");
    expect(order()).toEqual(["c1@p1", "c2@p1", "c4@p1", "c3@p2"]);
  });

  it("a chapter of part 1 dropped on a chapter of part 2 takes that part and the target's place", () => {
    dropChapter("c1", "c4");
    expect(order()).toEqual(["c2@p1", "c3@p2", "c4@p2", "c1@p2"]);
  });

  it("within one part a drop on a chapter only reorders", () => {
    dropChapter("c2", "c1");
    expect(order()).toEqual(["c2@p1", "c1@p1", "c3@p2", "c4@p2"]);
  });

  it("into an empty part, the chapter goes to the end of the list", () => {
    e().addPart();
    const p3 = e().parts[2]!.id;
    const created = e().chapters.find((c) => c.partId === p3)!.id;
    e().deleteChapter(created);
    dropChapter("c1", `part:${p3}`);
    expect(order().at(-1)).toBe(`c1@${p3}`);
  });

  const refused: [string, string, string | null][] = [
    ["own part's header", "c4", "part:p2"],
    ["itself", "c4", "c4"],
    ["outside any row", "c4", null],
    ["an unknown part", "c4", "part:nope"],
    ["an unknown chapter", "c4", "nope"],
    ["an unknown dragged chapter", "nope", "c1"],
  ];
  it.each(refused)("a chapter dropped on %s changes nothing", (_name, active, over) => {
    const before = e().chapters;
    const dirty = e().isDirty;
    dropChapter(active, over);
    expect(e().chapters).toBe(before);
    expect(e().isDirty).toBe(dirty);
  });

  it("a scene dropped on another scene of its chapter moves there and the chapter is numbered again", () => {
    dropScene("s3", "s1");
    expect(e().getScenesByChapter("c1").map((s) => [s.id, s.order])).toEqual([["s3", 0], ["s1", 1], ["s2", 2]]);
  });

  it.each([["a scene of another chapter", "s1", "s4"], ["itself", "s1", "s1"], ["nothing", "s1", null], ["an unknown scene", "s1", "zz"]] as const)(
    "a scene dropped on %s changes nothing",
    (_name, active, over) => {
      const before = e().scenes;
      dropScene(active, over);
      expect(e().scenes).toBe(before);
    },
  );

  it("sections reorder within their group only", () => {
    e().addSection("front", "dedication");
    e().addSection("front", "epigraph");
    e().addSection("back", "notes");
    const [a, b] = e().frontMatter.map((s) => s.id);
    const back = e().backMatter[0]!.id;
    dropSection("front", a!, back);
    expect(e().frontMatter.map((s) => s.id)).toEqual([a, b]);
    dropSection("front", b!, a!);
    expect(e().frontMatter.map((s) => [s.id, s.order])).toEqual([[b, 0], [a, 1]]);
  });
});

describe("WriteDrawer", () => {
  const dialog = () => screen.getByTestId("tree-delete-dialog");
  const chapterRow = (id: string) => screen.getAllByTestId("tree-chapter").find((r) => r.dataset.id === id)!;

  it("shows part headers with their labels and counts, the open chapter's scenes and no other scenes", () => {
    render(<WriteDrawer />);
    const headers = screen.getAllByTestId("tree-part").map((h) => h.querySelector(".tree-open")!.textContent);
    expect(headers).toEqual(["Part 11,257", `Part 2:${NBSP}The Return3`]);
    expect(screen.getAllByTestId("tree-scene").map((r) => r.querySelector(".tree-label")!.textContent)).toEqual([
      "Scene 1",
      "Scene 2: Harbour",
      "Scene 3",
    ]);
    expect(within(screen.getByTestId("tree-group-body")).getByText("1,260")).toBeTruthy();
  });

  describe("a book of many chapters", () => {
    beforeEach(() => {
      FakeObserver.last = null;
      vi.stubGlobal("IntersectionObserver", FakeObserver);
    });
    const sortable = (id: string) => chapterRow(id).querySelector(".tree-grip")!.getAttribute("aria-roledescription") === "sortable";

    it("gives a chapter row its drag machinery only once the row comes near the drawer's view", () => {
      render(<WriteDrawer />);
      expect(["c1", "c2", "c3", "c4"].map(sortable)).toEqual([false, false, false, false]);
      expect(screen.getAllByTestId("tree-chapter").map((r) => r.querySelector(".tree-label")!.textContent)).toEqual([
        `Chapter 1:${NBSP}The Storm`, "Chapter 2", "Chapter 3", `Chapter 4:${NBSP}Last`,
      ]);
      const observer = FakeObserver.last!;
      expect(observer.observed.size).toBe(4);
      observer.show([chapterRow("c1"), chapterRow("c3")]);
      expect(["c1", "c2", "c3", "c4"].map(sortable)).toEqual([true, false, true, false]);
      expect(observer.observed.size).toBe(2);
      // The open chapter's scenes can be dragged at once.
      expect(screen.getAllByTestId("tree-scene").every((r) => r.querySelector(".tree-grip")!.getAttribute("aria-roledescription") === "sortable")).toBe(true);
    });

    it("a scene's new text redraws its chapter's row and no other row", async () => {
      render(<WriteDrawer />);
      FakeObserver.last!.show(screen.getAllByTestId("tree-chapter"));
      sortableCalls.length = 0;
      await act(async () => e().updateSceneContent("s5", "<p>Three more words.</p>", 3));
      expect(chapterRow("c3").querySelector(".tree-count")!.textContent).toBe("3");
      expect(new Set(sortableCalls)).toEqual(new Set(["c3"]));
    });
  });

  it("with one part lists chapters flat, without part headers", () => {
    e().reset();
    e().loadProject({
      chapters: [createChapterRecord({ id: "a" }), createChapterRecord({ id: "b" })],
      scenes: [createSceneRecord({ id: "x", chapterId: "a", order: 0 }), createSceneRecord({ id: "y", chapterId: "b", order: 0 })],
    });
    render(<WriteDrawer />);
    expect(screen.queryAllByTestId("tree-part")).toHaveLength(0);
    expect(screen.getAllByTestId("tree-chapter")).toHaveLength(2);
    // A chapter with a single scene offers no scene delete button.
    expect(screen.getByTestId("tree-scene").querySelector(".tree-delete")).toBeNull();
  });

  it("asks for 3 scenes and 1,250 words before deleting a chapter, then deletes through the project store", async () => {
    const deleteChapter = vi.fn(async () => {});
    usePersistenceStore.setState({ deleteChapter });
    render(<WriteDrawer />);
    fireEvent.click(within(chapterRow("c1")).getByTitle("Delete chapter"));
    expect(within(dialog()).getByText("Are you sure you want to delete “The Storm”? This action cannot be undone.")).toBeTruthy();
    expect(within(dialog()).getByTestId("tree-delete-ack").textContent).toBe(
      "I understand this will permanently delete 3 scenes and 1,250 words",
    );
    const button = within(dialog()).getByText("Delete") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(within(dialog()).getByRole("switch"));
    expect(button.disabled).toBe(false);
    await act(async () => fireEvent.click(button));
    expect(deleteChapter).toHaveBeenCalledWith("c1");
    expect(screen.queryByTestId("tree-delete-dialog")).toBeNull();
  });

  it("a chapter with one scene has no switch and Delete is enabled at once; reopening starts with the switch off", () => {
    render(<WriteDrawer />);
    fireEvent.click(within(chapterRow("c2")).getByTitle("Delete chapter"));
    expect(within(dialog()).queryByRole("switch")).toBeNull();
    expect((within(dialog()).getByText("Delete") as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(within(dialog()).getByText("Cancel"));
    fireEvent.click(within(chapterRow("c1")).getByTitle("Delete chapter"));
    fireEvent.click(within(dialog()).getByRole("switch"));
    fireEvent.click(within(dialog()).getByText("Cancel"));
    fireEvent.click(within(chapterRow("c1")).getByTitle("Delete chapter"));
    expect((within(dialog()).getByRole("switch") as HTMLInputElement).checked).toBe(false);
  });

  it("a part's dialog counts its chapters, scenes and words", () => {
    render(<WriteDrawer />);
    fireEvent.click(within(screen.getAllByTestId("tree-part")[0]!).getByTitle("Delete part"));
    expect(within(dialog()).getByTestId("tree-delete-ack").textContent).toBe(
      "I understand this will permanently delete 2 chapters, 4 scenes, and 1,257 words",
    );
  });

  it("a scene's confirmation quotes its label", () => {
    render(<WriteDrawer />);
    fireEvent.click(within(screen.getAllByTestId("tree-scene")[1]!).getByTitle("Delete scene"));
    expect(screen.getByText('Are you sure you want to delete "Scene 2: Harbour"? This action cannot be undone.')).toBeTruthy();
  });

  it("group headers expand one group at a time and are kept in the store", () => {
    render(<WriteDrawer />);
    fireEvent.click(screen.getByTestId("tree-group-front"));
    expect(e().expandedNavGroup).toBe("front");
    expect(e().navDirty).toBe(true);
    expect(screen.queryByTestId("tree-body-list")).toBeNull();
    fireEvent.click(screen.getByTestId("tree-group-front"));
    expect(e().expandedNavGroup).toBeNull();
  });

  it("the add-front-matter menu lists the unused types and disappears when all eight exist", () => {
    e().addSection("front", "dedication");
    useEditorStore.setState({ expandedNavGroup: "front" });
    render(<WriteDrawer />);
    fireEvent.click(screen.getByTestId("tree-add-front"));
    const items = within(screen.getByTestId("tree-type-menu")).getAllByRole("menuitem").map((b) => b.textContent);
    expect(items).toHaveLength(7);
    expect(items).not.toContain("Dedication");
    fireEvent.click(within(screen.getByTestId("tree-type-menu")).getByText("Epigraph"));
    expect(e().frontMatter.map((s) => s.type)).toEqual(["dedication", "epigraph"]);
    act(() =>
      useEditorStore.setState({ frontMatter: FRONT_MATTER_TYPES.map((t, i) => createSection(t, "front", i)) }),
    );
    expect(screen.queryByTestId("tree-add-front")).toBeNull();
  });

  it("a new word count draws again only the rows that show it", () => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    render(<WriteDrawer />);
    FakeObserver.last!.show(screen.getAllByTestId("tree-chapter"));
    const drawnBy = (write: () => void) => {
      const before = new Map(rowRenders);
      act(write);
      return [...rowRenders].filter(([id, n]) => n !== before.get(id)).map(([id]) => id).sort();
    };
    expect(drawnBy(() => e().updateSceneContent("s1", "<p>changed text</p>", 1000))).toEqual([]);
    expect(drawnBy(() => e().updateSceneContent("s4", "<p>eight</p>", 8))).toEqual(["c2"]);
    expect(chapterRow("c2").querySelector(".tree-count")!.textContent).toBe("8");
    expect(screen.getAllByTestId("tree-part")[0]!.querySelector(".tree-count")!.textContent).toBe("1,258");
    // A scene of the open chapter: its row and its chapter's.
    expect(drawnBy(() => e().updateSceneContent("s2", "<p>less</p>", 199))).toEqual(["c1", "s2"]);
    expect(chapterRow("c1").parentElement!.querySelector('[data-id="s2"] .tree-count')!.textContent).toBe("199");
    const body = () => screen.getByTestId("tree-group-body").textContent;
    const total = e().scenes.reduce((n, x) => n + x.wordCount, 0);
    expect(body()).toContain(total.toLocaleString("en-US"));
  });

  it("a collapsed part hides its chapters; clicking a section opens it and clears the chapter", () => {
    render(<WriteDrawer />);
    fireEvent.click(screen.getAllByTestId("tree-part")[1]!.querySelector(".tree-open")!);
    expect(e().collapsedPartIds.has("p2")).toBe(true);
    expect(screen.getAllByTestId("tree-chapter").map((r) => r.dataset.id)).toEqual(["c1", "c2"]);
    act(() => {
      e().addSection("back", "notes");
      useEditorStore.setState({ expandedNavGroup: "back", activeSectionId: null, activeChapterId: "c1" });
    });
    fireEvent.click(screen.getByTestId("tree-section").querySelector(".tree-open")!);
    expect([e().activeSectionCategory, e().activeChapterId, e().activeSceneId, e().activeView]).toEqual(["back", null, null, "write"]);
  });
});
