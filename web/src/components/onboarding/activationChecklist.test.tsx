import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useOnboardingStore } from "../../stores/onboardingStore";
import { useToastStore } from "../../stores/toastStore";
import { createChapterRecord } from "../../services/project/manuscript";
import { SidebarContainer } from "../layout/Sidebar";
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

  it("stands in the flow at the foot of the sidebar's drawer while a project is open", () => {
    useEditorStore.setState({ chapters: [createChapterRecord({ id: "c", title: "One" })], activeChapterId: "c", drawerOpen: true, sidebarCollapsed: false, activeRailItem: "write" });
    const { container } = render(<SidebarContainer focusMode={false} sidebarWidth={400} onFeedback={() => {}} />);
    const card = screen.getByRole("complementary", { name: "Getting Started" });
    expect(card.parentElement?.className).toBe("drawer-column");
    expect(card.previousElementSibling?.className).toBe("drawer");
    expect(card.classList.contains("checklist-sidebar")).toBe(true);
    expect(card.classList.contains("checklist-corner")).toBe(false);
    // No drawer, no card: it never stands over the editor or a panel instead.
    act(() => useEditorStore.setState({ drawerOpen: false }));
    expect(container.querySelector(".checklist")).toBeNull();
  });

  it.each([
    ["before activation", false, { onboardingDismissed: true, celebrationDismissed: false }],
    ["during the celebration", true, { onboardingDismissed: true, celebrationDismissed: true }],
  ])("closed %s in one place, it is gone from every place for this run", (_, activated, stored) => {
    useOnboardingStore.setState({ isActivated: activated, checkpoints: { manuscriptImported: activated, analysisRun: false } });
    render(
      <>
        <ActivationChecklist placement="corner" />
        <ActivationChecklist placement="sidebar" />
      </>,
    );
    expect(screen.getAllByRole("complementary", { name: "Getting Started" })).toHaveLength(2);
    act(() => screen.getAllByTitle("Dismiss")[1]!.click());
    expect(screen.queryByRole("complementary", { name: "Getting Started" })).toBeNull();
    const state = useOnboardingStore.getState();
    expect({ onboardingDismissed: state.onboardingDismissed, celebrationDismissed: state.celebrationDismissed }).toEqual(stored);
  });
});
