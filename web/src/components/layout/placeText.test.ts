import { describe, expect, it } from "vitest";
import { type PlaceState, analysisHeading, contextLine, statusPlace } from "./placeText";

const labels = { part: "Part", chapter: "Chapter", scene: "Scene" };
const chapters = [
  { id: "p", title: "", chapterType: "prologue" },
  { id: "c1", title: "Arrival", chapterType: "chapter" },
  { id: "c2", title: "", chapterType: null },
];
const scenes = [1, 2, 3, 4, 5].map((n) => ({ id: `s${n}`, chapterId: "c1", order: 6 - n, wordCount: n * 100 }));
const at = (over: Partial<PlaceState>): PlaceState => ({ chapters, scenes, activeChapterId: null, activeSceneId: null, section: null, ...over });

describe("where the author is", () => {
  it.each([
    [at({ activeChapterId: "c1" }), false, "Chapter 1 of 3"],
    [at({ activeChapterId: "c1" }), true, "Chapter 1 of 3 (Arrival)"],
    [at({ activeChapterId: "c2" }), false, "Chapter 2 of 3"],
    [at({ activeChapterId: "p" }), false, "Prologue"],
    [at({ section: { type: "title-page", category: "front", wordCount: 4 } }), false, "Title Page (Front Matter)"],
    [at({ section: { type: "about-author", category: "back", wordCount: 4 } }), false, "About the Author (Back Matter)"],
    [at({}), false, "3 chapters"],
    [at({ chapters: [] }), false, "No project open"],
  ])("status bar %#: %s", (state, focus, text) => {
    expect(statusPlace(state, labels, focus)).toBe(text);
  });

  it.each([
    ["c1", "Chapter 1: Arrival"],
    ["c2", "Chapter 2"],
    ["p", "Prologue"],
    ["gone", "Chapter"],
  ])("a running analysis of %s names %s", (id, text) => {
    expect(analysisHeading(chapters, id, labels)).toBe(text);
  });

  it("the context line gives the chapter's words and the scene's place among the chapter's scenes in order", () => {
    // s4 has order 2: the second scene.
    expect(contextLine(at({ activeChapterId: "c1", activeSceneId: "s4" }), labels)).toEqual({
      heading: "Chapter 1: Arrival",
      words: `${(1500).toLocaleString()} words`,
      scene: "Scene 2 of 5 · 400 words",
    });
    expect(contextLine(at({ activeChapterId: "c2", activeSceneId: "s4" }), { ...labels, scene: "Beat" })).toEqual({
      heading: "Chapter 2",
      words: "0 words",
      scene: null,
    });
    expect(contextLine(at({ section: { type: "dedication", category: "front", wordCount: 12 } }), labels)).toEqual({
      heading: "Dedication",
      words: "12 words",
      scene: null,
    });
    expect(contextLine(at({}), labels)).toBeNull();
  });
});
