import { describe, expect, it } from "vitest";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { createSection } from "../../services/project/sceneFiles";
import { buildQuickOpenItems, filterQuickOpen } from "./quickOpen";

const scene = (id: string, chapterId: string, order: number, title = "") => createSceneRecord({ id, chapterId, order, title, wordCount: 0 });

// An imported novel: chapters and scenes mostly without titles.
const untitled = buildQuickOpenItems({
  parts: [],
  chapters: [1, 2, 3].map((n) => createChapterRecord({ id: `c${n}`, title: n === 2 ? "The Crossing" : "" })),
  scenes: [scene("a", "c3", 1), scene("b", "c2", 0), scene("c", "c1", 0, "The Letter")],
  frontMatter: [],
  backMatter: [],
  characters: [{ id: "m", name: "Mara Quill", role: "Protagonist" }],
  locations: [],
});

describe("go-to items", () => {
  it.each([
    ["crossing", ["c2", "b"]],
    ["untitled scene", ["c", "b", "a"]],
    ["letter", ["c"]],
    ["mara", ["m"]],
  ])("%s finds %j", (query, ids) => {
    expect(filterQuickOpen(untitled, query).map((i) => i.id)).toEqual(ids);
  });

  it("gives each row its own title or the untitled word, with the detail line of its kind", () => {
    const rows = Object.fromEntries(untitled.map((i) => [i.id, [i.label, i.detail]]));
    expect(rows).toEqual({
      c1: ["Untitled Chapter", "Chapter"],
      c2: ["The Crossing", "Chapter"],
      c3: ["Untitled Chapter", "Chapter"],
      c: ["The Letter", "Untitled Chapter"],
      b: ["Untitled Scene", "The Crossing"],
      a: ["Untitled Scene", "Untitled Chapter"],
      m: ["Mara Quill", "Protagonist"],
    });
  });

  it("puts the part's title before a chapter's detail; a section row reads its own title, else its type", () => {
    const titled = { ...createSection("epigraph", "front"), id: "e", title: "Words Before" };
    const items = buildQuickOpenItems({
      parts: [createPartRecord({ id: "p1", title: "The Storm" })],
      chapters: [createChapterRecord({ id: "x", title: "Landfall", partId: "p1" }), createChapterRecord({ id: "y", title: "", partId: null })],
      scenes: [],
      frontMatter: [titled, { ...createSection("dedication", "front"), id: "d" }],
      backMatter: [{ ...createSection("", "back"), id: "z" }],
      characters: [],
      locations: [{ id: "l", name: "", type: "" }],
    });
    expect(items.map((i) => [i.label, i.detail])).toEqual([
      ["Landfall", "The Storm → Chapter"],
      ["Untitled Chapter", "Chapter"],
      ["Words Before", "Front Matter"],
      ["Dedication", "Front Matter"],
      ["Back Matter", "Back Matter"],
      ["Unnamed Location", "Location"],
    ]);
  });
});
