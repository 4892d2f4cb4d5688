import { describe, expect, it } from "vitest";
import { THEME_CATALOGUE, aggregateThematicData, extractThemes, themeEvolution } from "./themes";

const AT = "2026-01-01T00:00:00Z";

describe("THEME_CATALOGUE", () => {
  it("holds 30 themes of three types and 190 keywords", () => {
    expect(THEME_CATALOGUE.length).toBe(30);
    expect(["emotional", "symbolic", "situational"].map((t) => THEME_CATALOGUE.filter((e) => e.type === t).length)).toEqual([12, 10, 8]);
    expect(THEME_CATALOGUE.reduce((n, e) => n + e.keywords.length, 0)).toBe(190);
  });
});

describe("extractThemes", () => {
  it.each([
    ["courage", ["anger"]],
    ["attempt", ["temptation"]],
    ["toward", ["conflict"]],
    ["earlier", ["truth", "deception"]],
    ["hearth", ["love", "nature"]],
    ["LOVE, loved and romance", ["love"]],
    ["", []],
  ])("%s finds %j", (text, themes) => {
    expect(extractThemes(text).map((t) => t.theme)).toEqual(themes);
  });
});

describe("themeEvolution", () => {
  const evolve = (positions: number[], n: number) => themeEvolution({ theme: "x", type: "symbolic", count: positions.length, chapters: positions.map((p) => p - 1) }, n);

  it.each([
    [[1, 4], 10, [], [[1, 3], [4, 7]]],
    [[1, 3], 4, [], []],
    [[7], 10, [], [[7, 4]]],
    [[8], 10, [], []],
    [[2, 3, 4, 7, 8, 10], 10, [[2, 4], [7, 8]], [[4, 3]]],
  ])("chapters %j of %d", (positions, n, runs, fades) => {
    const e = evolve(positions, n);
    expect(e.intensifiesAt.map((r) => [r.start, r.end])).toEqual(runs);
    expect(e.fadesAt.map((f) => [f.afterChapter, f.gap])).toEqual(fades);
    expect([e.firstAppearance, e.lastAppearance]).toEqual([positions[0], positions[positions.length - 1]]);
  });
});

describe("aggregateThematicData", () => {
  it("is nothing without analysed chapters or found themes", () => {
    expect(aggregateThematicData([{ arcSummary: "war" }])).toBeNull();
    expect(aggregateThematicData([{ lastAnalyzedAt: AT, arcSummary: "xyz" }])).toBeNull();
  });

  it("counts a theme once per analysed chapter and ranks themes, ties in order found", () => {
    const agg = aggregateThematicData([
      { lastAnalyzedAt: AT, arcSummary: "A secret war", synopsis: "more war" },
      { arcSummary: "war war" },
      { lastAnalyzedAt: AT, synopsis: "The battle of grief" },
      { lastAnalyzedAt: AT, arcSummary: "", synopsis: "Grief" },
    ])!;
    expect(agg.themeFrequency.map((t) => [t.theme, t.count, t.chapters])).toEqual([
      ["conflict", 2, [0, 2]],
      ["loss", 2, [2, 3]],
      ["truth", 1, [0]],
    ]);
    expect(agg.typeDensity[1]).toEqual({ chapter: 2, emotional: 0, symbolic: 0, situational: 0 });
    expect(agg.typeDensity[2]).toEqual({ chapter: 3, emotional: 1, symbolic: 0, situational: 1 });
    expect(agg).toMatchObject({ analyzedCount: 3, totalChapters: 4, totalThemes: 3 });
  });

  it("keeps 15 themes on the timeline and 10 in the evolution", () => {
    const words = ["betray", "love", "grief", "fear", "hope", "despair", "guilt", "envy", "alone", "fury", "joy", "trust", "throne", "liberty", "identity", "martyr"];
    const agg = aggregateThematicData([{ lastAnalyzedAt: AT, synopsis: words.join(" ") }])!;
    expect([agg.themeFrequency.length, agg.motifTimeline.themes.length, agg.themeEvolution.length]).toEqual([16, 15, 10]);
  });
});
