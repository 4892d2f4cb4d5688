import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useConsistencyStore } from "../../stores/consistencyStore";
import { useEditorStore } from "../../stores/editorStore";
import { useEmotionalCadenceStore } from "../../stores/emotionalCadenceStore";
import { useNotebookStore } from "../../stores/notebookStore";
import { CharacterDashboard } from "./CharacterDashboard";
import { ConsistencyDashboardView } from "./ConsistencyDashboard";
import { ContinuityDashboard } from "./ContinuityDashboard";
import { DashboardView } from "./DashboardView";
import { EmotionalCadenceView } from "./EmotionalCadenceView";
import { InsightsDrawer } from "./InsightsDrawer";
import { KeyFindingsView } from "./KeyFindingsView";
import { PacingDashboard } from "./PacingDashboard";
import { ManuscriptStructureDashboard, ManuscriptTensionDashboard } from "./TensionDashboards";
import { ThemeDashboard, timelineColumnWidth } from "./ThemeDashboard";
import { ToneBarChart, VoiceDashboard } from "./VoiceDashboard";
import { ANALYSED, chapter, loadManuscript, scene } from "./insightsTestData";

afterEach(cleanup);
beforeEach(() => {
  useConsistencyStore.getState().resetConsistency();
  useEmotionalCadenceStore.setState({ analysisRunning: false, analysisError: null, analysisResult: null });
});

const text = () => document.body.textContent ?? "";

describe("every dashboard", () => {
  const views: [string, () => React.ReactElement, string][] = [
    ["tension", () => <ManuscriptTensionDashboard />, "Tension"],
    ["structure", () => <ManuscriptStructureDashboard />, "Structural Map"],
    ["characters", () => <CharacterDashboard />, "Characters"],
    ["continuity", () => <ContinuityDashboard />, "Continuity"],
    ["pacing", () => <PacingDashboard />, "Pacing"],
    ["themes", () => <ThemeDashboard />, "Themes & Motifs"],
  ];

  it.each(views)("%s says so when there are no chapters", (_, view, title) => {
    loadManuscript([]);
    render(view());
    expect(screen.getByRole("heading").textContent).toBe(title);
    expect(screen.getByText("No chapters available.")).toBeTruthy();
  });

  it.each([...views, ["voice", () => <VoiceDashboard />, "Voice Dashboard"], ["consistency", () => <ConsistencyDashboardView />, "Consistency Check"], ["cadence", () => <EmotionalCadenceView />, "Emotional Cadence"]] as typeof views)(
    "%s shows the empty state before any analysis",
    (_, view) => {
      loadManuscript([chapter("a", { title: "One" }), chapter("b")]);
      render(view());
      const empty = screen.getByTestId("insights-empty");
      expect(empty.textContent).toContain("Insights are not yet available; click the button below to have");
      expect(within(empty).getByRole("button", { name: /Analyze Entire Manuscript/ })).toBeTruthy();
    },
  );
});

describe("key findings", () => {
  const flat = (n: number, i: number) => chapter(`c${i}`, { title: `Ch${i}`, lastAnalyzedAt: ANALYSED, tensionPlot: i < n ? [5, 5, 5] : [1, 5, 9] });

  it("shows the flat-tension card, the summary and opens its view", () => {
    loadManuscript(Array.from({ length: 10 }, (_, i) => flat(3, i)));
    render(<KeyFindingsView />);
    expect(screen.getByText("10/10 analyzed")).toBeTruthy();
    const card = screen.getByText("Flat tension in multiple chapters").closest("article")!;
    expect(card.getAttribute("data-severity")).toBe("medium");
    expect(card.textContent).toContain("3 of 10 analyzed chapters show minimal tension variation");
    fireEvent.click(within(card).getByText("View details"));
    expect(useEditorStore.getState().activeView).toBe("tension-plot");
  });

  it("reads the incomplete analysis and lists the chapters left", () => {
    loadManuscript([flat(1, 0), flat(1, 1), flat(1, 2), chapter("x"), chapter("y", { title: "Last" })]);
    render(<KeyFindingsView />);
    expect(screen.getByText("3/5 analyzed")).toBeTruthy();
    fireEvent.click(screen.getByText("2 of 5 chapters have not been analyzed yet — run a full analysis for the complete picture."));
    expect(screen.getByRole("button", { name: "Chapter 4" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Last" }));
    expect(useEditorStore.getState().activeChapterId).toBe("y");
    expect(useEditorStore.getState().activeView).toBe("write");
  });

  it("switches to the Health Summary tab and keeps it in the store", () => {
    loadManuscript([flat(0, 0)], [scene("s", "c0", { wordCount: 700, content: "<p>Go. Run. Hide.</p>" })]);
    render(<KeyFindingsView />);
    fireEvent.click(screen.getByRole("tab", { name: "Health Summary" }));
    expect(useEditorStore.getState().keyFindingsActiveTab).toBe("health");
    expect(screen.getByText("Scene Length Distribution")).toBeTruthy();
  });

  it("leads a finding of the statistics to the Health Summary tab of this view", () => {
    const words = [1000, 1000, 5000];
    loadManuscript(
      words.map((_, i) => chapter(`c${i}`, { lastAnalyzedAt: ANALYSED })),
      words.map((w, i) => scene(`s${i}`, `c${i}`, { wordCount: w })),
    );
    render(<KeyFindingsView />);
    const card = screen.getByText("Chapter length imbalance").closest("article")!;
    expect(card.textContent).toContain("1 over 2× median length. Significant length differences may disrupt reading rhythm.");
    fireEvent.click(within(card).getByText("View in Health Summary"));
    expect([useEditorStore.getState().keyFindingsActiveTab, useEditorStore.getState().activeView]).toEqual(["health", "key-findings"]);
    expect(screen.getByText("Chapter Balance")).toBeTruthy();
  });

  it("asks for the first analysis without a tab bar", () => {
    loadManuscript([chapter("a")]);
    render(<KeyFindingsView />);
    expect(screen.getByText("0/1 analyzed")).toBeTruthy();
    expect(text()).toContain("Insights are not yet available — click the button below to have");
    expect(screen.queryByRole("tab")).toBeNull();
  });
});

describe("statistics dashboard", () => {
  it("shows the banner with singular captions and a dash without chapters", () => {
    loadManuscript([], [scene("s", null, { wordCount: 700 })]);
    render(<DashboardView />);
    const banner = document.querySelector(".insights-banner")!.textContent;
    expect(banner).toContain("700Total words");
    expect(banner).toContain("0Chapters");
    expect(banner).toContain("1Scene");
    expect(banner).toContain("—Avg chapter length");
    expect(banner).toContain("1POV");
  });

  it("offers Start Writing without scenes", () => {
    loadManuscript([chapter("a")]);
    render(<DashboardView />);
    fireEvent.click(screen.getByRole("button", { name: "Start Writing" }));
    expect(useEditorStore.getState().activeView).toBe("write");
  });
});

describe("tension and structure", () => {
  const abc = () => loadManuscript([chapter("A"), chapter("B", { lastAnalyzedAt: ANALYSED, tensionPlot: [4, 7] }), chapter("C", { lastAnalyzedAt: ANALYSED, tensionPlot: [7, 2] })]);

  it("names the extremes and the steepest shifts along the whole curve", () => {
    abc();
    useEditorStore.setState({ tensionActiveTab: "insights" });
    render(<ManuscriptTensionDashboard />);
    expect(screen.getByText("4 scenes")).toBeTruthy();
    expect(screen.getByLabelText("Chapters Analyzed").textContent).toContain("2/3");
    expect(screen.getByLabelText("Highest Tension").textContent).toContain("Ch 2 — Scene 2");
    expect(screen.getByLabelText("Highest Tension").textContent).toContain("Ch 3 — Scene 3");
    const shifts = screen.getByLabelText("Notable Shifts").textContent;
    expect(shifts).toContain("↑ Steepest rise: +3 — Ch 2, scenes 1–2");
    expect(shifts).toContain("↓ Steepest fall: –5 — Ch 3, scenes 3–4");
  });

  it("hands each extreme and shift line to the notebook", () => {
    loadManuscript([chapter("A"), chapter("B", { title: "Bee", lastAnalyzedAt: ANALYSED, tensionPlot: [4, 7] }), chapter("C", { lastAnalyzedAt: ANALYSED, tensionPlot: [7, 2] })]);
    useEditorStore.setState({ tensionActiveTab: "insights" });
    render(<ManuscriptTensionDashboard />);
    const notes = (card: string) =>
      within(screen.getByLabelText(card)).getAllByLabelText("Add to Notebook").map((button) => {
        fireEvent.click(button);
        return useNotebookStore.getState().addToNotebookText;
      });
    expect(notes("Highest Tension")).toEqual(["Highest Tension (7/10): Ch 2 — Bee, Scene 2", "Highest Tension (7/10): Ch 3, Scene 3"]);
    expect(notes("Lowest Tension")).toEqual(["Lowest Tension (2/10): Ch 3, Scene 4"]);
    expect(notes("Notable Shifts")).toEqual(["Steepest rise: +3 — Ch 2, scenes 1–2", "Steepest fall: –5 — Ch 3, scenes 3–4"]);
  });

  it("numbers the graph's chapters among those with points and opens a scene on click", () => {
    loadManuscript(
      [chapter("A"), chapter("B", { title: "Bee", lastAnalyzedAt: ANALYSED, tensionPlot: [4, 7] }), chapter("C", { title: "Sea", lastAnalyzedAt: ANALYSED, tensionPlot: [7, 2] })],
      [scene("c1", "C", { order: 0 }), scene("c2", "C", { order: 1 })],
    );
    const { container } = render(<ManuscriptTensionDashboard />);
    const ticks = [...container.querySelectorAll(".manuscript-tension-graph .axis-tick")].map((t) => t.textContent);
    expect(ticks).toContain("Ch 1");
    expect(ticks).toContain("Ch 2");
    const third = container.querySelector('[data-point="2"]')!;
    fireEvent.mouseEnter(third);
    expect(screen.getByTestId("tension-tooltip").textContent).toBe("Ch 2: SeaScene 1Tension: 7/10");
    fireEvent.click(third);
    expect(useEditorStore.getState()).toMatchObject({ activeView: "write", activeChapterId: "C", activeSceneId: "c1" });
  });

  it("divides ten chapters into acts 1–2, 3–9 and 10", () => {
    const avgs = [3, 3, 5, 5, 6, 6, 7, 8, 9, 4];
    loadManuscript(avgs.map((a, i) => chapter(`c${i}`, { lastAnalyzedAt: ANALYSED, tensionPlot: [a] })), [], { structureActiveTab: "acts" });
    render(<ManuscriptStructureDashboard />);
    expect(screen.getByLabelText("Act I — Setup").textContent).toContain("Ch 1–2");
    expect(screen.getByLabelText("Act II — Confrontation").textContent).toContain("Ch 3–9");
    expect(screen.getByLabelText("Act III — Resolution").textContent).toContain("Ch 10");
  });

  it("hides empty acts of a short manuscript", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })], [], { structureActiveTab: "acts" });
    render(<ManuscriptStructureDashboard />);
    expect(screen.getByLabelText("Act I — Setup")).toBeTruthy();
    expect(screen.queryByLabelText("Act II — Confrontation")).toBeNull();
    expect(text()).not.toContain("Ch 2–1");
  });

  it("lists transitions with their reasons", () => {
    loadManuscript(
      [chapter("a", { lastAnalyzedAt: ANALYSED, pacing: "Slow" }), chapter("b", { lastAnalyzedAt: ANALYSED, pacing: "fast", arcSummary: "The crisis breaks and the climax follows" })],
      [],
      { structureActiveTab: "transitions" },
    );
    render(<ManuscriptStructureDashboard />);
    expect(screen.getByText("Pacing shifts from Slow to Fast")).toBeTruthy();
    expect(screen.getByText('Arc indicates "climax"')).toBeTruthy();
    const notes = screen.getAllByLabelText("Add to Notebook").map((button) => {
      fireEvent.click(button);
      return useNotebookStore.getState().addToNotebookText;
    });
    expect(notes).toEqual(["Ch 2: Pacing shifts from Slow to Fast", 'Ch 2: Arc indicates "climax"']);
  });
});

describe("characters", () => {
  it("ranks by tier and shows gaps on the evolution cards", () => {
    const tracked = (names: string[]) => Object.fromEntries(names.map((n) => [n, { role: n === "Nan" ? "Narrator" : "friend" }]));
    const chapters = Array.from({ length: 20 }, (_, i) =>
      chapter(`c${i}`, { lastAnalyzedAt: ANALYSED, characterTracking: tracked([...(i === 0 ? ["Nan"] : []), ...([0, 1, 4, 8].includes(i) ? ["Sam"] : [])]) }),
    );
    loadManuscript(chapters, [], { characterActiveTab: "evolution" });
    render(<CharacterDashboard />);
    expect(screen.getByText("2 characters")).toBeTruthy();
    const cards = [...document.querySelectorAll(".evolution-card")].map((c) => c.textContent);
    expect(cards[0]).toMatch(/^Major Nan/);
    expect(cards[1]).toMatch(/^Supporting Sam/);
    expect(cards[1]).toContain("2 gaps");
    fireEvent.click(screen.getByRole("tab", { name: "Chapter Presence" }));
    expect(screen.getByTitle("Sam — Ch 5: Present")).toBeTruthy();
    expect(screen.getByTitle("Sam — Ch 4: Absent")).toBeTruthy();
  });

  it("asks for characters on the scene tab when there are none", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED, characterTracking: { Ann: {} } })], [], { characterActiveTab: "presence" });
    render(<CharacterDashboard />);
    expect(screen.getByText("No characters yet")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Go to Characters" }));
    expect(useEditorStore.getState().activeView).toBe("characters");
  });
});

describe("continuity", () => {
  it("lists the date warnings and the missing-date note when nothing else is flagged", () => {
    loadManuscript([
      chapter("a", { lastAnalyzedAt: ANALYSED, timelineDate: "2024-03-10" }),
      chapter("b", { lastAnalyzedAt: ANALYSED, timelineDate: "2024-03-08" }),
      chapter("c", { lastAnalyzedAt: ANALYSED }),
    ]);
    render(<ContinuityDashboard />);
    expect(screen.getByText("Your story world holds together")).toBeTruthy();
    expect(screen.getByText("Timeline moves backward by 2 days")).toBeTruthy();
    expect(screen.getByText("NOTE: 1 chapter does not explicitly specify timeline dates.")).toBeTruthy();
  });

  it("tabs the details by category and counts them per chapter", () => {
    loadManuscript([
      chapter("a", { title: "Gate", lastAnalyzedAt: ANALYSED, continuityFacts: [{ detail: "The city gate was open", category: "setting" }, { detail: "Her name changed" }] }),
      chapter("b", { lastAnalyzedAt: ANALYSED, continuityFacts: [{ detail: "the city gate was open" }] }),
    ]);
    render(<ContinuityDashboard />);
    expect(screen.getByText("Potential continuity concerns that may warrant attention")).toBeTruthy();
    expect(screen.getByRole("tab", { name: "Character (1)" })).toBeTruthy();
    const cell = document.querySelector('[data-chapter="2"]')!;
    expect(cell.textContent).toContain("Clean");
    fireEvent.click(screen.getByRole("tab", { name: "Location (1)" }));
    expect(text()).toContain("Ch 1: Gate");
    expect(text()).toContain("The city gate was open");
  });

  it("shows verified conflicts with their chapters", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED }), chapter("b", { lastAnalyzedAt: ANALYSED })], [], {
      projectContinuityVerification: { verifiedAt: ANALYSED, factCount: 2, chapterCount: 2, conflicts: [{ description: "Eyes change colour", category: "character", chapterIndices: [1, 2], evidence: ["Ch 1: blue"], confidence: "high" }] },
      continuityActiveTab: "character",
    });
    render(<ContinuityDashboard />);
    expect(screen.getByText("Verified cross-chapter contradictions")).toBeTruthy();
    expect(screen.getByText("Eyes change colour")).toBeTruthy();
    expect(screen.getByText("High")).toBeTruthy();
  });
});

describe("pacing and themes", () => {
  it("reports a sustained fast run once", () => {
    loadManuscript(["fast", "fast", "fast"].map((p, i) => chapter(`c${i}`, { lastAnalyzedAt: ANALYSED, pacing: p })), [], { pacingActiveTab: "trends" });
    render(<PacingDashboard />);
    expect(screen.getByText("Sustained fast-paced sequence across 3 chapters.")).toBeTruthy();
    expect(document.querySelector('[data-trend="rapid"]')).toBeNull();
    expect(screen.getByText("Uniform pacing throughout")).toBeTruthy();
  });

  it("shows a theme's fades in its evolution row", () => {
    const chapters = Array.from({ length: 10 }, (_, i) => chapter(`c${i}`, { lastAnalyzedAt: ANALYSED, synopsis: i === 0 || i === 3 ? "A story of betrayal." : "Quiet." }));
    loadManuscript(chapters, [], { themeActiveTab: "evolution" });
    render(<ThemeDashboard />);
    fireEvent.click(screen.getByRole("button", { name: /Betrayal/ }));
    const row = screen.getByText("Fades:").parentElement!.textContent;
    expect(row).toBe("Fades: after Ch 1 (3 ch gap), after Ch 4 (7 ch gap)");
  });
});

describe("voice", () => {
  it("splits the summaries and lists flagged chapters from the map", () => {
    const entry = (voice: string, flags: string[]) => ({ narrative_voice: voice, tone_classification: ["tense"], style_consistency_flags: flags, stylistic_anomalies: [], chapter_style_summary: "" });
    loadManuscript([chapter("a", { title: "Dawn" }), chapter("b", { title: "Ford" })], [], {
      projectVoiceMetadata: {
        project_narrative_voice_summary: "Dominant voice: first person (1/2 : 50%). Variations: third person (1/2 : 50%).",
        project_tone_summary: "",
        project_style_consistency_summary: "1/2 (50%) chapters maintain consistent style. Chapters with inconsistencies: Dawn.",
        project_stylistic_anomalies: ["Dialogue: sudden formal register"],
        chapter_voice_map: { a: entry("first person", ["style consistency issue detected"]), b: entry("third person", []) },
      },
    });
    render(<VoiceDashboard />);
    expect(screen.getByText("2/2 chapters analyzed")).toBeTruthy();
    expect(screen.getByText("first person (1/2 : 50%)")).toBeTruthy();
    expect(screen.getByText("1/2 (50%) chapters maintain consistent style.")).toBeTruthy();
    expect(screen.getByText("Ch 1: Dawn")).toBeTruthy();
    expect(screen.getByText("No tone summary available.")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Anomalies" }));
    expect(screen.getByText("Dialogue")).toBeTruthy();
    expect(screen.getByText("sudden formal register")).toBeTruthy();
  });
});

describe("consistency", () => {
  const issue = (id: string, severity: string, status = "open") => ({ issueId: id, checkType: "timeline", domain: "continuity", severity, confidence: "high", status, description: `Issue ${id}`, evidence: ["plain excerpt"], proposedResolution: null, analysisId: null, batchId: null, createdAt: 0 });

  it("says no check has run before the first one, and consistent after an empty one", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })], [], { activeChapterId: null });
    render(<ConsistencyDashboardView />);
    expect(screen.getByText("No consistency check has run yet")).toBeTruthy();
    act(() => useConsistencyStore.setState({ hasRun: true }));
    expect(screen.getByText("Your manuscript is consistent")).toBeTruthy();
  });

  it("filters by one chip at a time and shows a failed check's error", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })]);
    const issues = [issue("1", "major"), issue("2", "minor", "accepted")];
    useConsistencyStore.setState({ hasRun: true, issues, filteredIssues: issues });
    const setIssueFilters = vi.spyOn(useConsistencyStore.getState(), "setIssueFilters");
    render(<ConsistencyDashboardView />);
    expect(screen.getByText("2 issues")).toBeTruthy();
    expect(screen.getByText("1 accepted of 2 issues")).toBeTruthy();
    fireEvent.click(screen.getByText("Issue 1"));
    expect(screen.getByText("plain excerpt")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "MAJOR" }));
    expect(setIssueFilters).toHaveBeenLastCalledWith({ severity: "major" });
    act(() => useConsistencyStore.setState({ issueFilters: { severity: "major" } }));
    fireEvent.click(screen.getByRole("button", { name: "ACCEPTED" }));
    expect(setIssueFilters).toHaveBeenLastCalledWith({ status: "accepted" });
    act(() => useConsistencyStore.setState({ analysisError: "Request was cancelled." }));
    expect(screen.getByText("Request was cancelled.")).toBeTruthy();
  });

  it("shows the Apply link with the accepted count, disabled while none is accepted or a batch applies", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })]);
    const open = [issue("1", "major"), issue("2", "minor")];
    useConsistencyStore.setState({ hasRun: true, issues: open, filteredIssues: open });
    render(<ConsistencyDashboardView />);
    const link = () => screen.getByText("Apply 0 Accepted").closest("button")!;
    expect(link().disabled).toBe(true);
    const accepted = [issue("1", "major", "accepted"), issue("2", "minor")];
    act(() => useConsistencyStore.setState({ issues: accepted, filteredIssues: accepted }));
    const apply = screen.getByText("Apply 1 Accepted").closest("button")!;
    expect(apply.disabled).toBe(false);
    const batch = vi.spyOn(useConsistencyStore.getState(), "batchApplyAccepted").mockImplementation(() => {});
    fireEvent.click(apply);
    expect(batch).toHaveBeenCalled();
    act(() => useConsistencyStore.setState({ batchApplying: true }));
    expect(screen.getByText(/Applying…/).closest("button")!.disabled).toBe(true);
  });
});

describe("emotional cadence", () => {
  const advisory = (id: string, severity: string) => ({ advisoryId: id, severity, description: `Advice ${id}`, proposedAdjustment: null }) as never;

  it("lists textures by intensity and filters advisories by severity", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })]);
    useEmotionalCadenceStore.setState({
      analysisResult: {
        textures: [{ key: "hopeful", label: "Hopeful", color: "#22c55e", intensity: 0.25, sceneCount: 1 }, { key: "anxious", label: "Anxious", color: "#ef4444", intensity: 0.6, sceneCount: 3 }],
        cadencePattern: { key: "rise", label: "Rise" },
        advisories: [advisory("1", "major"), advisory("2", "minor"), advisory("3", "minor")],
      },
    });
    render(<EmotionalCadenceView />);
    expect([...document.querySelectorAll(".texture-percent")].map((e) => e.textContent)).toEqual(["60%", "25%"]);
    expect(screen.getByText("3 findings")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "2 MINOR" }));
    expect(document.querySelectorAll(".advisory-row")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "1 MAJOR" }));
    expect(document.querySelectorAll(".advisory-row")).toHaveLength(3);
    fireEvent.click(screen.getByTitle("Clear filters"));
    expect(screen.getByRole("button", { name: "1 MAJOR" }).getAttribute("aria-pressed")).toBe("false");
  });

  it("starts a run when shown, and again once scene text has changed", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })], [scene("s", "a", { content: "<p>One</p>" })]);
    const run = vi.fn();
    useEmotionalCadenceStore.setState({ runCadenceAnalysis: run });
    const first = render(<EmotionalCadenceView />);
    expect(run).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Analyzing emotional cadence…")).toBeTruthy();
    first.unmount();
    useEmotionalCadenceStore.setState({ analysisResult: { textures: [], cadencePattern: null, advisories: [] } });
    render(<EmotionalCadenceView />);
    expect(run).toHaveBeenCalledTimes(1);
    expect(screen.getByText("No emotional signals detected")).toBeTruthy();
    cleanup();
    useEditorStore.setState({ scenes: [scene("s", "a", { content: "<p>Two</p>" })] });
    render(<EmotionalCadenceView />);
    expect(run).toHaveBeenCalledTimes(2);
  });

  it("shows a failed run's error", () => {
    loadManuscript([chapter("a", { lastAnalyzedAt: ANALYSED })]);
    useEmotionalCadenceStore.setState({ analysisError: "Emotional cadence analysis failed" });
    render(<EmotionalCadenceView />);
    expect(screen.getByText("Emotional cadence analysis failed")).toBeTruthy();
  });
});

describe("insights drawer", () => {
  it("lists the views in their groups and highlights the active one", () => {
    loadManuscript([], [], { activeView: "tension-plot" });
    render(<InsightsDrawer />);
    const labels = screen.getAllByRole("button").map((b) => b.textContent);
    expect(labels).toEqual(["Key Findings", "Map", "Storyline", "Tension", "Pacing", "Characters", "Relationships", "Continuity", "Consistency", "Themes & Motifs", "Voice Dashboard", "Emotional Cadence"]);
    expect(screen.getByRole("button", { name: "Tension" }).className).toContain("ui-btn-active");
    fireEvent.click(screen.getByRole("button", { name: "Continuity" }));
    expect(useEditorStore.getState().activeView).toBe("continuity");
  });
});

describe("motif timeline columns", () => {
  it.each([
    [1000, 5, 32],
    [1400, 50, 25],
    [800, 60, 18],
    [0, 3, 18],
  ])("%d px for %d chapters gives columns of %d px", (available, chapters, width) => {
    expect(timelineColumnWidth(available, chapters)).toBe(width);
  });
});

describe("pacing chapter table", () => {
  it("sorts by the column whose header is clicked, the other way on a second click", () => {
    const paces = ["fast", "slow", "variable", "moderate"];
    loadManuscript(
      paces.map((p, i) => chapter(`c${i}`, { title: `T${"dbca"[i]}`, lastAnalyzedAt: ANALYSED, pacing: p, arcSummary: i === 1 ? "" : `Arc ${i}` })),
      [],
      { pacingActiveTab: "table" },
    );
    render(<PacingDashboard />);
    const firstColumn = () => screen.getAllByRole("row").slice(1).map((r) => within(r).getAllByRole("cell")[0]!.textContent);
    expect(firstColumn()).toEqual(["1", "2", "3", "4"]);
    fireEvent.click(screen.getByRole("button", { name: "Pacing" }));
    expect(firstColumn()).toEqual(["2", "4", "1", "3"]);
    fireEvent.click(screen.getByRole("button", { name: /^Pacing/ }));
    expect(firstColumn()).toEqual(["3", "1", "4", "2"]);
    fireEvent.click(screen.getByRole("button", { name: "Title" }));
    expect(firstColumn()).toEqual(["4", "2", "3", "1"]);
    // Without a summary a chapter stays last, either way.
    fireEvent.click(screen.getByRole("button", { name: "Summary" }));
    expect(firstColumn()).toEqual(["1", "3", "4", "2"]);
    fireEvent.click(screen.getByRole("button", { name: /^Summary/ }));
    expect(firstColumn()).toEqual(["4", "3", "1", "2"]);
  });
});

describe("tone patterns", () => {
  it("shows five bars until the rest are asked for, then all and \"Show less\"", () => {
    const tones = Array.from({ length: 7 }, (_, i) => ({ label: `tone ${i}`, count: 7 - i }));
    const { container } = render(<ToneBarChart tones={tones} />);
    const bars = () => container.querySelectorAll("[data-tone]").length;
    expect(bars()).toBe(5);
    fireEvent.click(screen.getByRole("button", { name: "Show 2 more" }));
    expect(bars()).toBe(7);
    fireEvent.click(screen.getByRole("button", { name: "Show less" }));
    expect(bars()).toBe(5);
    expect(container.querySelector('[data-tone="tone 1"] title')?.textContent).toBe("tone 1\n6 chapters");
  });
});
