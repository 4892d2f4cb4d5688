import { describe, expect, it } from "vitest";
import type { ContinuityVerificationRecord } from "../analysis/records";
import { type ContinuityChapter, aggregateContinuityData, categorizeLegacyFlag, chapterContinuityTexts, computeTimelineWarnings, continuityOverview, heatLevel, missingDatesNote, trackedNameCount } from "./continuity";

const AT = "2026-01-01T00:00:00Z";
const dated = (...dates: (string | null)[]): ContinuityChapter[] => dates.map((timelineDate, i) => ({ id: `c${i}`, title: "", lastAnalyzedAt: AT, timelineDate }));

describe("categorizeLegacyFlag", () => {
  it.each([
    ["The city gate was open", "location"],
    ["Her name changed", "character"],
    ["The sword broke", "plot"],
    ["The whole room", "character"],
    ["Two days later", "timeline"],
  ])("%s → %s", (text, category) => {
    expect(categorizeLegacyFlag(text)).toBe(category);
  });
});

describe("aggregateContinuityData", () => {
  const chapters: ContinuityChapter[] = [
    { id: "a", title: "One", continuityFacts: [{ detail: " The sword broke ", category: "object" }, { detail: "" }, "not an object"], continuityFlags: ["ignored flag"] },
    { id: "b", lastAnalyzedAt: AT, continuityFacts: [{ detail: "THE SWORD BROKE", category: "object" }, { detail: "The city gate was open", category: "setting" }] },
    { id: "c", continuityFlags: ["Her name changed", " ", 7] },
    { id: "d", continuityFacts: [{ detail: "the sword broke" }] },
  ];

  it("lists each text once under its first chapter, sorted into categories", () => {
    const { details, byCategory, total, analyzedCount } = aggregateContinuityData(chapters);
    expect(details.map((d) => [d.text, d.chapterIndex, d.category])).toEqual([
      ["The sword broke", 0, "object"],
      ["The city gate was open", 1, "location"],
      ["Her name changed", 2, "character"],
    ]);
    expect(byCategory.get("object")!.length).toBe(1);
    expect([total, analyzedCount]).toEqual([3, 1]);
  });

  it("counts details per chapter after de-duplication, so a repeating chapter is clean", () => {
    const overview = continuityOverview(chapters, { verifiedAt: AT, conflicts: [], factCount: 0, chapterCount: 1 });
    expect(overview.mode).toBe("details");
    expect(overview.chapterCounts).toEqual([1, 1, 1, 0]);
    expect(heatLevel(overview.chapterCounts[3]!)).toBe("clean");
    expect(chapterContinuityTexts(chapters[0]!)).toEqual(["The sword broke"]);
    expect(chapterContinuityTexts(chapters[2]!)).toEqual(["Her name changed"]);
  });

  it("prefers verified conflicts, counting each cited chapter and a missing category as plot", () => {
    const verification = {
      verifiedAt: AT,
      factCount: 4,
      chapterCount: 4,
      conflicts: [
        { description: "Eyes", category: "character", chapterIndices: [2, 5], evidence: [], confidence: "high" },
        { description: "Sword", chapterIndices: [1, 2, 9], evidence: [], confidence: "low" },
      ],
    } as unknown as ContinuityVerificationRecord;
    const overview = continuityOverview([...chapters, { id: "e" }], verification);
    expect(overview.mode).toBe("verified");
    expect(overview.chapterCounts).toEqual([1, 2, 0, 0, 1]);
    expect(overview.categoryCounts).toMatchObject({ character: 1, plot: 1 });
    expect(overview.conflicts[1]!.category).toBe("plot");
  });

  it("has nothing to list without facts or flags", () => {
    expect(continuityOverview([{ id: "a" }], null)).toMatchObject({ mode: "none", total: 0 });
    expect(trackedNameCount([{ id: "a", characterTracking: { " Ann": {}, Ann: {}, "": {} } }, { id: "b", characterTracking: { ann: {} } }])).toBe(2);
  });
});

describe("computeTimelineWarnings", () => {
  it.each([
    [["2024-03-10", "2024-03-08"], "backward", "Timeline moves backward by 2 days"],
    [["2024-03-10", "2024-03-09"], "backward", "Timeline moves backward by 1 day"],
    [["2021-01-01", "2022-01-02"], "jump", "Large time jump of 366 days from previous chapter"],
    [["2021-01-01", "2022-01-01"], null, null],
    [["2021-01-01", "soon"], null, null],
    [["March 10, 2024", "March 8, 2024"], "backward", "Timeline moves backward by 2 days"],
    // Halves go toward positive infinity; a move that rounds to 0 still warns.
    [["2024-03-10T12:00Z", "2024-03-09T00:00Z"], "backward", "Timeline moves backward by 1 day"],
    [["2024-03-10T12:00Z", "2024-03-08T00:00Z"], "backward", "Timeline moves backward by 2 days"],
    [["2024-03-10T10:00", "2024-03-10T00:24"], "backward", "Timeline moves backward by 0 days"],
  ])("%j gives %s", (dates, type, message) => {
    const warnings = computeTimelineWarnings(dated(...dates));
    expect(warnings.map((w) => [w.chapterIndex, w.type, w.message])).toEqual(type ? [[1, type, message]] : []);
  });

  it("warns of missing dates on analysed chapters and compares with an unanalysed predecessor", () => {
    const chapters = [...dated(null), { id: "u", timelineDate: "2024-03-10" }, ...dated("2024-03-01", "")];
    expect(computeTimelineWarnings(chapters).map((w) => [w.chapterIndex, w.type])).toEqual([[0, "missing"], [2, "backward"], [3, "missing"]]);
    expect(missingDatesNote(computeTimelineWarnings(chapters))).toBe("NOTE: 2 chapters do not explicitly specify timeline dates.");
    expect(missingDatesNote(computeTimelineWarnings(dated(null)))).toBe("NOTE: 1 chapter does not explicitly specify timeline dates.");
  });
});
