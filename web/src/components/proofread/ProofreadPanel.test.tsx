import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const access = vi.hoisted(() => ({ missing: null as string | null, platform: false }));
vi.mock("../../services/ai/aiAccess", () => ({ aiAccessMissing: (feature: string) => (access.missing ? `${feature} ${access.missing}` : null) }));
vi.mock("../../services/ai/router/AIRequestRouter", async (original) => ({ ...(await original<object>()), isPlatformMode: () => access.platform, accountMissing: () => null }));

import { useAuthScreenStore } from "../auth/AuthScreen";
import { EditorProvider } from "../../contexts/EditorContext";
import { normalizeIssue, type ProofreadIssue } from "../../services/proofread/taxonomy";
import { useCostConfirmStore } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { useProofreadStore } from "../../stores/proofreadStore";
import { ProofreadPanel } from "./ProofreadPanel";

const initial = useProofreadStore.getState();
const issue = (over: Record<string, unknown>) => normalizeIssue({ layer: "grammar", category: "repeated-words", message: "Repeated word", span: "the the", ...over }) as ProofreadIssue;
const show = () =>
  render(
    <EditorProvider>
      <ProofreadPanel />
    </EditorProvider>,
  );

afterEach(cleanup);
beforeEach(() => {
  useProofreadStore.setState({ ...initial, dismissedIds: new Set(), ignoredRules: new Set(), appliedFixIds: new Set() }, true);
  useEditorStore.setState({ activeSceneId: "s1", proofreadDisabledCategories: [] });
  access.missing = null;
  access.platform = false;
  useCostConfirmStore.getState().cancelCostConfirm();
  useEditorStore.setState({ skipAnalysisCostConfirm: false });
});

describe("the proofread panel", () => {
  it("asks for a scene first", () => {
    useEditorStore.setState({ activeSceneId: null });
    show();
    expect(screen.getByText("Select a scene to view proofread suggestions.")).toBeTruthy();
  });

  it("waits for the first style analysis, then groups the issues and hides a dismissed one", () => {
    show();
    expect(screen.getByText("Proofreading...")).toBeTruthy();
    expect(screen.getByText("Proofread Scene")).toBeTruthy();
    act(() => {
      useProofreadStore.getState().setGrammarIssues([issue({ id: "g1", severity: "warning", replacement: "the", rule: "repeated-words:the" }), issue({ id: "g2", severity: "error", span: "teh", message: "Spelling" })]);
      useProofreadStore.getState().setStyleIssues([]);
    });
    expect(screen.getByText("2 issues found")).toBeTruthy();
    expect(screen.getByText("Errors (1)")).toBeTruthy();
    expect(screen.getByText("Warnings (1)")).toBeTruthy();
    expect(screen.getByText("→ the")).toBeTruthy();
    fireEvent.click(screen.getAllByText("Dismiss")[0]!);
    expect(screen.getByText("1 issue found")).toBeTruthy();
    act(() => useProofreadStore.getState().ignoreRule(useProofreadStore.getState().allIssues[0]!.rule));
    expect(screen.getByText("Clean copy")).toBeTruthy();
  });

  it.each([
    // category, chip text, muted
    ["cliche", "Cliché", false],
    ["word-salad", "word-salad", true],
  ])("a %s card reads chip, severity, layer, its actions, then message, fix and details", (category, chip, muted) => {
    show();
    act(() => useProofreadStore.getState().setStyleIssues([issue({ id: "c1", layer: "style", category, severity: "warning", span: "quiet and grey", message: "Tired pairing", replacement: "hushed", details: "Readers skim it." })]));
    const card = document.querySelector('[data-proofread-card="c1"]')!;
    const parts = [...card.querySelectorAll(".proofread-chip, [title=Warnings], .proofread-layer, button, .proofread-message, .proofread-span")].map((el) => el.getAttribute("title") || el.textContent!.trim());
    expect(parts).toEqual([chip, "Warnings", "Style", "Apply fix", "Add to Notebook", "Ignore this rule", "Dismiss", "Tired pairing", "quiet and grey→ hushed", "Details"]);
    expect(card.querySelector(".proofread-chip")!.classList.contains("muted")).toBe(muted);
    expect(card.querySelector(".proofread-chip svg")).toBeTruthy();
    fireEvent.click(screen.getByText("Details"));
    expect(screen.getByText("Readers skim it.")).toBeTruthy();
  });

  it("after a style analysis with nothing found says the copy is clean", () => {
    show();
    act(() => useProofreadStore.getState().setStyleIssues([]));
    expect(screen.getByText("No issues found")).toBeTruthy();
    expect(screen.getByText("Clean copy")).toBeTruthy();
    expect(screen.getByText("No grammar or style issues detected. Your prose is reading smoothly.")).toBeTruthy();
    expect(screen.queryByText("Proofread Scene")).toBeNull();
  });

  it("hiding a category in the settings takes its issues out at once and keeps the dismissals", () => {
    show();
    act(() =>
      useProofreadStore.getState().setStyleIssues([
        issue({ id: "a", layer: "style", category: "cliche", severity: "warning", span: "quiet and grey" }),
        issue({ id: "b", layer: "style", category: "filter-words", severity: "warning", span: "she saw" }),
        issue({ id: "c", layer: "style", category: "purple-prose", severity: "warning", span: "velvet night" }),
      ]),
    );
    fireEvent.click(screen.getAllByText("Dismiss")[0]!);
    expect(screen.getByText("2 issues found")).toBeTruthy();
    act(() => useEditorStore.setState({ proofreadDisabledCategories: ["filter-words"] }));
    expect([...document.querySelectorAll("[data-proofread-card]")].map((c) => c.getAttribute("data-proofread-card"))).toEqual(["c"]);
    expect(screen.getByText("1 category hidden in Settings › AI")).toBeTruthy();
    act(() => useEditorStore.setState({ proofreadDisabledCategories: [] }));
    expect([...document.querySelectorAll("[data-proofread-card]")].map((c) => c.getAttribute("data-proofread-card"))).toEqual(["b", "c"]);
  });

  it("shows the style error with the model's preview", () => {
    show();
    act(() => useProofreadStore.getState().setStyleError("The AI model returned a response that couldn't be parsed.\n\nModel response preview: hello"));
    expect(screen.getByText(/Model response preview: hello/)).toBeTruthy();
    // No style analysis has completed: the status stays, and the button waits for the next run.
    expect(screen.getByText("Proofreading...")).toBeTruthy();
    expect(screen.queryByText("Proofread Scene")).toBeNull();
  });

  it.each([
    // access mode, asks about the cost
    ["own key", false, false],
    ["hosted service", true, true],
  ])("with the %s the button's click asks about the cost: %s", (_mode, platform, asks) => {
    access.platform = platform;
    show();
    fireEvent.click(screen.getByText("Proofread Scene"));
    expect(useCostConfirmStore.getState().costConfirmOpen).toBe(asks);
    expect(useProofreadStore.getState().styleAnalysisRequested).toBe(!asks);
    if (asks) {
      expect(useCostConfirmStore.getState().costLabel).toBe("Proofread");
      act(() => useCostConfirmStore.getState().confirmCostAndProceed(false));
      return vi.waitFor(() => expect(useProofreadStore.getState().styleAnalysisRequested).toBe(true));
    }
  });

  it("without any AI access lists nothing before a style analysis, and its button says what the AI part needs", () => {
    access.missing = "needs a Proselane account: sign in to use it, or add your own AI provider key in Settings → AI Writing.";
    const opened: string[] = [];
    const onOpen = (e: Event) => opened.push(String((e as CustomEvent).detail));
    window.addEventListener("open-settings", onOpen);
    show();
    expect(screen.getByText("Proofreading...")).toBeTruthy();
    // The button stands as with access; its click says what is needed and requests nothing.
    expect(screen.queryByText(/^The AI style check needs/)).toBeNull();
    fireEvent.click(screen.getByText("Proofread Scene"));
    expect(screen.getByText(/^The AI style check needs a Proselane account/)).toBeTruthy();
    expect(useProofreadStore.getState().styleAnalysisRequested).toBe(false);
    expect(useCostConfirmStore.getState().costConfirmOpen).toBe(false);
    act(() => {
      useProofreadStore.getState().setSpellingIssues([{ layer: "spelling", category: "spelling", severity: "error", message: '"teh" may be misspelled', span: "teh", rule: "spelling:teh", confidence: 1, rangeStart: 3, rangeEnd: 6 }]);
      useProofreadStore.getState().setGrammarIssues([issue({ id: "g1", severity: "warning", replacement: "the" })]);
    });
    // The groups wait for a style analysis: no cards, no count, no clean copy.
    expect(screen.getByText("Proofreading...")).toBeTruthy();
    expect(document.querySelectorAll("[data-proofread-card]").length).toBe(0);
    expect(screen.queryByText(/^(Errors|Warnings) \(/)).toBeNull();
    expect(document.querySelector(".proofread-count")).toBeNull();
    expect(screen.queryByText("Clean copy")).toBeNull();
    // Both ways forward work.
    fireEvent.click(screen.getByText("Sign in"));
    expect(useAuthScreenStore.getState().open).toBe(true);
    act(() => useAuthScreenStore.getState().hide());
    fireEvent.click(screen.getByText("AI Settings"));
    expect(opened).toEqual(["ai"]);
    window.removeEventListener("open-settings", onOpen);
  });
});
