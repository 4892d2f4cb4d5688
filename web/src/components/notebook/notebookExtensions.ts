// The extensions of the notebook's item editor: the reference pane's notebook set (font sizes
// included) with a placeholder.
import type { AnyExtension } from "@tiptap/core";
import { Placeholder } from "@tiptap/extensions";
import { createReferenceNotebookExtensions } from "../splitPane/referenceExtensions";

export function createNotebookExtensions(placeholder = "Start writing..."): AnyExtension[] {
  return [...createReferenceNotebookExtensions(), Placeholder.configure({ placeholder })];
}
