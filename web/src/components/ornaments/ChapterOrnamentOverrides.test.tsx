import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createChapterRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useStyleStore } from "../../stores/styleStore";
import { ChapterOrnamentOverrides } from "./ChapterOrnamentOverrides";

const chapterOf = () => useEditorStore.getState().chapters.find((c) => c.id === "c1")!;

beforeEach(() => {
  useStyleStore.getState().clearTemplates();
  useEditorStore.setState({ chapters: [createChapterRecord({ id: "c1", title: "One" })] });
});
afterEach(cleanup);

describe("chapter ornament overrides", () => {
  it("uses the book's values until a field is set, and resets all at once", () => {
    const { rerender } = render(<ChapterOrnamentOverrides chapterId="c1" />);
    expect(screen.getByText("Using book defaults")).toBeTruthy();
    // The scene-break size row is always there, at 1.0x without book or chapter size.
    expect(screen.getByText("1.0x")).toBeTruthy();
    expect(screen.queryAllByLabelText("Size")).toHaveLength(1);
    fireEvent.change(screen.getByLabelText("Size"), { target: { value: "1.5" } });
    expect(chapterOf().ornamentOverrides).toEqual({ scene_break: { ornamentSize: 1.5 } });
    rerender(<ChapterOrnamentOverrides chapterId="c1" />);
    expect(screen.getByText("Custom ornaments")).toBeTruthy();
    fireEvent.click(screen.getByText("Reset to defaults"));
    expect(chapterOf().ornamentOverrides).toBeNull();
  });

  it("shows a title slot's size row when the book has an ornament there", () => {
    useStyleStore.getState().setOverride("chapter_title", "ornamentation", "ornamentAbove", "classic-fleuron");
    render(<ChapterOrnamentOverrides chapterId="c1" />);
    expect(screen.getAllByLabelText("Size")).toHaveLength(2);
    expect(screen.getByText("\u2767 Fleuron (book)")).toBeTruthy();
    // Flips belong to the chapter's own ornaments only.
    expect(screen.queryByTitle("Flip horizontal")).toBeNull();
  });

  it("draws nothing for an unknown chapter", () => {
    const { container } = render(<ChapterOrnamentOverrides chapterId="nope" />);
    expect(container.innerHTML).toBe("");
  });
});
