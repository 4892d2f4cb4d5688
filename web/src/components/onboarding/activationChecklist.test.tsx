import { readFileSync } from "node:fs";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { useToastStore } from "../../stores/toastStore";
import { createChapterRecord } from "../../services/project/manuscript";
import { SidebarContainer } from "../layout/Sidebar";
import { ActivationChecklist } from "./ActivationChecklist";
import { STEPS } from "./steps";

afterEach(cleanup);
beforeEach(() => {
  useToastStore.setState({ toasts: [] } as never);
  useOnboardingStore.setState({
    isInitialized: true,
    isFirstRun: false,
    onboardingDismissed: false,
    celebrationDismissed: false,
    isActivated: false,
    checkpoints: { manuscriptImported: false, analysisRun: false },
    checklistClosed: false,
  });
  useEditorStore.setState({ activeChapterId: null, activeSectionId: null });
});

describe("the Getting Started card", () => {
  it("shows on the start screen", () => {
    render(<ActivationChecklist />);
    expect(screen.getByRole("complementary", { name: "Getting Started" })).toBeTruthy();
  });

  it.each([
    ["a chapter", { activeChapterId: "c" }],
    ["a section", { activeSectionId: "f" }],
  ])("celebrates in the card, not in a toast, while %s is open, until the card is closed", (_, open) => {
    useEditorStore.setState(open);
    useOnboardingStore.setState({ isActivated: true, checkpoints: { manuscriptImported: true, analysisRun: false } });
    render(<ActivationChecklist />);
    const card = screen.getByRole("complementary", { name: "Getting Started" });
    expect(card.textContent).toContain("You’re all set!");
    expect(useToastStore.getState().toasts).toEqual([]);
    expect(useOnboardingStore.getState().celebrationDismissed).toBe(false);
    screen.getByTitle("Dismiss").click();
    expect(useOnboardingStore.getState().celebrationDismissed).toBe(true);
  });

  it("is not part of the sidebar: the page mounts the one card, fixed in the corner", () => {
    useEditorStore.setState({ chapters: [createChapterRecord({ id: "c", title: "One" })], activeChapterId: "c", drawerOpen: true, sidebarCollapsed: false, activeRailItem: "write" });
    const { container } = render(<SidebarContainer focusMode={false} sidebarWidth={400} onFeedback={() => {}} />);
    expect(container.querySelector(".checklist")).toBeNull();
    cleanup();
    render(<ActivationChecklist />);
    const card = screen.getByRole("complementary", { name: "Getting Started" });
    expect(card.className).toBe("checklist");
    const rule = readFileSync("src/styles.css", "utf8").match(/^\.checklist \{([^}]*)\}/m)![1]!;
    for (const part of ["position: fixed", "right: 16px", "bottom: 16px", "width: 288px"]) expect(rule).toContain(part);
  });

  it.each([
    ["before activation", false, { onboardingDismissed: true, celebrationDismissed: false }],
    ["during the celebration", true, { onboardingDismissed: true, celebrationDismissed: true }],
  ])("closed %s, it is gone for this run", (_, activated, stored) => {
    useOnboardingStore.setState({ isActivated: activated, checkpoints: { manuscriptImported: activated, analysisRun: false } });
    render(<ActivationChecklist />);
    act(() => screen.getByTitle("Dismiss").click());
    expect(screen.queryByRole("complementary", { name: "Getting Started" })).toBeNull();
    const state = useOnboardingStore.getState();
    expect({ onboardingDismissed: state.onboardingDismissed, celebrationDismissed: state.celebrationDismissed }).toEqual(stored);
  });
});

describe("the introduction's pages", () => {
  it("tell what the AI page says", () => {
    const about = STEPS.find((step) => step.id === "ai-disclosure")!;
    expect([about.title, about.description, ...about.details]).toEqual([
      "About the AI",
      "Proselane uses AI for analysis, not content generation.",
      "AI does not store or train on your manuscripts",
      "All analysis is deterministic and audit-friendly",
      "You retain full creative control and all rights to your work",
      "Every insight is explainable and traceable",
    ]);
  });
});
