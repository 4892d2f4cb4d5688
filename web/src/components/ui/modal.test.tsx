import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clearProgressCursor, showProgressCursor, withDialogCursor } from "../../utils/dialogCursor";
import { Modal } from "./Modal";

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
