import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { EditorProvider } from "../../contexts/EditorContext";
import { normalizeIssue, type ProofreadIssue } from "../../services/proofread/taxonomy";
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

  it("shows the style error with the model's preview", () => {
    show();
    act(() => useProofreadStore.getState().setStyleError("The AI model returned a response that couldn't be parsed.\n\nModel response preview: hello"));
    expect(screen.getByText(/Model response preview: hello/)).toBeTruthy();
    expect(screen.getByText("Proofreading failed")).toBeTruthy();
    expect(screen.queryByText("Proofreading...")).toBeNull();
  });
});
