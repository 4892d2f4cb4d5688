// Opening a document in a manuscript editor.
import { type Editor, createDocument } from "@tiptap/core";
import { EditorState } from "@tiptap/pm/state";
import { installState } from "./windowedViews";

/**
 * Replaces the document with fresh editor state, so undo never reaches into another scene; a very
 * long document is shown windowed.
 */
export function replaceDocument(editor: Editor, html: string): void {
  const doc = createDocument(html, editor.schema, editor.options.parseOptions);
  installState(editor.view, EditorState.create({ doc, plugins: editor.state.plugins }));
}
