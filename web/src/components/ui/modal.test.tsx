import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clearProgressCursor, showProgressCursor, withDialogCursor } from "../../utils/dialogCursor";
import { act } from "react";
import { useToastStore } from "../../stores/toastStore";
import { Modal } from "./Modal";
import { ToastContainer } from "./ToastContainer";

afterEach(cleanup);

const dialog = () => document.querySelector("dialog")!;

describe("Modal", () => {
  it("Escape from inside a field does not close; Escape on the dialog does, and the browser's own close is held back", () => {
    const onClose = vi.fn();
    render(<Modal isOpen onClose={onClose}><input type="file" aria-label="file" /></Modal>);
    const inner = new Event("cancel", { cancelable: true, bubbles: true });
    screen.getByLabelText("file").dispatchEvent(inner);
    expect(onClose).not.toHaveBeenCalled();
    const own = new Event("cancel", { cancelable: true });
    dialog().dispatchEvent(own);
    expect(onClose).toHaveBeenCalledOnce();
    expect(own.defaultPrevented).toBe(true);
  });

  const backdrop: [boolean, number][] = [[true, 1], [false, 0]];
  it.each(backdrop)("a backdrop click with dismissOnBackdropClick=%s closes %d times", (dismiss, calls) => {
    const onClose = vi.fn();
    render(<Modal isOpen onClose={onClose} dismissOnBackdropClick={dismiss}><p>inside</p></Modal>);
    fireEvent.click(screen.getByText("inside"));
    fireEvent.click(dialog());
    expect(onClose).toHaveBeenCalledTimes(calls);
  });
});

describe("toasts and modal dialogs", () => {
  it("a toast that comes while a dialog is open lives in the dialog, so it takes clicks; it goes back to the page after", () => {
    useToastStore.setState({ toasts: [] });
    const { rerender } = render(<><ToastContainer /><Modal isOpen onClose={() => {}}><p>inside</p></Modal></>);
    act(() => void useToastStore.getState().addToast("Saved", "success", { label: "Open", onClick: () => {} }));
    const toast = () => screen.getByText("Saved").closest(".ui-toasts")!;
    expect(toast().closest("dialog")).toBe(dialog());
    rerender(<><ToastContainer /><Modal isOpen={false} onClose={() => {}}><p>inside</p></Modal></>);
    expect(toast().closest("dialog")).toBeNull();
    expect(toast().parentElement).toBe(document.body);
    useToastStore.setState({ toasts: [] });
  });
});

describe("busy cursor", () => {
  it("clears what it set, whether the dialog answers, is cancelled or fails", async () => {
    vi.useFakeTimers();
    const outcomes = [async () => "/chosen", async () => null, async () => { throw new Error("no dialog"); }];
    for (const outcome of outcomes) {
      const pending = withDialogCursor(outcome)();
      expect(document.body.style.cursor).toBe("progress");
      const settled = pending.then((v) => v, (e: Error) => e.message);
      await vi.advanceTimersByTimeAsync(150);
      expect(await settled).toBe(["/chosen", null, "no dialog"][outcomes.indexOf(outcome)]);
      expect(document.body.style.cursor).toBe("");
    }
    vi.useRealTimers();
  });

  it("a second show forgets the first one's elements", () => {
    showProgressCursor();
    showProgressCursor();
    clearProgressCursor();
    expect(document.body.style.cursor).toBe("");
  });
});
