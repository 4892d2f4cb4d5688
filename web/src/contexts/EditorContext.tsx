import type { Editor } from "@tiptap/core";
import { createContext, type ReactNode, useCallback, useContext, useEffect, useMemo, useState } from "react";
import { useEditorStore } from "../stores/editorStore";
import { setLiveEditor } from "../stores/liveEditor";

export interface ActiveSelection {
  selectionText: string | null;
  selectionRange: { from: number; to: number } | null;
  wordCount: number;
  sceneId: string | null;
}

export interface EditorContextValue {
  editor: Editor | null;
  setEditor(editor: Editor | null): void;
  activeSelection: ActiveSelection;
  clearActiveSelection(): void;
}

const NO_SELECTION: ActiveSelection = { selectionText: null, selectionRange: null, wordCount: 0, sceneId: null };

const EditorContext = createContext<EditorContextValue | null>(null);

const CLEARING_KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown", "Escape"]);

/** The selection of the editor as the context keeps it; null when it is empty. */
export function selectionOf(editor: Editor, sceneId: string | null): ActiveSelection | null {
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  const text = editor.state.doc.textBetween(from, to, "\n\n").trim();
  if (text === "") return null;
  return { selectionText: text, selectionRange: { from, to }, wordCount: text.split(/\s+/).filter(Boolean).length, sceneId };
}

export function EditorProvider({ children }: { children: ReactNode }) {
  const [editor, setEditorState] = useState<Editor | null>(null);
  const [activeSelection, setActiveSelection] = useState<ActiveSelection>(NO_SELECTION);

  const setEditor = useCallback((next: Editor | null) => {
    setLiveEditor(next);
    setEditorState(next);
  }, []);
  const clearActiveSelection = useCallback(() => setActiveSelection(NO_SELECTION), []);

  useEffect(() => {
    if (!editor) return;
    // A collapsing selection keeps the last one: a click into a panel must not lose it.
    const onSelection = () => {
      const next = selectionOf(editor, useEditorStore.getState().activeSceneId);
      if (next) setActiveSelection(next);
    };
    const onMouseDown = () => setActiveSelection(NO_SELECTION);
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.shiftKey && CLEARING_KEYS.has(event.key)) setActiveSelection(NO_SELECTION);
    };
    editor.on("selectionUpdate", onSelection);
    const dom = editor.view.dom;
    dom.addEventListener("mousedown", onMouseDown);
    dom.addEventListener("keydown", onKeyDown);
    return () => {
      editor.off("selectionUpdate", onSelection);
      dom.removeEventListener("mousedown", onMouseDown);
      dom.removeEventListener("keydown", onKeyDown);
    };
  }, [editor]);

  const value = useMemo(
    () => ({ editor, setEditor, activeSelection, clearActiveSelection }),
    [editor, setEditor, activeSelection, clearActiveSelection],
  );
  return <EditorContext.Provider value={value}>{children}</EditorContext.Provider>;
}

/** The mounted editor, or null (also outside a provider). */
export function useMountedEditor(): Editor | null {
  return useContext(EditorContext)?.editor ?? null;
}

export function useEditorContext(): EditorContextValue {
  const value = useContext(EditorContext);
  if (!value) throw new Error("useEditorContext must be used within an EditorProvider");
  return value;
}
