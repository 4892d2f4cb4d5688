import type { Editor } from "@tiptap/core";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { REF_TYPE, useSplitPaneStore } from "../../stores/splitPaneStore";
import { bufferContent } from "../editor/editorBuffers";
import { hasPendingReferenceEdit } from "./referenceBuffer";
import { createReferenceNotebookExtensions } from "./referenceExtensions";
import { Editor as TiptapEditor } from "@tiptap/core";
import { SplitEditorContainer } from "./SplitEditorContainer";

const e = () => useEditorStore.getState();
const split = () => useSplitPaneStore.getState();
const content = (id: string) => e().scenes.find((s) => s.id === id)!.content;

/** The reference editor's instance, reached through its document element. */
function paneEditor(container: HTMLElement): Editor {
  const dom = container.querySelector(".reference-document") as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error("no reference editor");
  return dom.editor;
}

beforeEach(() => {
  e().reset();
  e().loadProject({
    chapters: [createChapterRecord({ id: "c1", title: "Harbour" })],
    scenes: [
      createSceneRecord({ id: "a", chapterId: "c1", order: 0, title: "Open one", content: "<p>Main text</p>" }),
      createSceneRecord({ id: "b", chapterId: "c1", order: 1, title: "Shown", content: "<p>Reference text</p>", wordCount: 2 }),
      createSceneRecord({ id: "c", chapterId: "c1", order: 2, title: "", content: "<p>Third</p>" }),
    ],
    savedActiveChapterId: "c1",
    savedActiveSceneId: "a",
  });
  useEditorStore.setState({ activeChapterId: "c1", activeSceneId: "a", isDirty: false });
  split().reset();
});
afterEach(cleanup);

const mount = () => render(<SplitEditorContainer><div>main editor</div></SplitEditorContainer>);

describe("reference scene editor", () => {
  it("shows the scene with its chapter heading and stays read-only unless editing is on", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }));
    const { container } = mount();
    expect(container.querySelector(".reference-context")?.textContent).toBe("Chapter 1: Harbour › Shown2 words");
    const editor = paneEditor(container);
    expect(editor.getHTML()).toContain("Reference text");
    expect(editor.isEditable).toBe(false);
    expect(screen.getByTitle("Enable editing")).toBeTruthy();
    act(() => split().toggleEditable());
    expect(editor.isEditable).toBe(true);
    // Loading and switching editability are not edits.
    expect(hasPendingReferenceEdit()).toBe(false);
    expect(e().isDirty).toBe(false);
  });

  it("stores the pane's last edit before the main editor opens that scene", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }, { editable: true }));
    const { container } = mount();
    act(() => {
      paneEditor(container).commands.insertContentAt(1, "Edited ");
    });
    expect(content("b")).toBe("<p>Reference text</p>");
    act(() => e().setActiveScene("b"));
    expect(content("b")).toContain("Edited Reference text");
    expect(e().scenes.find((s) => s.id === "b")!.wordCount).toBe(3);
    expect(screen.getByText("Scene already open")).toBeTruthy();
  });

  it("an edit in the pane keeps the scene's comment anchors and fonts", () => {
    const marked = '<p><span class="comment-highlight" data-comment-id="k1">Reference</span> <span data-font-family="Georgia" style="font-family: Georgia">text</span></p>';
    useEditorStore.setState({ scenes: e().scenes.map((s) => (s.id === "b" ? { ...s, content: marked } : s)) });
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }, { editable: true }));
    const { container } = mount();
    act(() => {
      paneEditor(container).commands.insertContentAt(1, "Edited ");
    });
    act(() => e().setActiveScene("b"));
    expect(content("b")).toContain('data-comment-id="k1"');
    expect(content("b")).toContain('data-font-family="Georgia"');
    expect(content("b")).toContain("Edited ");
  });

  it("a URL pasted in the pane from another program after a word it ends as is stored linked whole", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }, { editable: true }));
    const { container } = mount();
    act(() => {
      const editor = paneEditor(container);
      editor.commands.focus("end");
      editor.view.pasteText(" https://example.org/context");
    });
    act(() => e().setActiveScene("b"));
    expect(content("b")).toMatch(/<p[^>]*>Reference text <a [^>]*href="https:\/\/example.org\/context"[^>]*>https:\/\/example.org\/context<\/a><\/p>/);
  });

  it("stores a pending edit when another target is chosen, which turns editing off", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }, { editable: true }));
    const { container } = mount();
    act(() => {
      paneEditor(container).commands.insertContentAt(1, "More ");
    });
    act(() => split().setReferenceTarget({ type: REF_TYPE.SCENE, id: "c" }));
    expect(content("b")).toContain("More Reference text");
    expect(split().editable).toBe(false);
    const editor = paneEditor(container);
    expect(editor.getHTML()).toContain("Third");
    expect(editor.isEditable).toBe(false);
    expect(container.querySelector(".reference-context")?.textContent).toContain("Untitled scene");
    expect(content("c")).toBe("<p>Third</p>");
  });

  it("stores a pending edit when the pane turns to another kind of target or closes", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }, { editable: true }));
    const { container } = mount();
    act(() => {
      paneEditor(container).commands.insertContentAt(1, "Kept ");
    });
    act(() => split().setReferenceTarget({ type: REF_TYPE.CHARACTER, id: "nobody" }));
    expect(content("b")).toContain("Kept Reference text");
    expect(hasPendingReferenceEdit()).toBe(false);
  });

  it("loads a scene just left in the main editor with the main editor's pending text", () => {
    useEditorStore.setState({ activeSceneId: "b" });
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "b" }));
    const { container } = mount();
    expect(screen.getByText("Scene already open")).toBeTruthy();
    // Typed in the main editor, still in its 200 ms buffer when the author moves on.
    bufferContent("b", "scene", () => ({ html: "<p>Typed in main</p>", wordCount: 3 }));
    act(() => e().setActiveScene("a"));
    expect(paneEditor(container).getHTML()).toContain("Typed in main");
  });

  it("says when the scene is gone", () => {
    act(() => split().openSplitPane({ type: REF_TYPE.SCENE, id: "gone" }));
    mount();
    expect(screen.getByText("Scene not found")).toBeTruthy();
  });
});

describe("reference notebook editor", () => {
  it("keeps a note's font sizes, as the notebook's own editor writes them", () => {
    const editor = new TiptapEditor({ extensions: createReferenceNotebookExtensions(), content: '<p><span style="font-size: 20px">Big</span> words</p>' });
    expect(editor.getHTML()).toContain('<span style="font-size: 20px;">Big</span>');
    editor.destroy();
  });
});
