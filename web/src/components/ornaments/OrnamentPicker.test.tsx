import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BUILTIN_ORNAMENTS, type OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { resetOrnamentSvgCache } from "../../services/ornaments/svgOrnamentLoader";
import { NO_MATCH_TEXT, OrnamentPicker, buildSections, computePickerPosition } from "./OrnamentPicker";

const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 100 100" fill="currentColor"><path d="M0 0h100v100z"/></svg>';

beforeEach(() => {
  vi.stubGlobal("fetch", vi.fn(async () => new Response(SVG, { status: 200 })));
});
afterEach(() => {
  cleanup();
  resetOrnamentSvgCache();
});

describe("pop-up placement", () => {
  it.each([
    ["below with room below", { top: 100, bottom: 130, left: 50 }, { width: 1200, height: 900 }, { left: 50, top: 134, maxHeight: 400, above: false }],
    ["above when only the space above is enough", { top: 600, bottom: 630, left: 50 }, { width: 1200, height: 800 }, { left: 50, bottom: 204, maxHeight: 400, above: true }],
    ["below when neither side has 400 pixels", { top: 300, bottom: 330, left: 50 }, { width: 1200, height: 600 }, { left: 50, top: 334, maxHeight: 254, above: false }],
    ["kept 12 pixels inside the right edge", { top: 100, bottom: 130, left: 900 }, { width: 1200, height: 900 }, { left: 708, top: 134, maxHeight: 400, above: false }],
    ["never closer than 8 pixels to the left edge", { top: 100, bottom: 130, left: 0 }, { width: 300, height: 900 }, { left: 8, top: 134, maxHeight: 400, above: false }],
  ])("opens %s", (_, rect, viewport, expected) => {
    expect(computePickerPosition(rect, viewport)).toEqual(expected);
  });
});

describe("sections", () => {
  it("lists the 23 non-empty categories by label", () => {
    const sections = buildSections(BUILTIN_ORNAMENTS);
    expect(sections).toHaveLength(23);
    expect(sections[0]!.label).toBe("Animals");
    expect(sections.at(-1)!.label).toBe("Typographic");
    expect(sections.map((s) => s.label)).not.toContain("Frames & Borders");
    expect(sections.find((s) => s.key === "animals")!.items).toHaveLength(860);
  });
});

async function openPicker(props: Partial<Parameters<typeof OrnamentPicker>[0]> = {}) {
  const onChange = vi.fn();
  render(<OrnamentPicker value={null} onChange={onChange} {...props} />);
  const trigger = screen.getByRole("button", { expanded: false });
  fireEvent.click(trigger);
  await screen.findByPlaceholderText("Search ornaments...");
  await waitFor(() => expect(screen.queryByText("Loading ornaments…")).toBeNull());
  return { onChange, trigger };
}

describe("ornament picker", () => {
  it("keeps every tile of a long project list shown while the picker draws again", async () => {
    const customOrnaments: OrnamentDefinition[] = Array.from({ length: 120 }, (_, i) => ({
      id: `img-${String(i).padStart(8, "0")}`,
      name: `Mark ${i}`,
      type: "unicode",
      value: "*",
      previewText: "*",
      tags: ["custom"],
      defaultSize: 1,
      defaultSpacingAbove: "12pt",
      defaultSpacingBelow: "12pt",
    }));
    const onChange = vi.fn();
    const { rerender } = render(<OrnamentPicker value={null} onChange={onChange} customOrnaments={customOrnaments} />);
    fireEvent.click(screen.getByRole("button", { expanded: false }));
    await waitFor(() => expect(screen.queryByText("Loading ornaments…")).toBeNull());
    fireEvent.click(screen.getByText("Custom"));
    const section = document.querySelector('[data-section="__custom"]')!;
    expect(section.querySelectorAll(".ornament-tile")).toHaveLength(100);
    fireEvent.click(screen.getByText("Show all 120 ornaments"));
    expect(section.querySelectorAll(".ornament-tile")).toHaveLength(120);
    // The same list given again (the panel drew again) is no change of the grid's items.
    rerender(<OrnamentPicker value={null} onChange={onChange} customOrnaments={customOrnaments} />);
    expect(document.querySelector('[data-section="__custom"]')!.querySelectorAll(".ornament-tile")).toHaveLength(120);
  });


  it("shows the Animals section capped at 100 tiles with a link to the rest", async () => {
    await openPicker();
    fireEvent.click(screen.getByText("Animals"));
    const section = document.querySelector('[data-section="animals"]')!;
    expect(section.textContent).toContain("(860)");
    expect(section.querySelectorAll(".ornament-tile")).toHaveLength(100);
    fireEvent.click(screen.getByText("Show all 860 ornaments"));
    expect(section.querySelectorAll(".ornament-tile")).toHaveLength(860);
    // 860 tiles in the test DOM take seconds on a loaded machine.
  }, 20_000);

  it("opens the section of the chosen ornament's first category", async () => {
    await openPicker({ value: "classic-fleuron" });
    await waitFor(() => expect(document.querySelector('[data-section="classic"] .ornament-tile')).not.toBeNull());
    expect(document.querySelectorAll(".ornament-tile.ui-btn-active")).toHaveLength(1);
  });

  it("says so when the genre matches nothing", async () => {
    await openPicker();
    fireEvent.change(screen.getByLabelText("Genre"), { target: { value: "western" } });
    expect(screen.getByText(NO_MATCH_TEXT)).toBeTruthy();
  });

  it("searches into one flat grid and reports the chosen id", async () => {
    const custom: OrnamentDefinition = {
      id: "img-moonish1",
      name: "Moon Drawing",
      type: "image",
      value: "assets/ornaments/img-moonish1.png",
      previewText: "[Moon Drawing]",
      tags: ["custom"],
      defaultSize: 1,
      defaultSpacingAbove: "12pt",
      defaultSpacingBelow: "12pt",
    };
    const { onChange } = await openPicker({ customOrnaments: [custom] });
    fireEvent.change(screen.getByPlaceholderText("Search ornaments..."), { target: { value: "moon" } });
    const tiles = document.querySelectorAll(".ornament-tile");
    expect(tiles.length).toBeGreaterThan(1);
    expect(tiles.length).toBeLessThanOrEqual(100);
    fireEvent.click(screen.getByLabelText("Moon Drawing"));
    expect(onChange).toHaveBeenCalledWith("img-moonish1");
    expect(screen.queryByPlaceholderText("Search ornaments...")).toBeNull();
  });

  it("closes on Escape without passing the key on", async () => {
    const outer = vi.fn();
    document.addEventListener("keydown", outer);
    try {
      await openPicker();
      act(() => {
        document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      });
      expect(screen.queryByPlaceholderText("Search ornaments...")).toBeNull();
      expect(outer).not.toHaveBeenCalled();
    } finally {
      document.removeEventListener("keydown", outer);
    }
  });

  it("clears the choice without opening", () => {
    const onChange = vi.fn();
    render(<OrnamentPicker value="min-dot" onChange={onChange} />);
    expect(screen.getByText("Centered Dot")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Clear ornament"));
    expect(onChange).toHaveBeenCalledWith(null);
    expect(screen.queryByPlaceholderText("Search ornaments...")).toBeNull();
  });

  it("shows the placeholder for an id that resolves nowhere", () => {
    render(<OrnamentPicker value="gone" onChange={() => {}} placeholder="Fleuron (template)" />);
    expect(screen.getByText("Fleuron (template)")).toBeTruthy();
  });
});
