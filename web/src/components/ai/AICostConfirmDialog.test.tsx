import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setAuthToken } from "../../services/api/apiClient";
import { useCostConfirmStore } from "../../stores/costConfirmStore";
import { useToastStore } from "../../stores/toastStore";
import { useEditorStore } from "../../stores/editorStore";
import { AICostConfirmDialog } from "./AICostConfirmDialog";

beforeEach(() => setAuthToken("token-1"));
afterEach(() => {
  setAuthToken(null);
  cleanup();
  useEditorStore.setState({ skipAnalysisCostConfirm: false });
});

describe("AI cost confirmation", () => {
  it("runs the waiting action on Continue, and a ticked box stops later questions for the project", async () => {
    const action = vi.fn();
    render(<AICostConfirmDialog />);
    act(() => void useCostConfirmStore.getState().requestCostConfirm(action, "Analyze Scene"));
    expect(screen.getByText("Analyze Scene")).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    await vi.waitFor(() => expect(action).toHaveBeenCalledOnce());
    expect(useEditorStore.getState().skipAnalysisCostConfirm).toBe(true);
    expect(useCostConfirmStore.getState().requestCostConfirm(action)).toBe(true);
  });

  it("without an account for the hosted service, asks nothing, runs nothing and says to sign in", () => {
    setAuthToken(null);
    const action = vi.fn();
    render(<AICostConfirmDialog />);
    let answer: unknown;
    act(() => void (answer = useCostConfirmStore.getState().requestCostConfirm(action, "Proofread")));
    expect(answer).toBe("signed-out");
    expect(screen.queryByRole("button", { name: "Continue" })).toBeNull();
    expect(useToastStore.getState().toasts.at(-1)?.message).toBe("Proofread needs a Proselane account: sign in to use it, or add your own AI provider key in Settings → AI Writing.");
    expect(action).not.toHaveBeenCalled();
  });

  it("clears the box each time it opens and runs nothing on Cancel", () => {
    const action = vi.fn();
    render(<AICostConfirmDialog />);
    act(() => void useCostConfirmStore.getState().requestCostConfirm(action));
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    act(() => void useCostConfirmStore.getState().requestCostConfirm(action));
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(false);
    expect(action).not.toHaveBeenCalled();
  });
});
