import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createChapterRecord, type ChapterRecord } from "../../services/project/manuscript";
import { saveBillingMode } from "../../services/aiSettings";
import { useEditorStore } from "../../stores/editorStore";
import { ChapterInspector, formatAge } from "./ChapterInspector";
import { describeDelta } from "./DeltaIndicator";
import { TensionPlotGraph, plotPoint } from "./TensionPlotGraph";

afterEach(cleanup);

describe("change indicators", () => {
  it.each([
    // kind, current, previous, moreIsBetter, text, tone
    ["count", 5, 3, true, "↑2", "good"],
    ["count", 5, 3, false, "↑2", "warning"],
    ["count", 2, 3, false, "↓1", "good"],
    ["count", 2, 3, true, "↓1", "warning"],
    ["count", 3, 3, false, null, null],
    ["count", 3, undefined, false, null, null],
    ["pacing", "Fast", "fast", false, null, null],
    ["pacing", "fast", "slow", false, "was slow", "neutral"],
    ["pacing", "fast", "", false, null, null],
    ["boolean", true, false, false, "↑ improved", "good"],
    ["boolean", true, null, false, "↑ improved", "good"],
    ["boolean", false, true, false, "↓ regressed", "warning"],
    ["boolean", false, null, false, "↓ regressed", "warning"],
    ["boolean", null, true, false, null, null],
    ["boolean", true, true, false, null, null],
    ["tension", 5.1, 5.0, false, null, null],
    ["tension", 5.3, 5.0, false, "↑0.3", "neutral"],
    ["tension", 5.2, 5.0, false, "↑0.2", "neutral"],
    ["tension", 4.0, 6.5, false, "↓2.5", "neutral"],
    ["tension", null, 5.0, false, null, null],
  ] as const)("%s %s after %s (more better: %s) shows %s", (kind, current, previous, more, text, tone) => {
    const view = describeDelta(kind, current, previous, more);
    expect(view?.text ?? null).toBe(text);
    expect(view?.tone ?? null).toBe(tone);
  });

  it("names the previous value in the hover text", () => {
    expect(describeDelta("count", 5, 3)?.title).toBe("Previously 3");
    expect(describeDelta("pacing", "fast", "slow")?.title).toBe('Previously "slow"');
  });
});

describe("age of an analysis", () => {
  const now = Date.parse("2026-03-01T12:00:00.000Z");
  it.each([
    [30, "just now"],
    [90, "1m ago"],
    [3599, "59m ago"],
    [2 * 3600 + 5, "2h ago"],
    [25 * 3600, "1d ago"],
  ])("%i seconds ago reads %s", (seconds, text) => {
    expect(formatAge(new Date(now - seconds * 1000).toISOString(), now)).toBe(text);
  });
});

describe("tension plot graph", () => {
  it("places values on the 0..10 scale, clamped, one value in the middle", () => {
    expect(plotPoint(0, 1, 5)).toEqual({ x: 28 + 118, y: 12 + 42 });
    expect(plotPoint(0, 2, 12).y).toBe(12);
    expect(plotPoint(1, 2, -3)).toEqual({ x: 28 + 236, y: 96 });
  });

  it.each([
    [[4], ["1"]],
    [[4, 6], ["1", "2"]],
    [[1, 2, 3, 4, 5, 6], ["1", "3", "6"]],
  ])("labels scenes of %j", (plot, labels) => {
    const { container } = render(<TensionPlotGraph plot={plot} />);
    expect([...container.querySelectorAll(".scene-number")].map((t) => t.textContent)).toEqual(labels);
    expect(container.querySelectorAll("circle")).toHaveLength(plot.length);
    expect(container.querySelector("circle title")?.textContent).toBe(`Scene 1: ${plot[0]}/10`);
  });

  it("says when there is nothing to draw", () => {
    render(<TensionPlotGraph plot={[]} />);
    expect(screen.getByText("No tension data available.")).toBeTruthy();
  });
});

describe("chapter insights inspector", () => {
  const show = (fields: Partial<ChapterRecord>) => {
    useEditorStore.setState({ chapters: [createChapterRecord({ id: "c1", ...fields })], activeChapterId: "c1" });
    return render(<ChapterInspector />);
  };
  beforeEach(() => useEditorStore.getState().reset());

  it("asks for a chapter, and shows the analyse-all button before any analysis, disabled without AI access", () => {
    useEditorStore.setState({ activeChapterId: null });
    const first = render(<ChapterInspector />);
    expect(screen.getByText("Select a chapter to view insights.")).toBeTruthy();
    first.unmount();
    saveBillingMode("byok");
    const second = show({});
    expect(screen.getByText(/Use the Analyze Chapter button/)).toBeTruthy();
    const button = screen.getByRole("button", { name: /Analyze Entire Manuscript/ }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe("Set your API key in Settings → AI");
    expect(screen.getByText("Chapter Ornaments")).toBeTruthy();
    second.unmount();
    saveBillingMode("platform");
    show({});
    const enabled = screen.getByRole("button", { name: /Analyze Entire Manuscript/ }) as HTMLButtonElement;
    expect([enabled.disabled, enabled.title]).toEqual([false, "Run full analysis on entire manuscript"]);
    // The same control as in the insights views, its Re-analyze button with it.
    expect(screen.getByRole("button", { name: /Re-analyze/ }).title).toBe("Clear analysis cache and re-analyze everything from scratch (e.g. after switching AI model)");
  });

  it("shows no indicators and no comparison after a first analysis", () => {
    const { container } = show({
      lastAnalyzedAt: new Date(Date.now() - 90_000).toISOString(),
      characterTracking: { Ann: { role: "lead", arc_contribution: "Leaves home" } },
    });
    expect(screen.getByText("Last analyzed 1m ago")).toBeTruthy();
    expect(screen.queryByText(/· vs\./)).toBeNull();
    expect(screen.getByText("lead")).toBeTruthy();
    expect(container.querySelector(".delta")).toBeNull();
  });

  it("shows changes against the previous analysis and opens one section at a time", () => {
    const { container } = show({
      lastAnalyzedAt: new Date().toISOString(),
      characterTracking: { A: {}, B: {}, C: {}, D: {}, E: {} },
      continuityFacts: [{ detail: "The door is red", category: "weird", evidence: "  red door " }, { detail: "x" }, { detail: "y" }, { detail: "z" }, { detail: "w" }],
      pacing: "fast",
      previousAnalysis: {
        lastAnalyzedAt: new Date(Date.now() - 2 * 3600_000).toISOString(),
        characterTracking: { A: {}, B: {}, C: {} },
        continuityFacts: [{ detail: "x" }, { detail: "y" }, { detail: "z" }],
        pacing: "slow",
      },
    });
    expect(screen.getByText("· vs. 2h ago")).toBeTruthy();
    expect(container.querySelector('[data-field="Characters"] .delta')?.getAttribute("data-tone")).toBe("good");
    fireEvent.click(screen.getByRole("button", { name: "Structure & Pacing" }));
    expect(screen.queryByText("Synopsis")).toBeNull();
    const continuity = container.querySelector('[data-field="Continuity Facts"] .delta');
    expect([continuity?.textContent, continuity?.getAttribute("data-tone")]).toEqual(["↑2", "warning"]);
    expect(screen.getByText("was slow")).toBeTruthy();
    // Unknown categories fall back to Object; evidence is shown trimmed, in quotes.
    expect(screen.getByText("Object")).toBeTruthy();
    expect(screen.getByText("\u201cred door\u201d")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Structure & Pacing" }));
    expect(container.querySelector(".insights-section-body")).toBeNull();
  });

  it("lists text-only continuity flags of older projects and says when the voice analysis is empty", () => {
    show({ lastAnalyzedAt: new Date().toISOString(), continuityFacts: [], continuityFlags: ["Ann is left-handed"], styleConsistency: false });
    fireEvent.click(screen.getByRole("button", { name: "Structure & Pacing" }));
    expect(screen.getByText("Ann is left-handed").tagName).toBe("LI");
    fireEvent.click(screen.getByRole("button", { name: "Style Analysis" }));
    expect(screen.getByText(/style consistency issue detected/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Voice Analysis" }));
    expect(screen.getByText("No voice analysis available.")).toBeTruthy();
  });
});
