import { describe, expect, it } from "vitest";

import { mergeLoadedChapters } from "./chapterMerge";
import { createChapterRecord, createSceneRecord } from "./manuscript";

const chapter = (id: string) => createChapterRecord({ id, title: id });
const scene = (id: string, chapterId: string | null, content = "") => createSceneRecord({ id, chapterId, content });

// Chapters c0 … c4 stand at places 0 … 4 of the manifest; "new" was made since the open.
const rank = (id: string) => (/^c\d$/.test(id) ? Number(id.slice(1)) : undefined);

describe("merging chapters that arrive while a project opens", () => {
  const cases: [string, string[], string[], string[]][] = [
    ["after the open one", ["c0"], ["c2", "c1"], ["c0", "c1", "c2"]],
    ["before the open one", ["c3"], ["c4", "c0", "c1"], ["c0", "c1", "c3", "c4"]],
    ["around one made meanwhile, which stays last", ["c2", "new"], ["c0", "c4"], ["c0", "c2", "c4", "new"]],
    ["into a manuscript with none yet", [], ["c1", "c0"], ["c0", "c1"]],
  ];
  it.each(cases)("places chapters by the manifest: %s", (_name, current, loaded, expected) => {
    const merged = mergeLoadedChapters({ chapters: current.map(chapter), scenes: [] }, { chapters: loaded.map(chapter), scenes: [] }, rank);
    expect(merged.chapters.map((c) => c.id)).toEqual(expected);
  });

  it("keeps the chapters and scenes in memory, and puts the scenes in the order of their chapters", () => {
    const edited = { ...chapter("c2"), title: "Edited" };
    const merged = mergeLoadedChapters(
      { chapters: [edited], scenes: [scene("s2", "c2", "<p>typed</p>"), scene("u1", null)] },
      { chapters: [chapter("c2"), chapter("c0")], scenes: [scene("s2", "c2", "<p>from disk</p>"), scene("s0", "c0"), scene("sx", "gone")] },
      rank,
    );
    expect(merged.chapters.map((c) => c.title)).toEqual(["c0", "Edited"]);
    expect(merged.scenes.map((s) => s.id)).toEqual(["s0", "s2", "u1"]);
    expect(merged.scenes.find((s) => s.id === "s2")!.content).toBe("<p>typed</p>");
  });
});
