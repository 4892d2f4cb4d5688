// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import type { Editor as TiptapEditor } from "@tiptap/core";
import { Transform } from "@tiptap/pm/transform";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EditorProvider, useEditorContext } from "../../contexts/EditorContext";
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useCommentStore } from "../../stores/commentStore";
import { useProofreadStore } from "../../stores/proofreadStore";
import { Editor } from "./Editor";
import { addCommentOnSelection } from "./SelectionToolbar";
import { flushPendingContent, flushPendingCursor } from "./editorBuffers";

// The editor's paint-late tasks, held back while a test asks and then run one by one: a test of
// what happens between two of them does not depend on how fast the machine runs them.
const paint = vi.hoisted(() => ({ hold: false, queue: [] as (() => void)[] }));
vi.mock("../../utils/nextTask", async (importOriginal) => {
  const m = await importOriginal<typeof import("../../utils/nextTask")>();
  return {
    ...m,
    afterPaintTask: (callback: () => void, fallbackMs?: number) => {
      if (!paint.hold) return m.afterPaintTask(callback, fallbackMs);
      let live = true;
      paint.queue.push(() => live && callback());
      return () => {
        live = false;
      };
    },
  };
});
const runHeldPaint = () => act(() => void paint.queue.shift()?.());

// jsdom has no CSS.escape; the comment popover uses it.
(globalThis as { CSS?: { escape(s: string): string } }).CSS ??= { escape: (s: string) => s.replace(/["\\\]\[]/g, "\\$&") };

const noop = () => {};
let live: ReturnType<typeof useEditorContext> | null = null;
function Probe() {
  live = useEditorContext();
  return null;
}

const chapter = createChapterRecord({ id: "ch1", title: "One" });
function load(scenes: Partial<ReturnType<typeof createSceneRecord>>[]) {
  useEditorStore.getState().loadProject({
    chapters: [chapter],
    scenes: scenes.map((s, i) => createSceneRecord({ chapterId: "ch1", order: i, ...s })),
    savedActiveChapterId: "ch1",
    savedActiveSceneId: scenes[0]!.id ?? null,
  });
}

const frame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));

async function mount(): Promise<TiptapEditor> {
  render(
    <EditorProvider>
      <Probe />
      <Editor onNewProject={noop} onImport={noop} onLoadSample={async () => false} />
    </EditorProvider>,
  );
  // The instance reaches the page once its first document is in and placed.
  for (let turns = 0; turns < 200 && !live?.editor; turns++) await frame();
  expect(live?.editor).toBeTruthy();
  await frame();
  return live!.editor!;
}

const scene = (id: string) => useEditorStore.getState().scenes.find((s) => s.id === id)!;

beforeEach(() => {
  live = null;
});
afterEach(() => {
  paint.hold = false;
  paint.queue.length = 0;
  cleanup();
  flushPendingContent();
  flushPendingCursor();
  vi.useRealTimers();
});

describe("the manuscript editor", () => {
  it("shows the open scene with the placeholder for an empty one", async () => {
    load([{ id: "s1", content: "" }]);
    const editor = await mount();
    expect(editor.view.dom.getAttribute("spellcheck")).toBe("false");
    expect(editor.view.dom.querySelector("[data-placeholder]")?.getAttribute("data-placeholder")).toBe("Begin writing...");
  });

  it("mounts in turns: the scene is shown before the page and the toolbars get the editor", async () => {
    load([{ id: "s1", content: "<p>first words</p>" }]);
    render(
      <EditorProvider>
        <Probe />
        <Editor onNewProject={noop} onImport={noop} onLoadSample={async () => false} />
      </EditorProvider>,
    );
    // When the scene's text appears, the page has no editor yet (nothing reaches it half made).
    let pageHadEditor: boolean | null = null;
    const watch = new MutationObserver(() => {
      if (pageHadEditor === null && document.querySelector(".ProseMirror")?.textContent === "first words") pageHadEditor = !!live?.editor;
    });
    watch.observe(document.body, { subtree: true, childList: true, characterData: true });
    for (let turns = 0; turns < 200 && !live?.editor; turns++) await frame();
    watch.disconnect();
    expect(pageHadEditor).toBe(false);
    expect(live!.editor!.getText()).toBe("first words");
  });

  it("applies a key's step to a document once: the edit", async () => {
    // Each application copies the list of the scene's top-level blocks; nothing on the page listens
    // for deleted content, whose watcher would apply every step once more, and the autolink takes
    // the steps as they are.
    load([{ id: "s1", content: Array.from({ length: 50 }, (_, i) => `<p>paragraph ${i}</p>`).join("") }]);
    const editor = await mount();
    const step = vi.spyOn(Transform.prototype, "step");
    act(() => {
      editor.commands.setTextSelection(5);
      step.mockClear();
      editor.view.dispatch(editor.state.tr.insertText("q").scrollIntoView());
    });
    // The turn after the key, where the editor's own listeners run.
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(step.mock.calls.length).toBe(1);
    act(() => {
      step.mockClear();
      editor.view.dispatch(editor.state.tr.delete(3, 6).scrollIntoView());
    });
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(step.mock.calls.length).toBe(1);
    step.mockRestore();
    expect(editor.state.doc.firstChild!.textContent).toBe("pagraph 0");
  });

  it("keeps text typed just before a scene switch in the outgoing scene", async () => {
    load([
      { id: "s1", content: "<p>first</p>" },
      { id: "s2", content: "<p>second</p>" },
    ]);
    const editor = await mount();
    act(() => {
      editor.commands.insertContentAt(editor.state.doc.content.size - 1, " more words");
    });
    // Well inside the 200 ms buffer.
    act(() => useEditorStore.setState({ activeSceneId: "s2" }));
    await frame();
    expect(scene("s1").content).toBe('<p style="text-align: left;">first more words</p>');
    expect(scene("s1").wordCount).toBe(3);
    expect(scene("s2").content).toBe("<p>second</p>");
    expect(editor.getText()).toBe("second");
    // Undo does not bring the other scene's text back.
    act(() => void editor.commands.undo());
    expect(editor.getText()).toBe("second");
  });

  it("keeps what is typed into a new scene before its document came", async () => {
    load([{ id: "s1", content: "" }]);
    paint.hold = true;
    render(
      <EditorProvider>
        <Probe />
        <Editor onNewProject={noop} onImport={noop} onLoadSample={async () => false} />
      </EditorProvider>,
    );
    // The instance is on the page (its placeholder showing) before its first document is in:
    // the body takes the instance, and the task that opens its document waits.
    let early: TiptapEditor | undefined;
    for (let turns = 0; turns < 400 && !early; turns++) {
      early = (document.querySelector(".ProseMirror") as (HTMLElement & { editor?: TiptapEditor }) | null)?.editor;
      if (early) break;
      if (paint.queue.length > 0) runHeldPaint();
      else await frame();
    }
    // Its document is still to come: the task that opens it is held.
    expect(paint.queue.length).toBeGreaterThan(0);
    expect(live?.editor).toBeFalsy();
    act(() => void early!.view.dispatch(early!.state.tr.insertText("Snow ", 1).scrollIntoView()));
    paint.hold = false;
    while (paint.queue.length > 0) runHeldPaint();
    for (let turns = 0; turns < 200 && !live?.editor; turns++) await frame();
    await frame();
    // The caret is after the kept text: typing goes on there.
    act(() => void live!.editor!.view.dispatch(live!.editor!.state.tr.insertText("fell", live!.editor!.state.selection.from)));
    flushPendingContent();
    expect(live!.editor!.getText()).toBe("Snow fell");
    expect(scene("s1").content).toContain("Snow fell");
  });

  it("keeps what is typed before the first frame after opening a scene", async () => {
    load([
      { id: "s1", content: "<p>first</p>" },
      { id: "s2", content: "<p>second</p>", lastCursorPos: 2 },
    ]);
    const editor = await mount();
    act(() => useEditorStore.setState({ activeSceneId: "s2" }));
    // As typed text arrives from the view.
    act(() => void editor.view.dispatch(editor.state.tr.insertText("!", 7).scrollIntoView()));
    await frame();
    flushPendingContent();
    expect(scene("s2").content).toContain("second!");
    // The caret stays where it was when the author typed; the saved one (2) is not forced on it.
    expect(editor.state.selection.from).toBe(1);
  });

  it("leaves the focus in a field the author went to before the opened scene's first frame", async () => {
    load([
      { id: "s1", content: "<p>first</p>" },
      { id: "s2", content: "<p>second</p>", lastCursorPos: 2 },
    ]);
    const editor = await mount();
    editor.view.focus();
    const field = document.body.appendChild(document.createElement("input"));
    act(() => useEditorStore.setState({ activeSceneId: "s2" }));
    // The go-to box, say, takes the focus before the scene's caret is placed.
    field.focus();
    await frame();
    await frame();
    expect(document.activeElement).toBe(field);
    // The caret is placed all the same.
    expect(editor.state.selection.from).toBe(2);
    field.remove();
  });

  it("does not write back steps the framework adds to a freshly opened scene", async () => {
    load([
      { id: "s1", content: "<p>first</p>" },
      { id: "s2", content: '<p>end</p><div class="ornament-block" data-ornament-id="x" data-ornament-size="1"></div>' },
    ]);
    const editor = await mount();
    act(() => useEditorStore.setState({ activeSceneId: "s2", isDirty: false, dirtySceneIds: new Set() }));
    await frame();
    await frame();
    flushPendingContent();
    // The trailing paragraph after the ornament is the editor's, not an edit.
    expect(editor.state.doc.lastChild?.type.name).toBe("paragraph");
    expect(scene("s2").content).toBe('<p>end</p><div class="ornament-block" data-ornament-id="x" data-ornament-size="1"></div>');
    expect(useEditorStore.getState().dirtySceneIds.has("s2")).toBe(false);
  });

  it("writes content after 200 ms and the caret after 2 s of rest", async () => {
    load([{ id: "s1", content: "<p>abc</p>" }]);
    const editor = await mount();
    vi.useFakeTimers();
    act(() => void editor.commands.insertContentAt(2, "X"));
    expect(scene("s1").content).toBe("<p>abc</p>");
    act(() => void vi.advanceTimersByTime(200));
    expect(scene("s1").content).toContain("aXbc");
    act(() => void editor.commands.setTextSelection(3));
    act(() => void vi.advanceTimersByTime(1500));
    act(() => void editor.commands.setTextSelection(4));
    act(() => void vi.advanceTimersByTime(1500));
    expect(scene("s1").lastCursorPos).toBeNull();
    act(() => void vi.advanceTimersByTime(500));
    expect(scene("s1").lastCursorPos).toBe(4);
  });

  it.each([
    [999, 4],
    [2, 2],
    [0, 1],
  ])("opens with a saved caret of %i at %i", async (saved, expected) => {
    load([{ id: "s1", content: "<p>abc</p>", lastCursorPos: saved }]);
    const editor = await mount();
    expect(editor.state.selection.from).toBe(expected);
  });

  it("keeps the last selection when it collapses and drops it on ArrowLeft", async () => {
    load([{ id: "s1", content: "<p>one two three</p>" }]);
    const editor = await mount();
    act(() => void editor.commands.setTextSelection({ from: 1, to: 8 }));
    expect(live!.activeSelection.selectionText).toBe("one two");
    expect(live!.activeSelection.wordCount).toBe(2);
    act(() => void editor.commands.setTextSelection(3));
    expect(live!.activeSelection.selectionText).toBe("one two");
    act(() => void editor.view.dom.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true })));
    expect(live!.activeSelection.selectionText).toBeNull();
  });

  it("anchors a new comment on the selection and opens it by a click", async () => {
    load([{ id: "s1", content: "<p>one two three</p>" }]);
    const editor = await mount();
    act(() => void editor.commands.setTextSelection({ from: 5, to: 8 }));
    let id: string | null = null;
    act(() => void (id = addCommentOnSelection(editor, "s1")));
    expect(id).toBeTruthy();
    expect(useCommentStore.getState().getCommentsForScene("s1").map((c) => c.id)).toEqual([id]);
    expect(editor.getHTML()).toContain(`<span class="comment-highlight" data-comment-id="${id}">two</span>`);
    act(() => useCommentStore.getState().setActiveComment(null));
    act(() => void editor.view.dom.querySelector("[data-comment-id]")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(useCommentStore.getState().activeCommentId).toBe(id);
  });

  it("starts a new paragraph without the previous one's bold", async () => {
    load([{ id: "s1", content: "<p><strong>bold</strong></p>" }]);
    const editor = await mount();
    act(() => void editor.commands.setTextSelection(5));
    await act(async () => {
      editor.view.dom.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
      await Promise.resolve();
    });
    expect(editor.state.doc.childCount).toBe(2);
    act(() => void editor.commands.insertContent("plain"));
    expect(editor.getHTML()).toContain('<p style="text-align: left;">plain</p>');
  });

  it("shows scene markers except the start marker of a chapter's first scene", async () => {
    load([
      { id: "s1", content: "<p>a</p>" },
      { id: "s2", content: "<p>b</p>" },
    ]);
    await mount();
    expect(screen.queryByText("Start of scene")).toBeNull();
    expect(screen.getByText("End of scene")).toBeTruthy();
    act(() => useEditorStore.setState({ activeSceneId: "s2" }));
    await frame();
    expect(screen.getByText("Start of scene")).toBeTruthy();
  });

  it("moves on to the next chapter's first scene at the third wheel push past the end", async () => {
    const ch2 = createChapterRecord({ id: "ch2", title: "Two" });
    useEditorStore.getState().loadProject({
      chapters: [chapter, ch2],
      scenes: [
        createSceneRecord({ id: "s1", chapterId: "ch1", order: 0, content: "<p>end of one</p>" }),
        createSceneRecord({ id: "s2", chapterId: "ch2", order: 0, content: "<p>start of two</p>", lastCursorPos: 8 }),
      ],
      savedActiveChapterId: "ch1",
      savedActiveSceneId: "s1",
    });
    const editor = await mount();
    const area = document.querySelector<HTMLElement>("[data-editor-scroll]")!;
    const wheel = (deltaY: number) => act(() => void area.dispatchEvent(new WheelEvent("wheel", { deltaY, bubbles: true })));
    wheel(10);
    wheel(10);
    wheel(-10); // the other way restarts the count
    wheel(10);
    wheel(10);
    expect(useEditorStore.getState().activeSceneId).toBe("s1");
    wheel(10);
    expect(useEditorStore.getState()).toMatchObject({ activeSceneId: "s2", activeChapterId: "ch2", navDirty: true });
    await frame();
    await frame();
    expect(editor.getText()).toBe("start of two");
    // The caret goes to the start, not to the saved position.
    expect(editor.state.selection.from).toBe(1);
    // At the end of the book nothing happens.
    for (let i = 0; i < 3; i++) wheel(10);
    expect(useEditorStore.getState().activeSceneId).toBe("s2");
  });

  it("leaves no store listener behind once closed after a scene switch", async () => {
    load([
      { id: "s1", content: "<p>first</p>" },
      { id: "s2", content: "<p>second</p>" },
    ]);
    const editor = await mount();
    act(() => useEditorStore.setState({ activeSceneId: "s2" }));
    await frame();
    cleanup();
    await vi.waitFor(() => expect(editor.isDestroyed).toBe(true));
    // A plug-in view left on the closed editor throws on these.
    expect(() => useEditorStore.setState({ proofreadOpen: !useEditorStore.getState().proofreadOpen })).not.toThrow();
    expect(() => useProofreadStore.setState({ allIssues: [] })).not.toThrow();
  });

  it("shows the start screen when nothing is open", () => {
    useEditorStore.setState({ activeChapterId: null, activeSceneId: null, activeSectionId: null });
    render(
      <EditorProvider>
        <Editor onNewProject={noop} onImport={noop} onLoadSample={async () => false} />
      </EditorProvider>,
    );
    expect(screen.getByRole("heading", { name: "Welcome to Proselane" })).toBeTruthy();
    for (const label of ["Create Project", "Open Project", "Import Manuscript", "Restore from Archive"]) {
      expect(screen.getByRole("button", { name: new RegExp(label) })).toBeTruthy();
    }
  });
});
