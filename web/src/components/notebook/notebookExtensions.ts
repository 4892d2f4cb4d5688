// The extensions of the notebook's item editor: the reference pane's notebook set with a
// placeholder and font sizes.
import type { AnyExtension } from "@tiptap/core";
import { Placeholder } from "@tiptap/extensions";
import { createReferenceNotebookExtensions } from "../splitPane/referenceExtensions";
import { FontSizeMark } from "./fontSizeMark";

export function createNotebookExtensions(placeholder = "Start writing..."): AnyExtension[] {
  return [...createReferenceNotebookExtensions(), Placeholder.configure({ placeholder }), FontSizeMark];
}
