import { useNotebookStore } from "../../stores/notebookStore";
import { ConfirmDialog } from "../ui/Modal";

/** Asks before a notebook item is deleted; open while `id` is set. */
export function ConfirmDeleteItem({ id, onDone }: { id: string | null; onDone(): void }) {
  const item = useNotebookStore((s) => (id ? s.items.find((i) => i.id === id) : undefined));
  return (
    <ConfirmDialog
      isOpen={!!item}
      title="Delete Item"
      message={`Are you sure you want to delete "${item?.title || "Untitled"}"? This action cannot be undone.`}
      confirmLabel="Delete"
      cancelLabel="Cancel"
      onConfirm={() => {
        if (id) useNotebookStore.getState().deleteItem(id);
        onDone();
      }}
      onCancel={onDone}
    />
  );
}
