import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ATTRIBUTION_MARGIN_TOP_PT } from "@proselane/shared/models/styleExportDefaults.js";
import { useStyleStore } from "../../stores/styleStore";
import { SliderField } from "./fieldControls";
import { ACTIVE_TARGET_KEY, GROUP_EXPANSION_KEY, StyleEditorView } from "./StyleEditorView";

const store = () => useStyleStore.getState();

beforeEach(() => {
  window.localStorage.clear();
  store().clearTemplates();
});
afterEach(cleanup);

const openSection = (title: string) => fireEvent.click(screen.getByRole("button", { name: title }));
const previewCss = () => screen.getByTestId("style-preview-css").textContent ?? "";

describe("style editor and preview", () => {
  it("changing the paragraph font size reaches the preview at once", () => {
    window.localStorage.setItem(ACTIVE_TARGET_KEY, "paragraph");
    const { container } = render(<StyleEditorView />);
    openSection("Typography");
    const slider = screen.getByLabelText("Font Size") as HTMLInputElement;
    expect(slider.value).toBe("11");
    expect(previewCss()).toContain(".style-preview-content p {\n  font-family: 'Georgia', 'TeX Gyre Schola', 'Times New Roman', 'TeX Gyre Termes', serif;\n  font-size: 11pt;");

    fireEvent.change(slider, { target: { value: "14" } });

    expect(store().getUserOverride("paragraph", "typography", "fontSize")).toBe("14pt");
    expect(previewCss()).toContain(".style-preview-content p {\n  font-family: 'Georgia', 'TeX Gyre Schola', 'Times New Roman', 'TeX Gyre Termes', serif;\n  font-size: 14pt;");
    const sceneOpening = container.querySelector(".style-preview-content p.scene-opening") as HTMLElement;
    expect(sceneOpening.style.fontSize).toBe("14pt");
    expect(sceneOpening.querySelector(".opening-transform")?.textContent).toBe("By evening");
    expect(screen.getByTitle("Has project overrides")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Reset overrides" }));
    expect(store().overrides).toEqual({});
    expect(previewCss()).toContain("font-size: 11pt;");
  });

  it("lets only the author's own first-paragraph values into the opening paragraph's style", () => {
    const { container } = render(<StyleEditorView />);
    const opening = () => container.querySelector(".style-preview-content p.opening-paragraph") as HTMLElement;
    expect(opening().style.textIndent).toBe("18pt");
    act(() => store().setOverride("first_paragraph", "spacing", "firstLineIndent", "6pt"));
    expect(opening().style.textIndent).toBe("6pt");
  });

  it("shows the scene-break ornament chosen for the break, and the stars without one", () => {
    render(<StyleEditorView />);
    expect(screen.getByTestId("scene-break").textContent).toBe("\u25c6");
    act(() => store().setOverride("scene_break", "ornamentation", "ornament", "classic-fleuron"));
    expect(screen.getByTestId("scene-break").textContent).toBe("\u2767");
    act(() => store().setOverride("scene_break", "ornamentation", "ornament", ""));
    expect(screen.getByTestId("scene-break").textContent).toBe("* * *");
  });

  it.each([
    ["0pt", "0pt"],
    ["9pt", "9pt"],
    [null, `${ATTRIBUTION_MARGIN_TOP_PT}pt`],
  ])("sets the epigraph sample's attribution %j below its quotation at %j", (given, shown) => {
    window.localStorage.setItem(ACTIVE_TARGET_KEY, "epigraph");
    store().setOverride("blockquote", "blockquoteAttribution", "attributionMarginTop", given);
    const { container } = render(<StyleEditorView />);
    const attribution = container.querySelector("[data-sample='epigraph'] .attribution") as HTMLElement;
    expect(attribution.style.marginTop).toBe(shown);
  });

  it("switches the preview between print and ebook", () => {
    const { container } = render(<StyleEditorView />);
    const paper = () => container.querySelector(".style-preview-content") as HTMLElement;
    expect(paper().style.width).toBe("5in");
    fireEvent.click(screen.getByRole("button", { name: "Ebook" }));
    expect(paper().style.width).toBe("100%");
    expect(paper().dataset.exportTarget).toBe("ebook");
  });

  it("opens on Chapter Title with its group expanded, and shows a sample page only for page targets", () => {
    const { container } = render(<StyleEditorView />);
    expect(screen.getByRole("heading", { level: 2, name: "Chapter Title" })).toBeTruthy();
    expect(container.querySelector("[data-sample='chapter_title']")).toBeNull();
    expect(container.querySelector(".style-preview-content .page-break-marker")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Dedication" }));
    expect(container.querySelector("[data-sample='dedication']")?.textContent).toContain("For my mother");
    expect(window.localStorage.getItem(ACTIVE_TARGET_KEY)).toBe("dedication");
  });

  it("expands a group missing from the stored record and the group of a stored target", () => {
    window.localStorage.setItem(GROUP_EXPANSION_KEY, JSON.stringify({ front_matter: false, body_matter: true, back_matter: false }));
    window.localStorage.setItem(ACTIVE_TARGET_KEY, "glossary");
    render(<StyleEditorView />);
    const nav = screen.getByRole("navigation", { name: "Style Elements" });
    expect(within(nav).getByRole("button", { name: "Running Header" })).toBeTruthy();
    expect(within(nav).getByRole("button", { name: "Glossary" })).toBeTruthy();
    expect(within(nav).queryByRole("button", { name: "Dedication" })).toBeNull();
    expect(JSON.parse(window.localStorage.getItem(GROUP_EXPANSION_KEY)!).back_matter).toBe(true);
  });

  it("prefills the clone name and refuses an empty one", () => {
    render(<StyleEditorView />);
    fireEvent.click(screen.getByRole("button", { name: "Clone template" }));
    const name = screen.getByPlaceholderText("Template name") as HTMLInputElement;
    expect(name.value).toBe("Classic (Copy)");
    fireEvent.change(name, { target: { value: "  " } });
    expect((screen.getByRole("button", { name: "Clone" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(name, { target: { value: "Mine " } });
    fireEvent.click(screen.getByRole("button", { name: "Clone" }));
    expect(store().getActiveTemplate().name).toBe("Mine");
    expect(screen.getByRole("button", { name: "Rename template" })).toBeTruthy();
  });

  it("renames on Enter, and changes nothing for an empty or unchanged name or after Escape", () => {
    const id = store().cloneTemplate("builtin-classic", "Mine")!;
    store().markAllTemplatesClean();
    render(<StyleEditorView />);
    const rename = (text: string, key: string) => {
      fireEvent.click(screen.getByRole("button", { name: "Rename template" }));
      const field = screen.getByLabelText("Template name");
      fireEvent.change(field, { target: { value: text } });
      fireEvent.keyDown(field, { key });
      fireEvent.blur(field);
    };
    rename("   ", "Enter");
    rename("Mine", "Enter");
    rename("Other", "Escape");
    expect(store().getTemplateById(id)!.name).toBe("Mine");
    expect(store().dirtyTemplateIds.size).toBe(0);
    rename(" Harbour ", "Enter");
    expect(store().getTemplateById(id)!.name).toBe("Harbour");
    expect(store().dirtyTemplateIds.has(id)).toBe(true);
  });

  it("deleting the active custom template returns to Classic and its overrides", async () => {
    store().setOverride("h2", "typography", "fontSize", "20pt");
    store().cloneTemplate("builtin-classic", "Mine");
    render(<StyleEditorView />);
    fireEvent.click(screen.getByRole("button", { name: "Delete template" }));
    expect(screen.getByText('Are you sure you want to delete "Mine"? This cannot be undone. The project will revert to the Classic template.')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    });
    expect(store().activeTemplateId).toBe("builtin-classic");
    expect(store().templates).toHaveLength(1);
    expect(store().resolveValue("h2", "typography", "fontSize")).toBe("20pt");
    expect(screen.queryByRole("button", { name: "Delete template" })).toBeNull();
  });

  it("offers the generic families and the catalogue in a font select", () => {
    window.localStorage.setItem(ACTIVE_TARGET_KEY, "h2");
    render(<StyleEditorView />);
    openSection("Typography");
    const font = screen.getByRole("button", { name: "Font Family" });
    expect(font.textContent).toBe("Serif (generic)");
    fireEvent.click(font);
    const options = screen.getAllByRole("option");
    expect(options).toHaveLength(1 + 3 + 18);
    expect(options[0]!.textContent).toBe("serif (template)");
    // Each entry names the face the book is set in.
    expect(options.map((o) => o.textContent)).toContain("Palatino (TeX Gyre Pagella)");
    fireEvent.click(options.find((o) => o.textContent === "Garamond (EB Garamond)")!);
    expect(store().getUserOverride("h2", "typography", "fontFamily")).toBe("Garamond");
    expect(font.style.fontFamily).toContain("EB Garamond");
  });

  it("labels the heading numbering by the template's option and leaves it out of the list", () => {
    render(<StyleEditorView />);
    openSection("Heading");
    const numbering = screen.getByRole("button", { name: "Numbering" });
    expect(numbering.textContent).toBe("1, 2, 3 (default)");
    fireEvent.click(numbering);
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options).toEqual(["1, 2, 3 (default)", "I, II, III", "i, ii, iii", "One, Two, Three", "First, Second, Third", "None"]);
    expect((screen.getByLabelText("Number Prefix") as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(screen.getByLabelText("Show Label"));
    expect(store().getUserOverride("chapter_title", "chapterHeading", "showLabel")).toBe(false);
    expect((screen.getByLabelText("Number Prefix") as HTMLInputElement).disabled).toBe(false);
  });

  it("turns the drop cap off when the raised initial is chosen", () => {
    window.localStorage.setItem(ACTIVE_TARGET_KEY, "paragraph");
    render(<StyleEditorView />);
    openSection("First Paragraph Treatment");
    fireEvent.click(screen.getByRole("button", { name: "Raised Initial" }));
    expect(store().getOverrideForTarget("first_paragraph")).toEqual({ openingScene: { dropCapEnabled: false, raisedInitialEnabled: true } });
    fireEvent.click(screen.getByRole("button", { name: "None" }));
    expect(store().getOverrideForTarget("first_paragraph")).toEqual({ openingScene: { dropCapEnabled: false, raisedInitialEnabled: false } });
  });
});

describe("SliderField", () => {
  function slider(props: Partial<Parameters<typeof SliderField>[0]>) {
    const changes: string[] = [];
    const view = render(
      <SliderField label="S" value={null} templateValue={null} overridden={false} onChange={(v) => changes.push(v)} onClear={() => {}} min={0} max={360} step={6} {...props} />,
    );
    const input = view.getByLabelText("S") as HTMLInputElement;
    return { input, changes, text: () => view.container.querySelector(".style-slider-value")!.textContent };
  }

  it.each([
    ["a template value in pt", { value: "144pt", templateValue: "144pt", step: 1, unit: "pt" as const }, "150", "144", "150pt"],
    ["a unitless line height", { value: "1.5", templateValue: "1.5", min: 0.8, max: 3, step: 0.05, unit: "" as const }, "1.55", "1.5", "1.55"],
    ["a negative letter spacing", { value: null, templateValue: null, min: -0.1, max: 0.5, step: 0.01, unit: "em" as const }, "-0.05", "—", "-0.05em"],
  ])("%s", (_name, props, moveTo, shown, stored) => {
    const { input, changes, text } = slider(props);
    expect(text()).toBe(shown);
    act(() => {
      fireEvent.change(input, { target: { value: moveTo } });
    });
    expect(changes).toEqual([stored]);
  });

  it("stands at the midpoint without a value and shows the override's number", () => {
    expect(slider({ min: 0.5, max: 1.5, step: 0.05 }).input.value).toBe("1");
    cleanup();
    const { text } = slider({ value: "0.85em", templateValue: "0.5em", overridden: true, step: 0.05 });
    expect(text()).toBe("0.85");
    expect(screen.getByTitle("Reset to default")).toBeTruthy();
  });
});
