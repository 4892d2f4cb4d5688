import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createChapterRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";

const calls = vi.hoisted(() => ({ brief: vi.fn(), refine: vi.fn(), exportBack: vi.fn(), exportCover: vi.fn() }));
vi.mock("../../services/ai/marketing/coverBrief", () => ({ generateCoverBrief: calls.brief, refineCoverBrief: calls.refine }));
vi.mock("../../services/marketing/coverFiles", async (original) => ({
  ...(await original<object>()),
  exportBackCoverImage: calls.exportBack,
  exportCoverImage: calls.exportCover,
}));

const { CoverGeneratorContent } = await import("./CoverGeneratorContent");
const { BackCoverEditor } = await import("./BackCoverEditor");

afterEach(cleanup);

const BRIEF = { mood: "dark", colorPalette: [{ hex: "#123456", role: "base" }], imagery: "a lamp", composition: "c", genreConventions: "g", typographyDirection: "t", avoidElements: "", generatedAt: "2030-01-01T00:00:00.000Z" };
const CONCEPTS = { concepts: [{ id: "concept-1-0", path: "assets/covers/concept-1-0.png", revisedPrompt: "", createdAt: "" }], generatedAt: "2030-01-01T00:00:00.000Z" };

beforeEach(() => {
  for (const fn of Object.values(calls)) fn.mockReset();
  calls.brief.mockResolvedValue({ ok: true, data: BRIEF });
  usePersistenceStore.setState({ projectHandle: null });
  useEditorStore.setState({
    projectTitle: "Tide",
    chapters: [{ ...createChapterRecord({ title: "One" }), synopsis: "Mara arrives." }],
    coverBrief: BRIEF,
    coverConcepts: CONCEPTS,
    approvedCoverId: null,
    epubCoverSaved: false,
    blurbs: null,
    backCoverOverlaySettings: null,
  });
});

describe("cover studio", () => {
  it("asks before a new brief discards the concepts", async () => {
    render(<CoverGeneratorContent />);
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    expect(screen.getByRole("alertdialog", { name: "Replace the cover brief?" }).textContent).toContain("discards the 1 cover concept and the approved cover");
    expect(calls.brief).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(calls.brief).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Regenerate" }));
    fireEvent.click(screen.getByRole("button", { name: "Replace" }));
    await waitFor(() => expect(calls.brief).toHaveBeenCalledTimes(1));
  });

  it("refines at once when there are no concepts", async () => {
    calls.refine.mockResolvedValue({ ok: true, data: BRIEF });
    useEditorStore.setState({ coverConcepts: null });
    render(<CoverGeneratorContent />);
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.change(screen.getByPlaceholderText("Describe changes to the brief..."), { target: { value: "warmer" } });
    fireEvent.click(screen.getByRole("button", { name: "Refine" }));
    await waitFor(() => expect(calls.refine).toHaveBeenCalledWith(expect.anything(), "warmer", expect.anything()));
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("opens on step 1 with a brief and falls back to step 0 when it goes", () => {
    render(<CoverGeneratorContent />);
    expect(screen.getByRole("button", { name: "Generate More" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(screen.getByRole("button", { name: "Generate More" })).toBeTruthy();
  });
});

describe("back-cover editor", () => {
  it("shows a failed download and stays quiet on a closed dialog", async () => {
    calls.exportBack.mockResolvedValueOnce({ ok: false, cancelled: true }).mockResolvedValueOnce({ ok: false, error: { code: "back_cover_export_error", message: "The disk is full." } });
    render(<BackCoverEditor />);
    fireEvent.click(screen.getByRole("button", { name: "Download PNG" }));
    await waitFor(() => expect(calls.exportBack).toHaveBeenCalledTimes(1));
    // The button comes back once the cancelled export has settled.
    const again = await screen.findByRole("button", { name: "Download PNG" });
    await waitFor(() => expect((again as HTMLButtonElement).disabled).toBe(false));
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(again);
    expect((await screen.findByRole("alert")).textContent).toBe("The disk is full.");
  });

  it("keeps the typed description with the settings, and starts from the stored blurb", () => {
    useEditorStore.setState({ blurbs: { backCover: "Stored blurb.", retailerDescription: "", tagline: "", generatedAt: "g" } });
    const first = render(<BackCoverEditor />);
    const area = screen.getByRole("textbox", { name: "Book Description" }) as HTMLTextAreaElement;
    expect(area.value).toBe("Stored blurb.");
    fireEvent.change(area, { target: { value: "My own words." } });
    first.unmount();
    render(<BackCoverEditor />);
    expect((screen.getByRole("textbox", { name: "Book Description" }) as HTMLTextAreaElement).value).toBe("My own words.");
    expect(useEditorStore.getState().blurbs?.backCover).toBe("Stored blurb.");
    fireEvent.click(screen.getByRole("button", { name: "Pull from Blurbs (back cover copy)" }));
    expect(useEditorStore.getState().backCoverOverlaySettings?.descriptionText).toBe("Stored blurb.");
  });
});
