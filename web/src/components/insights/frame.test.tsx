import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useAIStore } from "../../stores/aiStore";
import { useEditorStore } from "../../stores/editorStore";
import { AnalyzeAllButton } from "./AnalyzeAllButton";
import { InsightsEmptyState, InsightsSummaryHeader } from "./frame";
import { ANALYSED, chapter, loadManuscript, scene } from "./insightsTestData";

const ask = vi.hoisted(() => vi.fn());
const access = vi.hoisted(() => ({ key: null as string | null }));
vi.mock("../../services/analysis/insightsSummary", () => ({ askFollowUp: ask }));
vi.mock("../../services/ai/router/AIRequestRouter", async (original) => ({ ...(await original<object>()), isPlatformMode: () => false }));
vi.mock("../../services/aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => access.key }));

afterEach(() => {
  cleanup();
  useAIStore.setState({ batchRunning: false });
});

const summaries = (domains: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({ generatedAt: "2026-02-01T00:00:00.000Z", domains, ...extra });

describe("insights summary header", () => {
  it("shows nothing without a description, and an older plain text as the description", () => {
    loadManuscript([chapter("a")], [], { projectInsightsSummaries: summaries({ tensionPlot: { description: null, guidance: "x" } }) });
    const { container } = render(<InsightsSummaryHeader domain="tensionPlot" />);
    expect(container.textContent).toBe("");
    cleanup();
    loadManuscript([chapter("a")], [], { projectInsightsSummaries: summaries({ tensionPlot: "Tension climbs." }) });
    render(<InsightsSummaryHeader domain="tensionPlot" />);
    expect(screen.getByText("Tension climbs.")).toBeTruthy();
    expect(screen.queryByText(/Guidance:/)).toBeNull();
  });

  it("marks a stale summary and links cards only to analysed chapters", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: "2026-03-01T00:00:00.000Z" }), chapter("b"), chapter("c", { lastAnalyzedAt: ANALYSED })], [], {
      projectInsightsSummaries: summaries(
        { tensionPlot: { description: "Climbs.", guidance: "Raise stakes." } },
        { guidance: { tensionPlot: [{ title: "Two", description: "d", severity: "high", chapterIndex: 2 }, { title: "Three", description: "d", severity: "low", chapterIndex: 3 }] } },
      ),
    });
    render(<InsightsSummaryHeader domain="tensionPlot" />);
    expect(screen.getByText("(Re-analyze to update)")).toBeTruthy();
    expect(screen.getByText("Guidance: Raise stakes.")).toBeTruthy();
    expect(screen.getAllByText(/Go to chapter/)).toHaveLength(1);
    fireEvent.click(screen.getByText(/Go to chapter/));
    expect(useEditorStore.getState().activeChapterId).toBe("c");
  });

  it("offers the suggested question, shows the answer's thread and a failure's text", async () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })], [], { projectInsightsSummaries: summaries({ tensionPlot: { description: "Climbs.", guidance: null } }) });
    render(<InsightsSummaryHeader domain="tensionPlot" />);
    fireEvent.click(screen.getByText("Dig deeper"));
    const input = screen.getByPlaceholderText("Ask a follow-up question about this analysis...") as HTMLTextAreaElement;
    expect(input.value).toBe("What specific techniques could raise tension in the flat sections?");
    ask.mockImplementationOnce(async (_ports, domain: string, question: string) => {
      const record = useEditorStore.getState().projectInsightsSummaries!;
      useEditorStore.setState({ projectInsightsSummaries: { ...record, followUps: { [domain]: [{ question, answer: "Line one\nLine two", generatedAt: ANALYSED }] } } });
      return { ok: true, data: "Line one\nLine two" };
    });
    fireEvent.click(screen.getByRole("button", { name: "Ask" }));
    await waitFor(() => expect(input.value).toBe(""));
    expect(ask.mock.calls[0]!.slice(1, 3)).toEqual(["tensionPlot", "What specific techniques could raise tension in the flat sections?"]);
    expect(document.querySelector(".insights-thread-answer")!.textContent).toBe("Line one\nLine two");
    expect((screen.getByRole("button", { name: "Ask" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(input, { target: { value: "Why?" } });
    ask.mockResolvedValueOnce({ ok: false, error: "" });
    fireEvent.click(screen.getByRole("button", { name: "Ask" }));
    expect(await screen.findByText("Something went wrong.")).toBeTruthy();
  });

  it("collapses to the description alone", () => {
    loadManuscript([chapter("a")], [], { projectInsightsSummaries: summaries({ continuity: { description: "Holds.", guidance: "Check dates." } }) });
    render(<InsightsSummaryHeader domain="continuity" />);
    fireEvent.click(screen.getByTitle("Collapse summary"));
    expect(screen.queryByText("Dig deeper")).toBeNull();
    expect(screen.queryByText(/Check dates/)).toBeNull();
    expect(screen.getByText("Holds.")).toBeTruthy();
  });
});

describe("analyse-all control and empty state", () => {
  it("reads in progress while a batch runs, with a cancel button", () => {
    render(<InsightsEmptyState subject="Tension plot" description="Small print" />);
    expect(screen.getByText("Tension plot analysis is not yet available — click the button below to have AI create it.")).toBeTruthy();
    expect(screen.getByText("Small print")).toBeTruthy();
    act(() => useAIStore.setState({ batchRunning: true }));
    expect(screen.getByText(/^Tension plot analysis is in progress/)).toBeTruthy();
    expect(screen.queryByText("Small print")).toBeNull();
    const main = screen.getByRole("button", { name: /Analyzing…/ }) as HTMLButtonElement;
    expect(main.disabled).toBe(true);
    expect(screen.getByTitle("Stop the in-progress manuscript analysis")).toBeTruthy();
  });

  it("without AI access is disabled and offers no re-analyze", () => {
    access.key = null;
    render(<AnalyzeAllButton />);
    expect((screen.getByTitle("Set your API key in Settings → AI") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByTitle(/Clear analysis cache/)).toBeNull();
  });

  it("re-analyze clears every analysis time and runs again", () => {
    access.key = "sk-test";
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })], [scene("s", "a", { lastAnalyzedAt: ANALYSED, lastAnalyzedContentHash: "h" })]);
    const analyzeAll = vi.fn(async () => {});
    useAIStore.setState({ analyzeAll });
    render(<AnalyzeAllButton />);
    expect(screen.getByTitle("Run full analysis on entire manuscript")).toBeTruthy();
    fireEvent.click(screen.getByTitle(/Clear analysis cache/));
    expect(useEditorStore.getState().chapters[0]!.lastAnalyzedAt).toBeNull();
    // The scene's fingerprint goes too, or an unchanged scene would be skipped.
    expect(useEditorStore.getState().scenes[0]).toMatchObject({ lastAnalyzedAt: null, lastAnalyzedContentHash: null });
    expect(analyzeAll).toHaveBeenCalledTimes(1);
  });
});
