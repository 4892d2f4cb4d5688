// The notebook items the reference pane can show, from the notebook store.
import { useNotebookStore } from "../../stores/notebookStore";

export interface NotebookItemView {
  id: string;
  title?: string;
  content?: string;
  tags?: string[];
}

export function useNotebookItems(): readonly NotebookItemView[] {
  return useNotebookStore((s) => s.items);
}

/** Stores an item's edited HTML. */
export function storeNotebookContent(id: string, html: string): void {
  const item = useNotebookStore.getState().items.find((i) => i.id === id);
  if (item && item.content !== html) useNotebookStore.getState().updateItem(id, { content: html });
}
