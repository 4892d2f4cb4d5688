import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord } from "../../services/project/manuscript";
import type { BlurbAnalysis } from "../../services/marketing/records";
import { useEditorStore } from "../../stores/editorStore";
import { BlurbGeneratorContent, wordCount } from "./BlurbGeneratorContent";
import { MarketingDrawer } from "./MarketingDrawer";
import { StackedWordsControls, TextElementControls } from "./CoverControls";
import { ELEMENT_DEFAULTS, textStyle } from "../../services/marketing/canvas";

const access = vi.hoisted(() => ({ missing: false }));
vi.mock("../../services/ai/aiAccess", () => ({ aiAccessMissing: (feature: string) => (access.missing ? `${feature} needs a Proselane account.` : null) }));

afterEach(cleanup);

const chapters = (synopses: string[]) => synopses.map((synopsis, i) => ({ ...createChapterRecord({ title: `C${i + 1}` }), synopsis }));
const BLURBS = { backCover: "The storm comes.", retailerDescription: "For fans of rain.", tagline: "Tide turns.", generatedAt: "2030-01-01T10:00:00.000Z" };
const feedback = (score: number) => ({ score, strengths: ["Clear stakes"], suggestions: ["Shorter"] });
const ANALYSIS: BlurbAnalysis = {
  backCover: feedback(8),
  retailerDescription: feedback(4),
  tagline: null,
  analyzedAt: "2030-01-02T10:00:00.000Z",
  analyzedBlurbs: { backCover: BLURBS.backCover, retailerDescription: BLURBS.retailerDescription, tagline: BLURBS.tagline },
};

beforeEach(() => {
  access.missing = false;
  useEditorStore.setState({ projectTitle: "Harbour", projectGenre: "Mystery", blurbs: null, blurbAnalysis: null });
});

const cards = () => screen.getAllByRole("region").map((r) => [r.getAttribute("aria-label"), r.textContent?.includes("edited since analysis")]);

describe("blurb panel", () => {
  it("shows only the header and the recommendation without synopses", () => {
    useEditorStore.setState({ chapters: chapters([" ", ""]) });
    render(<BlurbGeneratorContent />);
    expect(screen.getByText("Analysis recommended")).toBeTruthy();
    expect(screen.getByText("Harbour · Mystery · 0 of 2 chapters analyzed")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Generate Blurbs" })).toBeNull();
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it.each([
    ["with", false],
    ["without", true],
  ])("%s AI access, the recommendation stands alone: no button and no access notice", (_, missing) => {
    access.missing = missing;
    useEditorStore.setState({ chapters: chapters([""]) });
    const { container } = render(<BlurbGeneratorContent />);
    expect(screen.getByText("Analysis recommended")).toBeTruthy();
    expect(container.querySelectorAll(".marketing-warning button, .marketing-panel textarea, .marketing-panel input")).toHaveLength(0);
    expect(container.querySelector(".ai-access-notice")).toBeNull();
    expect(screen.queryByText(/needs a Proselane account/)).toBeNull();
  });

  it("with synopses and no AI access, shows no extra access notice", () => {
    access.missing = true;
    useEditorStore.setState({ chapters: chapters(["s"]) });
    const { container } = render(<BlurbGeneratorContent />);
    expect(screen.getByRole("button", { name: "Generate Blurbs" })).toBeTruthy();
    expect(container.querySelector(".ai-access-notice")).toBeNull();
  });

  it("marks only the edited card stale, and restoring the text clears it", () => {
    useEditorStore.setState({ chapters: chapters(["s"]), blurbs: BLURBS, blurbAnalysis: ANALYSIS });
    render(<BlurbGeneratorContent />);
    expect(screen.getByText("8/10")).toBeTruthy();
    expect(screen.getByText("4/10")).toBeTruthy();
    expect(cards()).toEqual([["Back Cover", false], ["Retailer Description", false], ["Tagline", false]]);
    const retail = screen.getAllByRole("textbox")[2]!;
    fireEvent.change(retail, { target: { value: "For fans of snow." } });
    expect(cards()).toEqual([["Back Cover", false], ["Retailer Description", true], ["Tagline", false]]);
    expect(useEditorStore.getState().blurbs?.retailerDescription).toBe("For fans of snow.");
    fireEvent.change(retail, { target: { value: BLURBS.retailerDescription } });
    expect(cards()[1]).toEqual(["Retailer Description", false]);
  });

  it("returns to the single button when the back cover is emptied, keeping the other texts", () => {
    useEditorStore.setState({ chapters: chapters(["s"]), blurbs: BLURBS });
    render(<BlurbGeneratorContent />);
    fireEvent.change(screen.getAllByRole("textbox")[1]!, { target: { value: "" } });
    expect(screen.getByRole("button", { name: "Generate Blurbs" })).toBeTruthy();
    expect(useEditorStore.getState().blurbs).toMatchObject({ backCover: "", tagline: "Tide turns." });
  });

  it("counts words at runs of white space", () => {
    expect(wordCount("  two   words ")).toBe(2);
    expect(wordCount("   ")).toBe(0);
  });
});

describe("marketing drawer", () => {
  it("switches the view and highlights the active item", () => {
    useEditorStore.setState({ activeView: "marketing-blurbs" });
    render(<MarketingDrawer />);
    fireEvent.click(screen.getByRole("button", { name: "Cover Studio" }));
    expect(useEditorStore.getState().activeView).toBe("marketing-cover");
    expect(screen.getByRole("button", { name: "Cover Studio" }).dataset.active).toBe("true");
  });
});

describe("text-element panel", () => {
  let last: Record<string, unknown> = {};
  function Harness({ initial }: { initial: Record<string, unknown> }) {
    const [settings, setSettings] = useState(initial);
    const change = (next: Record<string, unknown>) => {
      last = next;
      setSettings(next);
    };
    return <TextElementControls prefix="title" settings={settings} style={textStyle(settings, "title", ELEMENT_DEFAULTS.front.title)} onChange={change} stackText="Night Tide" />;
  }

  it("switches etched off when emboss goes on", () => {
    render(<Harness initial={{ titleEtched: true }} />);
    fireEvent.click(screen.getByLabelText("Emboss"));
    expect(last).toMatchObject({ titleEmboss: true, titleEtched: false });
  });

  it("shows a word's size as inherited again after reset", () => {
    render(<Harness initial={{ titleStacked: true, titleWordStyles: [{ FontSize: 200 }] }} />);
    expect(screen.queryAllByText("Size (inherited)")).toHaveLength(1);
    act(() => fireEvent.click(screen.getByTitle("Reset to inherited style")));
    expect(screen.queryAllByText("Size (inherited)")).toHaveLength(2);
  });

  it("hides the stacked-words panel for a blank text", () => {
    const { container } = render(<StackedWordsControls text="  " style={textStyle({}, "subtitle", ELEMENT_DEFAULTS.front.subtitle)} set={vi.fn()} />);
    expect(container.textContent).toBe("");
  });
});
