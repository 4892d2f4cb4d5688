import { describe, expect, it } from "vitest";
import { type PacingClass, percent } from "./common";
import { type PacingChapter, aggregatePacingData, detectPacingPatterns, detectTrends, dominantPacing } from "./pacing";

const AT = "2026-01-01T00:00:00Z";
const analysed = (...paces: (string | null)[]): PacingChapter[] => paces.map((pacing) => ({ title: "", lastAnalyzedAt: AT, pacing }));
const short = (text: string) => text.split(" ") as PacingClass[];

describe("detectTrends", () => {
  it.each([
    ["fast fast fast", [["sustained", "Ch 1–3", "Sustained fast-paced sequence across 3 chapters."]]],
    ["fast fast", [["rapid", "Ch 1–2", "Rapid pacing sequence across 2 chapters."]]],
    ["slow fast", [["shift", "Ch 2", "Major pacing acceleration — slow to fast."]]],
    ["slow unknown fast", []],
    ["moderate moderate moderate moderate fast slow", [
      ["sustained", "Ch 1–4", "Sustained medium-paced sequence across 4 chapters."],
      ["shift", "Ch 6", "Major pacing slowdown — fast to slow."],
    ]],
    ["unknown unknown unknown fast", []],
    ["fast fast unknown fast fast", [["rapid", "Ch 1–2", "Rapid pacing sequence across 2 chapters."], ["rapid", "Ch 4–5", "Rapid pacing sequence across 2 chapters."]]],
  ])("%s", (sequence, expected) => {
    expect(detectTrends(short(sequence)).map((t) => [t.type, t.chapterRange, t.description])).toEqual(expected);
  });

  it("tints a shift in the later chapter's class", () => {
    expect(detectTrends(short("fast slow"))[0]!.pacing).toBe("slow");
  });
});

describe("aggregatePacingData", () => {
  it("is nothing without an analysed chapter", () => {
    expect(aggregatePacingData([{ pacing: "fast" }])).toBeNull();
  });

  it("classes analysed chapters only, by pacing or else its classification", () => {
    const chapters: PacingChapter[] = [
      { lastAnalyzedAt: AT, pacing: "", pacingClassification: "flowing" },
      { lastAnalyzedAt: AT, pacing: null, pacingClassification: "high_intensity" },
      { lastAnalyzedAt: AT, pacing: " Medium " },
      { pacing: "slow", title: "Late" },
    ];
    const agg = aggregatePacingData(chapters)!;
    expect(agg.sequence.map((e) => e.pacing)).toEqual(["unknown", "fast", "moderate", "unknown"]);
    expect(agg.sequence[3]).toMatchObject({ chapterNumber: 4, title: "Late", hasAnalysis: false });
    expect(agg.counts).toEqual({ slow: 0, moderate: 1, fast: 1, variable: 0, unknown: 2 });
    expect([agg.analyzedCount, agg.totalChapters, agg.trendInsights]).toEqual([3, 4, []]);
  });

  it.each([
    [{ slow: 2, moderate: 1, fast: 2, variable: 0, unknown: 9 }, "slow"],
    [{ slow: 0, moderate: 1, fast: 3, variable: 3, unknown: 0 }, "fast"],
    [{ slow: 0, moderate: 0, fast: 0, variable: 0, unknown: 4 }, "unknown"],
  ])("the dominant class of %j is %s", (counts, dominant) => {
    expect(dominantPacing(counts)).toBe(dominant);
  });
});

describe("detectPacingPatterns", () => {
  const titles = (chapters: PacingChapter[]) => detectPacingPatterns(chapters).map((p) => p.title);

  it("reads stored paces of unanalysed chapters too", () => {
    const found = detectPacingPatterns([{ pacing: "moderate" }, { pacing: "Medium" }]);
    expect(found.map((p) => [p.title, p.description])).toEqual([
      ["No high-energy sections", "No chapters are classified with fast pacing"],
      ["Uniform pacing throughout", "Every chapter is classified as medium pacing"],
    ]);
    expect(detectPacingPatterns([{ pacing: "staccato" }])).toEqual([]);
  });

  it.each([
    ["fast slow slow slow fast", ["Sustained slow stretch"]],
    ["fast fast fast fast fast fast slow", ["Energy decline toward climax"]],
    ["fast fast fast fast fast fast slow fast", []],
    ["fast fast fast fast fast fast slow slow", ["Energy decline toward climax"]],
  ])("%s", (paces, expected) => {
    expect(titles(analysed(...paces.split(" ")))).toEqual(expected);
  });

  it("names the slow stretch's chapters", () => {
    expect(detectPacingPatterns(analysed("fast", "slow", "slow", "slow", "fast"))[0]!.description).toBe("Chapters 2–4 are all classified as slow pacing");
  });
});

describe("percent", () => {
  it("rounds an exact half up and a share of nothing to 0", () => {
    for (const [count, total, want] of [[23, 40, 58], [1, 8, 13], [1, 3, 33], [2, 3, 67], [0, 0, 0], [5, 5, 100]] as const)
      expect(percent(count, total), `${count} of ${total}`).toBe(want);
  });
});
