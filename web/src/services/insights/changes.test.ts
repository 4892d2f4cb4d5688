import { describe, expect, it } from "vitest";
import { changeSummary, computeManuscriptDeltas, incompleteAnalysisMessage } from "./changes";

const chapter = (current: Record<string, unknown>, previous: Record<string, unknown> | null) => ({
  lastAnalyzedAt: "2026-01-02T00:00:00Z",
  ...current,
  previousAnalysis: previous && { lastAnalyzedAt: "2026-01-01T00:00:00Z", ...previous },
});

describe("the change summary", () => {
  it("is nothing without a previous analysis, or when nothing changed", () => {
    expect(computeManuscriptDeltas([chapter({}, null)])).toBeNull();
    expect(changeSummary(computeManuscriptDeltas([chapter({ pacing: "fast" }, { pacing: "FAST" })]))).toBeNull();
  });

  it("sums the compared chapters and words each change", () => {
    const deltas = computeManuscriptDeltas([
      chapter({ continuityFacts: [1], anomalies: [1, 2], styleConsistency: true, pacing: "fast" }, { continuityFlags: [1, 2, 3], anomalies: [], styleConsistency: false, pacing: "slow" }),
      chapter({ continuityFacts: [1], styleConsistency: false }, { continuityFacts: [], styleConsistency: null }),
      chapter({ continuityFacts: [1] }, null),
    ]);
    expect(changeSummary(deltas)).toEqual({
      heading: "Since last analysis",
      compared: "(2 chapters compared)",
      lines: [
        { text: "Continuity flags: 3 → 2", change: "(↓1)", tone: "success" },
        { text: "Style anomalies: 0 → 2", change: "(↑2)", tone: "warning" },
        { text: "Style consistency improved in 1 chapter", tone: "success" },
        { text: "Style consistency regressed in 1 chapter", tone: "warning" },
        { text: "Pacing classification changed in 1 chapter", tone: "plain" },
      ],
    });
  });

  it.each([
    [2, 5, "2 of 5 chapters have not been analyzed yet — run a full analysis for the complete picture."],
    [1, 5, "1 of 5 chapter has not been analyzed yet — run a full analysis for the complete picture."],
  ])("%d of %d unanalysed", (n, total, text) => {
    expect(incompleteAnalysisMessage(n, total)).toBe(text);
  });
});
