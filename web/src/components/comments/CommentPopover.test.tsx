// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { Editor as TiptapEditor } from "@tiptap/core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { EditorProvider, useEditorContext } from "../../contexts/EditorContext";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useCommentStore } from "../../stores/commentStore";
import { useEditorStore } from "../../stores/editorStore";
import { Editor } from "../editor/Editor";
import { flushPendingContent, flushPendingCursor } from "../editor/editorBuffers";

(globalThis as { CSS?: { escape(s: string): string } }).CSS ??= { escape: (s: string) => s.replace(/["\\\]\[]/g, "\\$&") };

const noop = () => {};
let live: ReturnType<typeof useEditorContext> | null = null;
function Probe() {
  live = useEditorContext();
  return null;
}
const frame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));

const html = '<p><span data-comment-id="c1">first</span> and <span data-comment-id="c2">second</span> words</p>';
const comments = () => useCommentStore.getState();

async function mount(): Promise<TiptapEditor> {
  useEditorStore.getState().loadProject({
    chapters: [createChapterRecord({ id: "ch1", title: "One" })],
    scenes: [createSceneRecord({ id: "s1", chapterId: "ch1", order: 0, content: html })],
    savedActiveChapterId: "ch1",
    savedActiveSceneId: "s1",
  });
  const time = "2026-01-01T00:00:00.000Z";
  comments().loadSceneComments("s1", [
    { id: "c1", text: "Check this", createdAt: time, modifiedAt: time, resolved: false },
    { id: "c2", text: "", createdAt: time, modifiedAt: time, resolved: false },
  ]);
  render(
    <EditorProvider>
      <Probe />
      <Editor onNewProject={noop} onImport={noop} onLoadSample={async () => false} />
    </EditorProvider>,
  );
  // The editor mounts over a few paints; its menus come one paint after it is registered.
  for (let i = 0; i < 20 && !live?.editor; i++) await frame();
  await frame();
  return live!.editor!;
}

const open = async (id: string) => {
  act(() => comments().setActiveComment(id));
  await frame();
  return screen.getByTestId("comment-popover");
};
const area = () => screen.getByPlaceholderText("Add a note...") as HTMLTextAreaElement;

beforeEach(() => {
  live = null;
  comments().reset();
});
afterEach(() => {
  cleanup();
  flushPendingContent();
  flushPendingCursor();
});

describe("the comment popover", () => {
  it("shows the stored text; Escape closes without storing the edit", async () => {
    await mount();
    const popover = await open("c1");
    expect(popover.textContent).toContain("Comment");
    expect(popover.textContent).not.toContain("New Comment");
    expect(area().value).toBe("Check this");
    expect(document.activeElement).toBe(area());
    expect(screen.getByTitle("Resolve")).toBeTruthy();
    fireEvent.change(area(), { target: { value: "Changed" } });
    fireEvent.keyDown(area(), { key: "Escape" });
    expect(screen.queryByTestId("comment-popover")).toBeNull();
    expect(comments().activeCommentId).toBeNull();
    expect(comments().getCommentById("s1", "c1")!.text).toBe("Check this");
  });

  it("puts the caret after the stored text, so what is typed adds to the note", async () => {
    await mount();
    await open("c1");
    expect(document.activeElement).toBe(area());
    expect([area().selectionStart, area().selectionEnd]).toEqual([10, 10]);
  });

  it("a new comment reads New Comment and Ctrl+Enter stores its text", async () => {
    await mount();
    await open("c2");
    expect(screen.getByText("New Comment")).toBeTruthy();
    expect(screen.queryByTitle("Delete comment")).toBeNull();
    fireEvent.change(area(), { target: { value: "Tighten" } });
    fireEvent.keyDown(area(), { key: "Enter", ctrlKey: true });
    expect(comments().getCommentById("s1", "c2")!.text).toBe("Tighten");
    expect(comments().activeCommentId).toBeNull();
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(area(), { key: "Escape" })],
    ["Close", () => fireEvent.click(screen.getByTitle("Close"))],
    ["a press outside", () => fireEvent.mouseDown(document.body)],
  ])("%s after typing a new comment stores nothing and leaves the empty comment", async (_, leave) => {
    const editor = await mount();
    await open("c2");
    fireEvent.change(area(), { target: { value: "Tighten this" } });
    leave();
    expect(screen.queryByTestId("comment-popover")).toBeNull();
    expect(comments().activeCommentId).toBeNull();
    expect(comments().getCommentById("s1", "c2")!.text).toBe("");
    expect(editor.getHTML()).toContain('data-comment-id="c2"');
    await open("c2");
    expect(screen.getByText("New Comment")).toBeTruthy();
    expect(area().value).toBe("");
  });

  it("is not shown for a comment whose anchor is gone", async () => {
    await mount();
    act(() => void comments().addComment("s1", "orphan"));
    await frame();
    expect(screen.queryByTestId("comment-popover")).toBeNull();
    expect(comments().getCommentCount("s1")).toBe(3);
  });

  it("deleting removes the comment and its marks from the first to the last marked text", async () => {
    const editor = await mount();
    await open("c1");
    fireEvent.click(screen.getByTitle("Delete comment"));
    expect(comments().getCommentById("s1", "c1")).toBeNull();
    expect(editor.getHTML()).not.toContain('data-comment-id="c1"');
    expect(editor.getHTML()).toContain('data-comment-id="c2"');
    expect(screen.queryByTestId("comment-popover")).toBeNull();
  });
});
