import { describe, expect, it } from "vitest";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../services/project/manuscript";
import { buildQuickOpenItems, filterQuickOpen } from "./quickOpen";

const labels = { part: "Part", chapter: "Chapter", scene: "Scene" };
const scene = (id: string, chapterId: string, order: number, title = "") => createSceneRecord({ id, chapterId, order, title, wordCount: 0 });

// An imported novel: chapters and scenes without titles, as the tree numbers them.
const untitled = buildQuickOpenItems({
  parts: [],
  chapters: [1, 2, 3].map((n) => createChapterRecord({ id: `c${n}`, title: "" })),
  scenes: [scene("a", "c3", 1), scene("b", "c3", 0), scene("c", "c1", 0, "The Letter")],
  frontMatter: [],
  backMatter: [],
  characters: [{ id: "m", name: "Mara Quill", role: "Protagonist" }],
  locations: [],
  labels,
});

describe("go-to items follow the tree", () => {
  it.each([
    ["chapter 3", ["c3", "b", "a"]],
    ["Scene 2", ["a"]],
    ["scene 1 chapter 3", ["b"]],
    ["letter", ["c"]],
    ["mara", ["m"]],
  ])("%s finds %j", (query, ids) => {
    expect(filterQuickOpen(untitled, query).map((i) => i.id)).toEqual(ids);
  });

  it("labels chapters and scenes as the tree does, and never invents a part", () => {
    const byId = Object.fromEntries(untitled.map((i) => [i.id, i]));
    expect([byId.c3!.label, byId.c3!.detail]).toEqual(["Chapter 3", "Chapter"]);
    expect([byId.b!.label, byId.b!.detail]).toEqual(["Scene 1", "Chapter 3"]);
    expect(byId.c!.label).toBe("Scene 1: The Letter");
    expect(untitled.some((i) => i.label.includes("Untitled"))).toBe(false);
  });

  it("names the part with the tree's number and the project's words when there are parts", () => {
    const items = buildQuickOpenItems({
      parts: [createPartRecord({ id: "p1", title: "" }), createPartRecord({ id: "p2", title: "The Storm" })],
      chapters: [createChapterRecord({ id: "x", title: "", partId: "p1" }), createChapterRecord({ id: "y", title: "", partId: "p2" })],
      scenes: [],
      frontMatter: [],
      backMatter: [],
      characters: [],
      locations: [],
      labels: { part: "Book", chapter: "Canto", scene: "Beat" },
    });
    expect(items.map((i) => [i.label, i.detail])).toEqual([
      ["Canto 1", "Book 1 → Canto"],
      ["Canto 2", "Book 2:\u00a0The Storm → Canto"],
    ]);
  });
});
