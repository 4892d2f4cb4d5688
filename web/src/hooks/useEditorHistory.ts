// The mounted editor's undo history for buttons outside it: whether there is anything to undo or
// redo, kept current on every transaction, and the two steps themselves.
import type { Editor } from "@tiptap/core";
import { redoDepth, undoDepth } from "@tiptap/pm/history";
import { useEffect, useState } from "react";
import { canUndoSceneBreak, undoSceneBreak } from "../components/contextMenu/contextMenuModel";
import { useEditorStore } from "../stores/editorStore";
import { shouldUndoReplaceFromEditor, useFindReplaceStore } from "../stores/findReplaceStore";

export interface EditorHistory {
  canUndo: boolean;
  canRedo: boolean;
  undo(): void;
  redo(): void;
}

const NOTHING = { canUndo: false, canRedo: false };

/**
 * Read from the history's own depths, as its undo and redo commands decide: asking the editor's
 * `can()` builds a chain of every command at each transaction.
 */
function historyOf(editor: Editor | null): typeof NOTHING {
  if (!editor || editor.isDestroyed) return NOTHING;
  return { canUndo: undoDepth(editor.state) > 0 || canUndoSceneBreak(editor), canRedo: redoDepth(editor.state) > 0 };
}

export function useEditorHistory(editor: Editor | null): EditorHistory {
  const [state, setState] = useState(() => historyOf(editor));
  useEffect(() => {
    const update = () => {
      const next = historyOf(editor);
      setState((prev) => (prev.canUndo === next.canUndo && prev.canRedo === next.canRedo ? prev : next));
    };
    update();
    if (!editor) return;
    editor.on("transaction", update);
    // Opening another scene replaces the editor's state without a transaction.
    const unsubscribe = useEditorStore.subscribe((next, prev) => {
      if (next.activeSceneId !== prev.activeSceneId || next.scenes !== prev.scenes) update();
    });
    return () => {
      editor.off("transaction", update);
      unsubscribe();
    };
  }, [editor]);
  return {
    ...state,
    // As Mod+Z in the editor: right after a replace-all it takes the whole of it back.
    undo: () => {
      if (!editor || editor.isDestroyed) return;
      if (shouldUndoReplaceFromEditor(editor)) useFindReplaceStore.getState().undoLastReplace();
      else if (canUndoSceneBreak(editor)) void undoSceneBreak(editor);
      else editor.chain().focus().undo().run();
    },
    redo: () => {
      if (editor && !editor.isDestroyed) editor.chain().focus().redo().run();
    },
  };
}
