import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useAIStore } from "../../stores/aiStore";
import { Header } from "./Header";
import { createChapterRecord } from "../../services/project/manuscript";
import { createSection } from "../../services/project/sceneFiles";

afterEach(cleanup);
beforeEach(() =>
  useEditorStore.setState({
    activeChapterId: null,
    activeSectionId: null,
    ribbonCollapsed: false,
    hiddenToolbarButtons: [],
    chapters: [createChapterRecord({ id: "c", title: "One" })],
    frontMatter: [{ ...createSection("dedication", "front"), id: "f" }],
    backMatter: [],
  }),
);

const groups = () => [...document.querySelectorAll("[data-group]")].map((g) => g.getAttribute("data-group"));
const labels = () => [...document.querySelectorAll(".ribbon-label")].map((l) => l.textContent);

describe("ribbon", () => {
  it("shows nothing without a chapter or section", () => {
    const { container } = render(<Header focusMode={false} />);
    expect(container.innerHTML).toBe("");
  });

  it("editing a front-matter section shows only EDIT and the always-shown VIEW cells", () => {
    useEditorStore.setState({ activeSectionId: "f", activeSectionCategory: "front" });
    render(<Header focusMode={false} />);
    expect(groups()).toEqual(["EDIT", "VIEW"]);
    expect(labels()).toEqual(["Undo", "Redo", "Find", "Typewriter", "Preview", "Focus"]);
  });

  it("hides the buttons the settings hid, and the TOOLS group when all of them are hidden", () => {
    useEditorStore.setState({ activeChapterId: "c", hiddenToolbarButtons: ["snapshot", "split", "goals", "focus"] });
    render(<Header focusMode={false} />);
    expect(groups()).toEqual(["INSPECT", "AI", "EDIT", "VIEW"]);
    expect(labels()).not.toContain("Focus");
    expect(labels()).toContain("Highlight");
  });

  it("collapses to a strip and expands again", () => {
    useEditorStore.setState({ activeChapterId: "c" });
    render(<Header focusMode={false} />);
    const chevrons = screen.getAllByTitle("Collapse toolbar (Ctrl+Shift+T)");
    expect(chevrons.map((c) => c.classList.contains("ribbon-collapse-start") || c.classList.contains("ribbon-collapse-end"))).toEqual([true, true]);
    expect([chevrons[0]!.previousElementSibling, chevrons[1]!.nextElementSibling]).toEqual([null, null]);
    fireEvent.click(chevrons[1]!);
    expect(groups()).toEqual([]);
    fireEvent.click(screen.getByTitle("Show toolbar (Ctrl+Shift+T)"));
    expect(groups()).toContain("EDIT");
  });

  it("the analyze cell spins while its chapter is analysed and shows the analysis icon otherwise", () => {
    useEditorStore.setState({ activeChapterId: "c" });
    const cell = () => [...document.querySelectorAll(".ribbon-button")].find((b) => ["Analyze", "Cancel"].includes(b.querySelector(".ribbon-label")!.textContent!))!;
    const { unmount } = render(<Header focusMode={false} />);
    expect(cell().querySelector(".ribbon-label")!.textContent).toBe("Analyze");
    expect(cell().querySelector("svg")!.classList.contains("lucide")).toBe(false);
    unmount();
    useAIStore.setState({ analyzingChapterIds: new Set(["c"]) });
    render(<Header focusMode={false} />);
    expect(cell().querySelector(".ribbon-label")!.textContent).toBe("Cancel");
    expect(cell().querySelector("svg")!.classList.contains("spin")).toBe(true);
    useAIStore.setState({ analyzingChapterIds: new Set() });
  });
});
