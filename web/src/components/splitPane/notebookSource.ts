// The notebook items the reference pane can show. There is no notebook store yet, so this
// answers no items and stores nothing.
export interface NotebookItemView {
  id: string;
  title?: string;
  content?: string;
  tags?: string[];
}

const NO_ITEMS: readonly NotebookItemView[] = [];

export function useNotebookItems(): readonly NotebookItemView[] {
  return NO_ITEMS;
}

/** Stores an item's edited HTML (the notebook store's `updateItem` once it exists). */
export function storeNotebookContent(_id: string, _html: string): void {}
