// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EditorProvider } from "../../contexts/EditorContext";
import { buildPreview, buildResults } from "../../services/search/results";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { type MatchUnit, useFindReplaceStore } from "../../stores/findReplaceStore";
import { FindPanel, matchDisplay } from "./FindPanel";

const initial = useFindReplaceStore.getState();
const u = (contentType: MatchUnit["contentType"], contentId: string, chapterId: string | null, contentCount: number, metadataCount = 0): MatchUnit => ({
  contentType,
  contentId,
  chapterId,
  category: contentType === "section" ? "front" : null,
  count: contentCount + metadataCount,
  contentCount,
  metadataCount,
});

beforeEach(() => {
  useFindReplaceStore.setState(initial, true);
  useEditorStore.setState({
    parts: [createPartRecord({ id: "p1", title: "" })],
    chapters: [createChapterRecord({ id: "c1", title: "Storms", partId: "p1" }), createChapterRecord({ id: "c2", title: "", partId: "p1" })],
    scenes: [
      createSceneRecord({ id: "s1", chapterId: "c1", order: 0, title: "", content: "<p>the storm &lt;b&gt; came</p>" }),
      createSceneRecord({ id: "s2", chapterId: "c2", order: 0, title: "After", content: "<p>storm</p>" }),
      createSceneRecord({ id: "s3", chapterId: "c1", order: 1, title: "Third", content: "<p>no</p>" }),
    ],
    frontMatter: [],
    backMatter: [],
    activeChapterId: "c1",
    activeSceneId: "s1",
    activeSectionId: null,
  });
});
afterEach(cleanup);

describe("match display", () => {
  const base = { searchTerm: "x", regexError: null, totalMatches: 7, activeMatchIndex: 1, includeMetadata: true, metadataMatches: 2 };
  it.each([
    [base, "1 of 7 (2 in metadata)"],
    [{ ...base, includeMetadata: false }, "1 of 7"],
    [{ ...base, totalMatches: 0, metadataMatches: 0 }, "No results"],
    [{ ...base, searchTerm: "", totalMatches: 0 }, ""],
    [{ ...base, regexError: "Unterminated group" }, "Invalid regex"],
  ])("%j reads %j", (state, text) => expect(matchDisplay(state)).toBe(text));
});

describe("results list", () => {
  it("groups by chapter in first-met order, puts sections and parts after the groups, and numbers matches", () => {
    const ed = useEditorStore.getState();
    const units = [u("part", "p1", null, 0, 1), u("chapter", "c1", "c1", 0, 1), u("scene", "s1", "c1", 2), u("scene", "s2", "c2", 1), u("scene", "s3", "c1", 0, 1)];
    const { groups, singles } = buildResults(units, { ...ed, getSectionById: ed.getSectionById }, "storm");
    expect(groups.map((g) => [g.chapterTitle, g.totalCount, g.entries.map((e) => [e.title, e.matchOffset])])).toEqual([
      ["Storms", 4, [["Chapter metadata", 1], ["Untitled Scene", 2], ["Third", 5]]],
      ["Untitled Chapter", 1, [["After", 4]]],
    ]);
    expect(singles.map((e) => [e.title, e.matchOffset])).toEqual([["Part", 0]]);
  });

  it("previews show typed markup as text and mark the term in its own letters", () => {
    expect(buildPreview("<p>the Storm &lt;b&gt; came</p>", "storm")).toBe(
      'the <mark class="project-search-highlight">Storm</mark> &lt;b&gt; came',
    );
    const long = `<p>${"a".repeat(40)} storm ${"b".repeat(80)}</p>`;
    expect(buildPreview(long, "storm")).toMatch(/^…a{29} <mark[^>]*>storm<\/mark> b{59}…$/);
    expect(buildPreview("<p>calm</p>", "storm")).toBeNull();
  });
});

describe("find panel", () => {
  const mount = () =>
    render(
      <EditorProvider>
        <FindPanel />
      </EditorProvider>,
    );

  it("draws nothing while closed", () => {
    const { container } = mount();
    expect(container.innerHTML).toBe("");
  });

  it("recounts a typed term after a pause and shows the results list outside the scene scope", () => {
    vi.useFakeTimers();
    try {
      act(() => useFindReplaceStore.getState().open(false));
      mount();
      const field = screen.getByPlaceholderText("Find (try chapter:, scene:, character:, location:, tag:)");
      fireEvent.change(field, { target: { value: "storm" } });
      expect(useFindReplaceStore.getState().totalMatches).toBe(0);
      act(() => vi.advanceTimersByTime(150));
      expect(screen.getByTestId("find-count").textContent).toBe("1 of 1");
      expect(document.querySelector(".project-search-results")).toBeNull();
      act(() => useFindReplaceStore.getState().setScope("all"));
      expect(screen.getByText("2 results across 2 sections")).toBeTruthy();
      fireEvent.click(screen.getByText("After"));
      expect(useEditorStore.getState()).toMatchObject({ activeSceneId: "s2", activeChapterId: "c2" });
      expect(useFindReplaceStore.getState().activeMatchIndex).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows Invalid regex with the message and disables stepping", () => {
    act(() => {
      useFindReplaceStore.getState().open(true);
      useFindReplaceStore.getState().toggleUseRegex();
      useFindReplaceStore.getState().setSearchTerm("(");
    });
    mount();
    expect(screen.getByTestId("find-count").textContent).toBe("Invalid regex");
    expect(screen.getByRole("alert").textContent).toBe(useFindReplaceStore.getState().regexError);
    expect((screen.getByTitle("Next match (Enter)") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTitle("Replace all in scope") as HTMLButtonElement).disabled).toBe(true);
  });

  it("Escape closes, arrow down without history clears the term", () => {
    act(() => {
      useFindReplaceStore.getState().open(false);
      useFindReplaceStore.getState().setSearchTerm("storm");
    });
    mount();
    const field = screen.getByLabelText("Find");
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(useFindReplaceStore.getState().searchTerm).toBe("");
    fireEvent.keyDown(field, { key: "Escape" });
    expect(useFindReplaceStore.getState().isOpen).toBe(false);
  });
});
