import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useStyleStore } from "../../stores/styleStore";
import { OrnamentationPanel, applyOrnamentPreset } from "./OrnamentationPanel";

const overridesOf = (target: string) => useStyleStore.getState().getOverrideForTarget(target)?.ornamentation ?? {};

beforeEach(() => useStyleStore.getState().clearTemplates());
afterEach(cleanup);

describe("quick presets", () => {
  it("sets only the slots a preset names on a chapter title and removes the others", () => {
    const store = useStyleStore.getState();
    store.setOverride("chapter_title", "ornamentation", "ornamentBelow", "min-rule");
    store.setOverride("chapter_title", "ornamentation", "ornamentSizeAbove", 2);
    applyOrnamentPreset("classic", "chapter_title");
    expect(overridesOf("chapter_title")).toEqual({ ornamentAbove: "classic-fleuron", ornamentSizeAbove: 2 });
  });

  it("sets only the scene-break ornament", () => {
    applyOrnamentPreset("minimal", "scene_break");
    expect(overridesOf("scene_break")).toEqual({ ornament: "min-triple-asterisk" });
  });
});

describe("ornamentation panel", () => {
  it("offers only the corner ornament for front matter", () => {
    render(<OrnamentationPanel target="dedication" />);
    expect(screen.getByText("Corner Ornament")).toBeTruthy();
    expect(screen.queryByText("Quick Presets")).toBeNull();
    expect(screen.queryByLabelText("H. Alignment")).toBeNull();
  });

  it("names the renderers' defaults in the empty alignment choices", () => {
    render(<OrnamentationPanel target="chapter_title" />);
    const h = screen.getByLabelText("H. Alignment") as HTMLSelectElement;
    const v = screen.getByLabelText("V. Alignment") as HTMLSelectElement;
    expect(h.options[0]!.text).toBe("Center (default)");
    expect(v.options[0]!.text).toBe("Middle (default)");
  });

  it("shows size and spacing of a position only once its ornament is set", () => {
    const { container, rerender } = render(<OrnamentationPanel target="part_title" />);
    const above = () => container.querySelector('[data-position="Above"]')!;
    expect(above().textContent).not.toContain("Spacing");
    useStyleStore.getState().setOverride("part_title", "ornamentation", "ornamentAbove", "min-dot");
    rerender(<OrnamentationPanel target="part_title" />);
    expect(above().textContent).toContain("Size");
    expect(above().textContent).toContain("Spacing");
  });
});
