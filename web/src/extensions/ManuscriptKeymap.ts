// tiptap's own keys (Enter, Backspace, Delete, select all), in place of its core keymap, with its
// clearing of a document whose whole content was selected and deleted asked the other way round:
// its plug-in compared the old and the new document at every key (a walk of every block of a long
// scene) before it looked whether the whole document had been selected at all.
import { CommandManager, type Editor, createChainableState, extensions, isNodeEmpty } from "@tiptap/core";
import { type EditorState, Plugin, PluginKey, Selection, type Transaction } from "@tiptap/pm/state";

export const wholeDocumentClearKey = new PluginKey("wholeDocumentClear");

/** A selection, not empty, from the document's first place to its last. */
function wholeDocumentSelected(state: EditorState): boolean {
  const { empty, from, to } = state.selection;
  return !empty && from === Selection.atStart(state.doc).from && to === Selection.atEnd(state.doc).to;
}

/**
 * After the whole document was selected and its content deleted: the one block left made a plain
 * paragraph and the stored marks dropped, as tiptap's keymap does; the same tests, the cheap first.
 */
export function wholeDocumentClear(editor: Editor): Plugin {
  return new Plugin({
    key: wholeDocumentClearKey,
    appendTransaction: (transactions: readonly Transaction[], oldState, newState) => {
      if (!wholeDocumentSelected(oldState)) return;
      if (transactions.some((tr) => tr.getMeta("composition") || tr.getMeta("preventClearDocument"))) return;
      if (!transactions.some((tr) => tr.docChanged) || oldState.doc.eq(newState.doc)) return;
      if (!isNodeEmpty(newState.doc)) return;
      const tr = newState.tr;
      const { commands } = new CommandManager({ editor, state: createChainableState({ state: newState, transaction: tr }) });
      commands.clearNodes();
      if (!tr.steps.length && !newState.storedMarks) return;
      return tr.setStoredMarks(null);
    },
  });
}

/**
 * tiptap's keymap with `wholeDocumentClear` for its own clearing (the one of its plug-ins that
 * appends transactions). The editor that takes it turns the core keymap off (`EDITOR_CORE_EXTENSIONS`).
 */
export const ManuscriptKeymap = extensions.Keymap.extend({
  name: "manuscriptKeymap",
  addProseMirrorPlugins() {
    // The core keymap is typed loosely, its `parent` left out of the context's type.
    const theirs = (this as typeof this & { parent?: () => Plugin[] }).parent?.() ?? [];
    return [...theirs.filter((plugin) => !plugin.spec.appendTransaction), wholeDocumentClear(this.editor)];
  },
});
