// The notebook items the reference pane can show. The notebook store comes with its own
// subsystem; until then there are no items and nothing to store.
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
