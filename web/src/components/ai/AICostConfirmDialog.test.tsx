import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCostConfirmStore } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { AICostConfirmDialog } from "./AICostConfirmDialog";

afterEach(() => {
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
