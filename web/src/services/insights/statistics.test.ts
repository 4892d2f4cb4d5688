import { describe, expect, it } from "vitest";
import { getBenchmarks, GENRE_BENCHMARKS, GENRE_OPTIONS } from "./genreBenchmarks";
import {
  type StatsScene,
  computeChapterBalance,
  computeDialogueNarrationRatio,
  computePovDistribution,
  computeReadingLevel,
  computeSceneLengthDistribution,
  computeSentenceLengthStats,
} from "./statistics";

const scene = (id: string, fields: Partial<StatsScene> = {}): StatsScene => ({ id, chapterId: "c1", wordCount: 0, content: "", pov: null, ...fields });
const sized = (...counts: number[]) => counts.map((n, i) => scene(`s${i}`, { wordCount: n }));

describe("computeSceneLengthDistribution", () => {
  it("has no bins and zero figures when no scene has words", () => {
    expect(computeSceneLengthDistribution(sized(0, 0))).toEqual({ bins: [], mean: 0, median: 0, min: 0, max: 0, total: 0 });
  });

  it.each([
    ["one scene", [700], [[700, 700, 1]]],
    ["eight equal scenes", [500, 500, 500, 500, 500, 500, 500, 500], [[500, 500, 8]]],
    [
      "eight scenes of 1000–1010 words",
      [1000, 1001, 1003, 1004, 1006, 1007, 1009, 1010],
      [[1000, 1001, 2], [1002, 1003, 1], [1004, 1005, 1], [1006, 1007, 2], [1008, 1009, 1], [1010, 1010, 1]],
    ],
  ])("bins %s", (_, counts, bins) => {
    const result = computeSceneLengthDistribution(sized(...counts));
    expect(result.bins.map((b) => [b.min, b.max, b.count])).toEqual(bins);
  });

  it.each([
    [[100, 101], 101, 101],
    [[1, 2, 2], 2, 2],
    [[3, 1, 10], 3, 5],
  ])("of %j the median is %d and the mean %d", (counts, median, mean) => {
    expect(computeSceneLengthDistribution(sized(...counts))).toMatchObject({ median, mean });
  });

  it("lists the ids of each bin's scenes in the order given and leaves empty scenes out", () => {
    const result = computeSceneLengthDistribution([scene("b", { wordCount: 20 }), scene("e"), scene("a", { wordCount: 10 }), scene("c", { wordCount: 20 })]);
    expect(result.bins.map((b) => b.sceneIds)).toEqual([["a"], [], ["b", "c"]]);
    expect(result).toMatchObject({ total: 50, min: 10, max: 20 });
  });
});

describe("computeDialogueNarrationRatio", () => {
  it.each([
    ["curly quotes", "<p>He said \u201cHello there\u201d and left.</p>", 2, 4],
    ["straight quotes", '<p>He said "Hello there" and left.</p>', 2, 4],
    ["encoded quotes", "<p>He said &quot;Hello there&quot; and left.</p>", 2, 4],
    ["an unclosed quote across paragraphs", '<p>He said "Hello</p><p>there and left.</p>', 4, 2],
    ["a word joined across an opening mark", "<p>a\u201cb c\u201d</p>", 2, 0],
    ["a tag as a word break", "<p>one</p><p>two&nbsp;three</p>", 0, 3],
  ])("counts %s", (_, content, dialogueWords, narrationWords) => {
    const [row] = computeDialogueNarrationRatio([scene("s", { content })]).scenes;
    expect(row).toMatchObject({ dialogueWords, narrationWords, ratio: dialogueWords / (dialogueWords + narrationWords) });
  });

  it("gives ratio 0 to an empty scene", () => {
    expect(computeDialogueNarrationRatio([scene("s")]).scenes[0]!.ratio).toBe(0);
  });
});

describe("computeChapterBalance and computePovDistribution", () => {
  it("sums each chapter's scenes and leaves unassigned scenes out", () => {
    const scenes = [scene("a", { wordCount: 100 }), scene("b", { wordCount: 50 }), scene("c", { chapterId: null, wordCount: 7 })];
    expect(computeChapterBalance([{ id: "c1", title: "" }, { id: "c2", title: "Two" }], scenes).chapters).toEqual([
      { id: "c1", title: "Untitled", wordCount: 150, sceneCount: 2 },
      { id: "c2", title: "Two", wordCount: 0, sceneCount: 0 },
    ]);
  });

  it("groups points of view in order of first appearance and names them", () => {
    const scenes = [scene("1", { pov: "A", wordCount: 10 }), scene("2", { pov: null }), scene("3", { pov: "A", wordCount: 5 }), scene("4", { pov: "zed" })];
    const result = computePovDistribution(scenes, [{ id: "A", name: "Anna" }]);
    expect(result.povs).toEqual([
      { pov: "A", name: "Anna", sceneCount: 2, wordCount: 15 },
      { pov: "(none)", name: "Unassigned", sceneCount: 1, wordCount: 0 },
      { pov: "zed", name: "zed", sceneCount: 1, wordCount: 0 },
    ]);
    expect(result.sequence[1]).toEqual({ sceneId: "2", pov: null, chapterId: "c1" });
  });
});

describe("sentence length and reading level", () => {
  const chapters = [{ id: "c1", title: "One" }, { id: "c2", title: "Empty" }];

  it.each([
    ["<p>Go. Run. Hide.</p>", 1, 0, 3],
    ["<p>Dr. Smith arrived.</p>", 1.5, 4.7, 2],
    ["<p>The cat sat on the mat.</p>", 6, 0, 1],
    ["<p>\u201cStop.\u201d She ran!</p>", 3, 0, 1],
  ])("%s: %d words a sentence, grade %d", (content, avg, grade, sentenceCount) => {
    const scenes = [scene("s", { content })];
    expect(computeSentenceLengthStats(chapters, scenes).chapters[0]).toMatchObject({ avgSentenceLength: avg, sentenceCount });
    expect(computeReadingLevel(chapters, scenes).chapters[0]).toMatchObject({ gradeLevel: grade, sentenceCount });
  });

  it("grades by the Flesch–Kincaid formula, to one decimal, and leaves chapters without sentences out of the mean", () => {
    // 4 words, 1 sentence, 10 syllables: 0.39 × 4 + 11.8 × 10 / 4 − 15.59 = 15.47
    const content = "<p>Beautiful elephants wander slowly.</p>";
    const result = computeReadingLevel(chapters, [scene("s", { content })]);
    expect(result.chapters[0]!.gradeLevel).toBe(15.5);
    expect(result.chapters[1]).toEqual({ id: "c2", title: "Empty", gradeLevel: 0, sentenceCount: 0 });
    expect(result.mean).toBe(result.chapters[0]!.gradeLevel);
  });
});

describe("genre benchmarks", () => {
  it("holds ten genres whose pacing mixes sum to 1", () => {
    expect(GENRE_OPTIONS.map((g) => g.value)).toEqual(Object.keys(GENRE_BENCHMARKS));
    for (const b of Object.values(GENRE_BENCHMARKS)) expect(b.pacingMix.fast + b.pacingMix.medium + b.pacingMix.slow).toBeCloseTo(1);
  });

  it.each([["", null], [null, null], ["thriller", null], ["toString", null], ["romance", GENRE_BENCHMARKS.romance]])("getBenchmarks(%j)", (key, expected) => {
    expect(getBenchmarks(key)).toBe(expected);
  });
});
