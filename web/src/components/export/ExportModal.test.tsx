import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useEditorStore } from "../../stores/editorStore";
import { createChapterRecord, createSceneRecord, createSectionRecordForTest } from "./testRecords";
import { setExportIo } from "../../services/export/exportIo";
import { ExportModal } from "./ExportModal";

beforeEach(() => {
  useEditorStore.setState({
    projectTitle: "Ashes",
    projectAuthor: "Ann Author",
    parts: [],
    chapters: [createChapterRecord({ id: "c1", title: "One" } as never)],
    scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: "<p>Hello.</p>" })],
    frontMatter: [createSectionRecordForTest("f1", "dedication", "front")],
    backMatter: [],
  });
});
afterEach(() => {
  cleanup();
  setExportIo();
});

const option = (name: string) => screen.getByText(name).closest("button") as HTMLButtonElement;

describe("ExportModal", () => {
  it("counts the chapters and, after deselecting, the items", () => {
    render(<ExportModal isOpen onClose={() => {}} />);
    expect(screen.getByText("Ashes (1 chapter)")).toBeTruthy();
    fireEvent.click(screen.getByText("Content to Export (defaults to all)"));
    fireEvent.click(screen.getByText("Deselect All"));
    expect(screen.getByText("Ashes (0 of 2 items)")).toBeTruthy();
    for (const name of ["EPUB", "PDF", "Word Document"]) expect(option(name).disabled).toBe(true);
    expect(option("Project Archive").disabled).toBe(false);
  });

  it("names the project title in the success line, whatever file the save dialog chose", async () => {
    const write = vi.fn(async () => {});
    setExportIo({ saveDialog: async () => "/elsewhere/other-name.epub", writeAbsoluteBinary: write });
    render(<ExportModal isOpen onClose={() => {}} />);
    fireEvent.click(option("EPUB"));
    await waitFor(() => expect(screen.getByText('Successfully exported "Ashes.epub"')).toBeTruthy(), { timeout: 15000 });
    expect(write).toHaveBeenCalledWith("/elsewhere/other-name.epub", expect.any(Uint8Array));
    expect(screen.getByText("Done")).toBeTruthy();
  });

  it("shows the native refusal of the PDF as a failure", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    setExportIo({ saveDialog: async () => "/out/a.pdf", generatePdf: () => Promise.reject("Setmark compilation error: the typesetting engine cannot compile yet") });
    render(<ExportModal isOpen onClose={() => {}} />);
    fireEvent.click(option("PDF"));
    await waitFor(() => expect(screen.getByText("PDF export failed: Setmark compilation error: the typesetting engine cannot compile yet")).toBeTruthy(), { timeout: 15000 });
    expect(screen.queryByText(/Successfully exported/)).toBeNull();
  });

  it("lists what the book differs in from the design after a PDF export, and clears it on the next", async () => {
    setExportIo({
      saveDialog: async () => "/out/a.pdf",
      generatePdf: async () => ['image "gone.png" is left out: not found', 'font "Georgia" is set in "Gelasio"'],
    });
    render(<ExportModal isOpen onClose={() => {}} />);
    fireEvent.click(option("PDF"));
    await waitFor(() => expect(screen.getByText('Successfully exported "Ashes.pdf"')).toBeTruthy(), { timeout: 15000 });
    const list = screen.getByTestId("export-warnings");
    expect(list.textContent).toContain("The book was written, with 2 things to check:");
    expect(list.textContent).toContain("The picture \u201cgone.png\u201d is not in the book: the file was not found.");
    expect(list.textContent).toContain(": the book is set in \u201cGelasio\u201d in its place.");
    setExportIo({ saveDialog: async () => "/out/a.pdf", generatePdf: async () => [] });
    fireEvent.click(option("PDF"));
    await waitFor(() => expect(screen.queryByTestId("export-warnings")).toBeNull(), { timeout: 15000 });
    await waitFor(() => expect(screen.getByText('Successfully exported "Ashes.pdf"')).toBeTruthy(), { timeout: 15000 });
  });

  it("shows nothing when the save dialog is cancelled", async () => {
    const dialog = vi.fn(async () => null);
    setExportIo({ saveDialog: dialog });
    render(<ExportModal isOpen onClose={() => {}} />);
    fireEvent.click(option("Word Document"));
    await waitFor(() => expect(dialog).toHaveBeenCalled(), { timeout: 15000 });
    await waitFor(() => expect(option("Word Document").disabled).toBe(false), { timeout: 15000 });
    expect(screen.queryByText(/Successfully exported/)).toBeNull();
    expect(screen.queryByText("Export Failed")).toBeNull();
  });
});
