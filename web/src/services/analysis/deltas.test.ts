import { describe, expect, it } from "vitest";
import { averageTension, computeAnalysisDeltas } from "./deltas";

const analysed = (current: Record<string, unknown>, previous: Record<string, unknown> | null) => ({
  lastAnalyzedAt: "2026-01-02T00:00:00.000Z",
  ...current,
  previousAnalysis: previous === null ? null : { lastAnalyzedAt: "2026-01-01T00:00:00.000Z", ...previous },
});

describe("computeAnalysisDeltas", () => {
  it("is null for a first analysis and for a previous analysis without its time", () => {
    expect(computeAnalysisDeltas(analysed({ pacing: "fast" }, null))).toBeNull();
    expect(computeAnalysisDeltas({ pacing: "fast", previousAnalysis: { pacing: "slow" } })).toBeNull();
    expect(computeAnalysisDeltas({ previousAnalysis: { lastAnalyzedAt: "" } })).toBeNull();
  });

  it.each([
    // plot before, plot now, direction, diff
    [[5, 5], [5, 5.2], "same", 0.1],
    [[5], [5.3], "up", 0.3],
    // The unrounded averages decide: 0.15 and 0.18 stay below the threshold.
    [[5], [5.15], "same", 0.2],
    [[5.04], [5.22], "same", 0.2],
    [[6, 4], [5, 5, 5.6], "up", 0.2],
    [[7], [5], "down", 2],
    [[], [5], "same", 0],
    [null, [5], "same", 0],
    [["n/a", 4], [4, null], "same", 0],
  ])("tension %j → %j is %s by %s", (before, now, direction, diff) => {
    const d = computeAnalysisDeltas(analysed({ tensionPlot: now }, { tensionPlot: before }))!;
    expect(d.averageTension.direction).toBe(direction);
    expect(d.averageTension.diff).toBe(diff);
  });

  it("gives the averages to one decimal once both exist, and unrounded otherwise", () => {
    const d = computeAnalysisDeltas(analysed({ tensionPlot: [5, 5.3] }, { tensionPlot: [4, 4.05] }))!;
    expect(d.averageTension).toEqual({ direction: "up", current: 5.2, previous: 4, diff: 1.1 });
    expect(computeAnalysisDeltas(analysed({ tensionPlot: [5, 5.3] }, {}))!.averageTension).toEqual({ direction: "same", current: 5.15, previous: null, diff: 0 });
    expect(averageTension([5, 5.3])).toBe(5.15);
    expect(averageTension([])).toBeNull();
    expect(averageTension(["x"])).toBeNull();
  });

  it("counts facts, or flags when there are no facts, and tracked characters", () => {
    const d = computeAnalysisDeltas(
      analysed(
        { continuityFacts: [], continuityFlags: ["a", "b", "c", "d"], characterTracking: { A: {}, B: {} }, anomalies: ["x"] },
        { continuityFacts: [{ detail: "x" }], continuityFlags: ["a", "b"], characterTracking: { A: {}, B: {}, C: {} }, anomalies: ["x"] },
      ),
    )!;
    expect(d.continuityFlags).toEqual({ direction: "up", current: 4, previous: 1, diff: 3 });
    expect(d.characterCount).toEqual({ direction: "down", current: 2, previous: 3, diff: 1 });
    expect(d.anomalyCount.direction).toBe("same");
    expect(d.previousAnalyzedAt).toBe("2026-01-01T00:00:00.000Z");
  });

  it.each([
    ["Fast", "fast", false],
    ["fast", "slow", true],
    // An absent previous pacing counts as empty.
    ["fast", null, true],
    [null, "slow", true],
    [null, null, false],
    ["", null, false],
  ])("pacing %s after %s changed: %s", (now, before, changed) => {
    expect(computeAnalysisDeltas(analysed({ pacing: now }, { pacing: before }))!.pacing.changed).toBe(changed);
  });

  it.each([
    [true, false, "improved"],
    [true, null, "improved"],
    [false, true, "regressed"],
    [false, null, "regressed"],
    [true, true, "same"],
    [null, true, "same"],
  ])("style consistency %s after %s is %s", (now, before, direction) => {
    const d = computeAnalysisDeltas(analysed({ styleConsistency: now }, { styleConsistency: before }))!;
    expect(d.styleConsistency.direction).toBe(direction);
  });
});
