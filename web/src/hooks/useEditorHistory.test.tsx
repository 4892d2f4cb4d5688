import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { EditorProvider, useEditorContext } from "../contexts/EditorContext";
import { Header } from "../components/layout/Header";
import { useEditorStore } from "../stores/editorStore";
import { createChapterRecord } from "../services/project/manuscript";
import { useEditorHistory } from "./useEditorHistory";
import { useEffect } from "react";
import { bytesAllocated } from "../test/heapSampling";

afterEach(cleanup);
const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));
const makeEditor = () => {
  const editor = new Editor({ extensions: [StarterKit], content: "<p>Snow</p>" });
  editors.push(editor);
  return editor;
};

describe("the editor's history outside the editor", () => {
  it("follows every transaction, and undo and redo step through it", () => {
    const editor = makeEditor();
    const { result } = renderHook(() => useEditorHistory(editor));
    expect([result.current.canUndo, result.current.canRedo]).toEqual([false, false]);
    act(() => void editor.commands.insertContentAt(5, " fell"));
    expect([result.current.canUndo, result.current.canRedo]).toEqual([true, false]);
    act(() => result.current.undo());
    expect(editor.getText()).toBe("Snow");
    expect([result.current.canUndo, result.current.canRedo]).toEqual([false, true]);
    act(() => result.current.redo());
    expect(editor.getText()).toBe("Snow fell");
  });

  it("follows a transaction without making the editor's chain of commands", async () => {
    const editor = makeEditor();
    const { result } = renderHook(() => useEditorHistory(editor));
    act(() => void editor.commands.insertContentAt(5, " fell"));
    const bytes = await bytesAllocated(() => void editor.emit("transaction", { editor, transaction: editor.state.tr, appendedTransactions: [] }));
    expect(result.current.canUndo).toBe(true);
    // Asking `can()` built every command anew at each transaction, some 100 KB.
    expect(bytes).toBeLessThan(8_000);
  });

  it("without an editor there is nothing to do", () => {
    const { result } = renderHook(() => useEditorHistory(null));
    expect([result.current.canUndo, result.current.canRedo]).toEqual([false, false]);
    expect(() => result.current.undo()).not.toThrow();
  });

  it("the ribbon's Undo and Redo are live and act on the mounted editor", () => {
    useEditorStore.setState({ activeChapterId: "c", ribbonCollapsed: false, hiddenToolbarButtons: [], chapters: [createChapterRecord({ id: "c" })] });
    const editor = makeEditor();
    function Mount() {
      const { setEditor } = useEditorContext();
      useEffect(() => setEditor(editor), [setEditor]);
      return <Header focusMode={false} />;
    }
    render(<EditorProvider><Mount /></EditorProvider>);
    const button = (label: string) => screen.getByText(label).closest("button")!;
    expect([button("Undo").disabled, button("Redo").disabled]).toEqual([true, true]);
    act(() => void editor.commands.insertContentAt(5, "!"));
    expect(button("Undo").disabled).toBe(false);
    fireEvent.click(button("Undo"));
    expect(editor.getText()).toBe("Snow");
    expect([button("Undo").disabled, button("Redo").disabled]).toEqual([true, false]);
    fireEvent.click(button("Redo"));
    expect(editor.getText()).toBe("Snow!");
  });
});
