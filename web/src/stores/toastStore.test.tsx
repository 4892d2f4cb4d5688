import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastContainer } from "../components/ui/ToastContainer";
import { useToastStore } from "./toastStore";

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("toasts", () => {
  const lifetimes: [string, boolean, number | undefined, number][] = [
    ["plain", false, undefined, 6000],
    ["with an action", true, undefined, 12000],
    ["with a duration", false, 3000, 3000],
    ["with an action and a duration", true, 3000, 3000],
  ];
  it.each(lifetimes)("%s lives its time", (_name, withAction, duration, lifetime) => {
    const action = withAction ? { label: "Undo", onClick: () => {} } : undefined;
    const id = useToastStore.getState().addToast("hello", "info", action, duration ? { duration } : {});
    vi.advanceTimersByTime(lifetime - 1);
    expect(useToastStore.getState().toasts.map((t) => t.id)).toContain(id);
    vi.advanceTimersByTime(1);
    expect(useToastStore.getState().toasts.map((t) => t.id)).not.toContain(id);
  });

  it("gives consecutive ids and shows the newest on top; the action runs and removes", () => {
    render(<ToastContainer />);
    const onClick = vi.fn();
    let first = 0;
    let second = 0;
    act(() => {
      first = useToastStore.getState().addToast("first");
      second = useToastStore.getState().addToast("second", "error", { label: "Retry", onClick });
    });
    expect(second).toBe(first + 1);
    const shown = screen.getAllByRole("status").map((el) => el.querySelector(".ui-toast-message")?.textContent);
    expect(shown).toEqual(["second", "first"]);
    expect(screen.getAllByRole("status")[0]!.getAttribute("data-toast-type")).toBe("error");
    act(() => screen.getByText("Retry").click());
    expect(onClick).toHaveBeenCalledOnce();
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["first"]);
  });

  it("removing a toast by hand leaves the others and a late timer finds nothing", () => {
    const a = useToastStore.getState().addToast("a");
    useToastStore.getState().addToast("b");
    useToastStore.getState().removeToast(a);
    useToastStore.getState().removeToast(999);
    vi.advanceTimersByTime(6000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});
