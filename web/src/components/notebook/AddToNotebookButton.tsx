import { NotebookPen } from "lucide-react";
import { useNotebookStore } from "../../stores/notebookStore";
import { Button } from "../ui/Button";

/** Opens the "Add to Notebook" dialog with a ready-made task text. */
export function AddToNotebookButton({ text, size = 14 }: { text: string; size?: number }) {
  return (
    <Button
      variant="icon"
      size="xs"
      className="add-to-notebook-button"
      title="Add to Notebook"
      aria-label="Add to Notebook"
      onClick={(event) => {
        event.stopPropagation();
        useNotebookStore.getState().openAddToNotebook(text);
      }}
    >
      <NotebookPen size={size} />
    </Button>
  );
}
