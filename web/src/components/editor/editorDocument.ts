// Opening a document in a manuscript editor.
import { type Editor, createDocument } from "@tiptap/core";
import { EditorState } from "@tiptap/pm/state";

/** Replaces the document with fresh editor state, so undo never reaches into another scene. */
export function replaceDocument(editor: Editor, html: string): void {
  const doc = createDocument(html, editor.schema, editor.options.parseOptions);
  editor.view.updateState(EditorState.create({ doc, plugins: editor.state.plugins }));
}
