import { beforeEach, describe, expect, it } from "vitest";
import { getUsageSummary, recordUsage, resetUsage } from "./usageTracker";

describe("usage tracker", () => {
  beforeEach(() => resetUsage());

  it("records nothing without usage and sums by label in order of first appearance", () => {
    recordUsage("m2_scene", undefined, 10);
    recordUsage("m2_scene", { inputTokens: 10, outputTokens: 5 }, 100);
    recordUsage("m3_chapter", { inputTokens: 1 });
    recordUsage("m2_scene", { inputTokens: 2, outputTokens: 1 }, 50);
    const summary = getUsageSummary();
    expect(Object.keys(summary.byLabel)).toEqual(["m2_scene", "m3_chapter"]);
    expect(summary.byLabel.m2_scene).toEqual({ calls: 2, inputTokens: 12, outputTokens: 6, elapsedMs: 150 });
    expect(summary.byLabel.m3_chapter).toEqual({ calls: 1, inputTokens: 1, outputTokens: 0, elapsedMs: 0 });
    expect(summary.totals).toEqual({ calls: 3, inputTokens: 13, outputTokens: 6, elapsedMs: 150 });
  });
});
