// Keys of the manuscript editor beyond the standard set: a new paragraph starts without the
// bold, italic, underline and strike of the previous one; strike-through is Mod+Shift+X
// (Mod+Shift+S opens the snapshot panel, Mod+Shift+I the import); Mod+Z with the scene's own
// history used up takes back the scene break that opened it.
import { Extension } from "@tiptap/core";
import type { EditorView } from "@tiptap/pm/view";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { canUndoSceneBreak, undoSceneBreak } from "../components/contextMenu/contextMenuModel";
import { prosemirrorKey } from "../utils/keymap";

const PLAIN_AFTER_ENTER = new Set(["bold", "italic", "underline", "strike"]);

/** Drops the stored bold, italic, underline and strike marks at the caret. */
export function clearStoredFormatting(view: EditorView): void {
  if (view.isDestroyed) return;
  const { state } = view;
  const marks = state.storedMarks ?? state.selection.$from.marks();
  const kept = marks.filter((mark) => !PLAIN_AFTER_ENTER.has(mark.type.name));
  if (kept.length === marks.length && state.storedMarks !== null) return;
  view.dispatch(state.tr.setStoredMarks(kept).setMeta("addToHistory", false));
}

export const EditorKeys = Extension.create({
  name: "editorKeys",
  priority: 1000,

  addKeyboardShortcuts() {
    return {
      // Handled here so the strike mark stays off; the window's own handler still sees the key.
      "Mod-Shift-s": () => true,
      // Mod+Shift+I imports a manuscript; without this the italic key would take it as Mod+I.
      "Mod-Shift-i": () => true,
      [prosemirrorKey("strike")]: () => this.editor.commands.toggleStrike(),
      "Mod-z": () => {
        if (!canUndoSceneBreak(this.editor)) return false;
        void undoSceneBreak(this.editor);
        return true;
      },
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("editorKeys"),
        props: {
          handleKeyDown(view, event) {
            // After the keymap has made the new paragraph.
            if (event.key === "Enter" && !event.shiftKey) queueMicrotask(() => clearStoredFormatting(view));
            return false;
          },
        },
      }),
    ];
  },
});
