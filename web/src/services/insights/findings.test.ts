import { describe, expect, it } from "vitest";
import { type ChapterFigures, type Finding, type FindingsChapter, chapterFiguresFromScenes, detectFindings, summarizeFindings } from "./findings";

const AT = "2026-01-01T00:00:00Z";
const analysed = (fields: Partial<FindingsChapter> = {}, id = Math.random().toString(36)): FindingsChapter => ({ id, lastAnalyzedAt: AT, ...fields });
const times = (n: number, make: (i: number) => FindingsChapter) => Array.from({ length: n }, (_, i) => make(i));
const titles = (findings: Finding[]) => findings.map((f) => f.title);
const find = (findings: Finding[], title: string) => findings.find((f) => f.title === title);

const FLAT = [5, 5, 5];
const VARIED = [1, 5, 9];

describe("detectFindings", () => {
  it("finds nothing without an analysed chapter", () => {
    expect(detectFindings([{ id: "a", tensionPlot: FLAT, continuityFacts: [1] }])).toEqual([]);
  });

  it.each([
    [2, null],
    [3, "medium"],
    [5, "high"],
  ])("ten chapters of which %d are flat: %s", (flat, severity) => {
    const chapters = times(10, (i) => analysed({ tensionPlot: i < flat ? FLAT : VARIED }));
    const finding = find(detectFindings(chapters), "Flat tension in multiple chapters");
    expect(finding?.severity ?? null).toBe(severity);
    if (finding) expect(finding.description).toBe(`${flat} of 10 analyzed chapters show minimal tension variation, which may make the narrative feel static.`);
  });

  it.each([
    [[4, 5, 5.4], true],
    [[4, 5, 5.5], false],
    [[5, 5], false],
    [[5, 5, "x", 5], true],
  ])("a tension plot of %j is flat: %s", (plot, flat) => {
    const chapters = times(2, () => analysed({ tensionPlot: plot }));
    expect(titles(detectFindings(chapters)).includes("Flat tension in multiple chapters")).toBe(flat);
  });

  it("sees a strong tension arc when the last third rises", () => {
    const means = [3, 3, 3, 3, 5, 5];
    const chapters = means.map((m) => analysed({ tensionPlot: [m - 1, m + 1, m] }));
    expect(find(detectFindings(chapters), "Strong tension arc")?.severity).toBe("strength");
  });

  it.each([
    [11, "11 continuity concerns", "high"],
    [4, "4 continuity concerns", "medium"],
    [1, "1 continuity concern", "low"],
  ])("counts %d continuity facts", (n, title, severity) => {
    const chapters = [analysed({ continuityFacts: Array(n).fill({ detail: "x" }), continuityFlags: ["ignored"] })];
    expect(find(detectFindings(chapters), title)?.severity).toBe(severity);
  });

  it("counts the older flags of a chapter without facts, unanalysed chapters too", () => {
    expect(titles(detectFindings([analysed(), { id: "u", continuityFlags: ["a", "b"] }]))).toContain("2 continuity concerns");
  });

  it.each([
    [4, ["Clean continuity"]],
    [2, []],
  ])("%d analysed chapters without any continuity concern", (n, expected) => {
    expect(titles(detectFindings(times(n, () => analysed()))).filter((t) => t.includes("ontinuity"))).toEqual(expected);
  });

  it.each([
    [[0, 5], "1 character with long absences"],
    [[0, 3], "1 character with notable gaps"],
    [[2], null],
  ])("a name tracked at positions %j", (positions, title) => {
    const chapters = times(6, (i) => analysed({ characterTracking: positions.includes(i) ? { " Mara ": {} } : {} }));
    const found = detectFindings(chapters).filter((f) => f.domain === "characters");
    expect(found[0]?.title ?? null).toBe(title);
  });

  it.each([
    [["Ann", "ann", "ANN"], "Your point-of-view is consistent throughout — readers always know whose eyes they're looking through."],
    [["A", "B", "C", "A", "B", "C"], "You're managing 3 points of view cleanly across the manuscript."],
    [["A", "B", "C"], null],
  ])("points of view %j", (povs, description) => {
    const found = find(detectFindings(povs.map((pov) => analysed({ pov }))), "Clean POV management");
    expect(found?.description ?? null).toBe(description);
  });

  it.each([
    [1, "Style inconsistencies in 1 chapter", "low"],
    [4, "Style inconsistencies in 4 chapters", "medium"],
  ])("%d chapters of inconsistent style", (n, title, severity) => {
    expect(find(detectFindings(times(n, () => analysed({ styleConsistency: false }))), title)?.severity).toBe(severity);
  });

  it("takes pacing words of one class as uniform pacing", () => {
    const chapters = ["Medium", "moderate", "MODERATE", "medium "].map((pacing) => analysed({ pacing }));
    expect(find(detectFindings(chapters), "Uniform pacing throughout")?.description).toBe(
      "Every analyzed chapter has the same pacing classification (moderate). Without variation, readers may settle into a plateau.",
    );
  });

  it("sorts issues by severity and keeps at most three strengths", () => {
    const chapters = [
      ...times(4, (i) => analysed({ tensionPlot: i < 2 ? [2, 3, 2] : [6, 9, 7], pov: "Ann", pacing: i % 2 ? "fast" : "slow", styleConsistency: false, characterTracking: i === 0 ? { Mara: {} } : {} })),
      analysed({ pacingClassification: "slow", tensionPlot: [8, 9, 8], characterTracking: { Mara: {} } }),
    ];
    const found = detectFindings(chapters);
    expect(titles(found).slice(0, 3)).toEqual(["Flat tension in multiple chapters", "Style inconsistencies in 4 chapters", "1 character with notable gaps"]);
    expect(found.map((f) => f.severity)).toEqual(["high", "medium", "low", "strength", "strength", "strength"]);
    expect(titles(found).slice(3)).toEqual(["Strong tension arc", "Clean continuity", "Clean POV management"]);
  });

  describe("with the chapters' own figures", () => {
    const figures = (list: [number | null, number][]) => {
      const chapters = list.map((_, i) => analysed({}, `c${i}`));
      const map = new Map<string, ChapterFigures>(list.map(([dialogueRatio, wordCount], i) => [`c${i}`, { dialogueRatio, wordCount }]));
      return { chapters, map };
    };

    it.each([
      [[0.8, 0.4, 0.4], null, "Very high dialogue ratio", "1 chapter has an unusually high proportion of dialogue, which may leave scenes feeling ungrounded."],
      [[0.65, 0.7, 0.4], null, "High dialogue ratio", "2 chapters run dialogue-heavy. This isn't necessarily a problem, but it's worth a look."],
      [[0.1, 0.4, 0.4], null, "Very low dialogue ratio", "1 chapter has very little dialogue. Extended narration-only passages may slow momentum."],
      [[0.2, 0.4, 0.4], null, "Low dialogue ratio", "1 chapter leans heavily on narration. This can work for reflective passages but may slow the reader down."],
      [[0.1, 0.12, 0.12], "romance", "Dialogue below genre typical", "Your average dialogue ratio (11%) is below the typical range for your genre (40–70%)."],
    ])("ratios %j (genre %s) give %s", (ratios, genre, title, description) => {
      const { chapters, map } = figures(ratios.map((r) => [r, 1000]));
      expect(find(detectFindings(chapters, { genre, figures: map }), title)?.description).toBe(description);
    });

    it("names a balanced dialogue ratio and consistent lengths as strengths", () => {
      const { chapters, map } = figures([[0.4, 1000], [0.45, 1100], [0.5, 900], [null, 1200]]);
      const found = detectFindings(chapters, { figures: map });
      expect(titles(found)).toEqual(["Dialogue balance is on point", "Consistent chapter lengths", "Clean continuity"]);
      expect(found[0]!.guidance).toBe("Your average (45%) shows a healthy mix. Keep trusting your instinct for when to let characters talk and when to step back into narration.");
    });

    it.each([
      [[1000, 1000, 1000, 2500, 400], "Chapter length imbalance", "1 over 2× median length; 1 under half median length. Significant length differences may disrupt reading rhythm."],
      [[1000, 1000, 1800], "Minor chapter length variation", "1 noticeably longer than average. Not a major concern, but worth being intentional about."],
    ])("lengths %j", (lengths, title, description) => {
      const { chapters, map } = figures(lengths.map((w) => [null, w]));
      expect(find(detectFindings(chapters, { figures: map }), title)?.description).toBe(description);
    });
  });
});

describe("chapterFiguresFromScenes", () => {
  it("takes a chapter's dialogue share over all its scenes' words", () => {
    const scenes = [
      { id: "a", chapterId: "c", wordCount: 6, content: "<p>He said \u201cHello there\u201d and left.</p>" },
      { id: "b", chapterId: "c", wordCount: 2, content: "<p>\u201cYes, yes.\u201d</p>" },
    ];
    expect(chapterFiguresFromScenes([{ id: "c" }, { id: "d" }], scenes)).toEqual(
      new Map([
        ["c", { dialogueRatio: 0.5, wordCount: 8 }],
        ["d", { dialogueRatio: null, wordCount: 0 }],
      ]),
    );
  });
});

describe("summarizeFindings", () => {
  const issue = (title: string, severity: Finding["severity"]): Finding => ({ domain: "tension", title, description: "", guidance: "", severity, viewTarget: "x" });

  it.each([
    [[issue("Flat tension in multiple chapters", "high"), issue("Clean continuity", "strength")], "There is 1 area that could use attention, but there's good work here too. The most pressing: flat tension in multiple chapters."],
    [[issue("A", "high"), issue("B", "high")], "There are 2 areas that could use attention, but there's good work here too. The most pressing: a."],
    [[issue("Clean continuity", "strength"), issue("Clean POV management", "strength")], "Your novel is in strong shape across the dimensions we measure. A standout: clean continuity."],
    [[issue("X", "low"), issue("Y", "medium"), issue("Good pacing variety", "strength")], "Your novel is looking solid, with a few areas worth a closer look. A standout: good pacing variety."],
    [[issue("X", "low")], "We found some things worth reviewing — nothing alarming, but they'll help you refine what's already working."],
    [[], "Analysis complete. No significant signals in either direction yet."],
  ])("%#", (findings, summary) => {
    expect(summarizeFindings(findings, "Novel")).toBe(summary);
  });
});
