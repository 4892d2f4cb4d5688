import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BLUR_UNDER, BlurLayer, COVERED } from "./BlurLayer";
import { Modal } from "./Modal";

afterEach(cleanup);

const noop = () => {};
const blurred = (el: Element) => el.getAttribute(BLUR_UNDER);

function Two({ first, second, layer }: { first: boolean; second: boolean; layer?: boolean }) {
  return (
    <>
      <Modal isOpen={first} onClose={noop}>
        <p>first</p>
        {layer && (
          <BlurLayer>
            <div>lightbox</div>
          </BlurLayer>
        )}
      </Modal>
      <Modal isOpen={second} onClose={noop}>
        <p>second</p>
      </Modal>
    </>
  );
}

describe("blur under layers", () => {
  it("blurs the page while a modal is open and each dialog that a later one covers", () => {
    const { rerender } = render(<Two first={false} second={false} />);
    const [a, b] = [...document.querySelectorAll("dialog")] as [HTMLDialogElement, HTMLDialogElement];
    expect(blurred(document.body)).toBeNull();
    // [first open, second open] → page blur count, first covered, second covered
    const steps: [boolean, boolean, string | null, boolean, boolean][] = [
      [true, false, "1", false, false],
      [true, true, "2", true, false],
      [true, false, "1", false, false],
      [false, true, "1", false, false],
      [false, false, null, false, false],
    ];
    for (const [first, second, page, aCovered, bCovered] of steps) {
      rerender(<Two first={first} second={second} />);
      expect([blurred(document.body), a.hasAttribute(COVERED), b.hasAttribute(COVERED)]).toEqual([page, aCovered, bCovered]);
    }
  });

  it("a layer opened inside a dialog lies beside its panel and blurs the panel, not the page a second time", () => {
    const { rerender } = render(<Two first second={false} layer />);
    const dialog = document.querySelector("dialog")!;
    const layer = screen.getByText("lightbox");
    expect(layer.parentElement).toBe(dialog);
    expect(dialog.querySelector(".ui-modal-panel")!.contains(layer)).toBe(false);
    expect(blurred(dialog)).toBe("1");
    expect(blurred(document.body)).toBe("1");
    rerender(<Two first second={false} />);
    expect(blurred(dialog)).toBeNull();
    expect(blurred(document.body)).toBe("1");
  });

  it("a layer outside any dialog lies beside the page and blurs it while shown", () => {
    const { unmount } = render(
      <div id="inside">
        <BlurLayer>
          <div>overlay</div>
        </BlurLayer>
      </div>,
    );
    expect(screen.getByText("overlay").parentElement).toBe(document.body);
    expect(blurred(document.body)).toBe("1");
    unmount();
    expect(blurred(document.body)).toBeNull();
  });
});
