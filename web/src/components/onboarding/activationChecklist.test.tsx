import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { useToastStore } from "../../stores/toastStore";
import { ActivationChecklist } from "./ActivationChecklist";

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
});
