import { cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BUILTIN_ORNAMENTS } from "@proselane/shared/models/ornamentLibrary.js";
import { resetOrnamentSvgCache } from "../../services/ornaments/svgOrnamentLoader";
import { OrnamentDisplay, TitleWithOrnaments, flipTransform } from "./OrnamentRenderer";

afterEach(() => {
  cleanup();
  resetOrnamentSvgCache();
});

describe("ornament display", () => {
  it.each([
    [true, false, "scaleX(-1)"],
    [false, true, "scaleY(-1)"],
    [true, true, "scaleX(-1) scaleY(-1)"],
    [false, false, undefined],
  ])("flips %s/%s as %s", (h, v, transform) => {
    expect(flipTransform(h, v)).toBe(transform);
  });

  it("draws text ornaments at their scale and nothing for an unknown id", () => {
    const { container } = render(
      <>
        <OrnamentDisplay id="classic-fleuron" />
        <OrnamentDisplay id="no-such-id" />
      </>,
    );
    const boxes = container.querySelectorAll(".ornament-display");
    expect(boxes).toHaveLength(1);
    expect(boxes[0]!.textContent).toBe("\u2767");
    expect((boxes[0] as HTMLElement).style.fontSize).toBe("1.2em");
  });

  it("shows the preview character until the artwork arrives, then the sized drawing", async () => {
    const entry = BUILTIN_ORNAMENTS[31]!;
    let answer!: (r: Response) => void;
    vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>((resolve) => (answer = resolve))));
    const { container } = render(<OrnamentDisplay id={entry.id} size={1.5} />);
    expect(container.textContent).toBe(entry.previewText);
    answer(new Response('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 200 100" fill="currentColor"><path d="M0 0h1v1z"/></svg>'));
    await waitFor(() => expect(container.querySelector("svg")).not.toBeNull());
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("width")).toBe("72");
    expect(svg.hasAttribute("height")).toBe(false);
  });
});

describe("title with ornaments", () => {
  it("lays the heading out as a row with only a right ornament, 0.75em away", () => {
    const { container } = render(
      <TitleWithOrnaments ornamentation={{ ornamentRight: "min-dot" }}>
        <h1>One</h1>
      </TitleWithOrnaments>,
    );
    const row = container.querySelector(".title-ornament-row") as HTMLElement;
    expect(row).not.toBeNull();
    const right = row.lastElementChild as HTMLElement;
    expect(right.textContent).toBe("\u2022");
    expect(right.style.marginLeft).toBe("0.75em");
  });

  it("puts above and below ornaments 8pt from the heading by default", () => {
    const { container } = render(
      <TitleWithOrnaments ornamentation={{ ornamentAbove: "min-dot", ornamentBelow: "min-rule" }} stackedContent={<p>sub</p>}>
        <h1>One</h1>
      </TitleWithOrnaments>,
    );
    const above = container.querySelector(".title-ornament-above") as HTMLElement;
    const below = container.querySelector(".title-ornament-below") as HTMLElement;
    expect(above.style.marginBottom).toBe("8pt");
    expect(below.style.marginTop).toBe("8pt");
    expect(Array.from(container.children).map((e) => e.tagName)).toEqual(["DIV", "H1", "P", "DIV"]);
    expect(container.querySelector(".title-ornament-row")).toBeNull();
  });
});

describe("ornament node views", () => {
  it("keeps an unknown id on the wrapper and draws nothing inside", async () => {
    const { OrnamentBlockView } = await import("./OrnamentNodeViews");
    const { container } = render(<OrnamentBlockView attrs={{ ornamentId: "deleted", ornamentSize: 1.5, align: "right" }} selected customOrnaments={[]} />);
    const block = container.querySelector("div.ornament-block") as HTMLElement;
    expect(block.getAttribute("data-ornament-id")).toBe("deleted");
    expect(block.getAttribute("data-ornament-size")).toBe("1.5");
    expect(block.classList.contains("ProseMirror-selectednode")).toBe(true);
    expect(block.style.justifyContent).toBe("flex-end");
    expect(block.children).toHaveLength(0);
  });
});
