// The notebook rail's drawer: "All Notes" and the folders, each opening the notebook on it.
import { Folder, NotebookText } from "lucide-react";
import { topLevelFolders } from "../../services/notebook/records";
import { useEditorStore } from "../../stores/editorStore";
import { useNotebookStore } from "../../stores/notebookStore";
import { DrawerList } from "../organize/DrawerList";

export function NotebookDrawer() {
  const items = useNotebookStore((s) => s.items);
  const folders = useNotebookStore((s) => s.folders);
  const activeFolderId = useNotebookStore((s) => s.activeFolderId);
  const open = (folderId: string | null) => {
    useNotebookStore.getState().setActiveFolder(folderId);
    useEditorStore.getState().navigateToView("notebook");
  };
  return (
    <DrawerList
      caption="Notebook"
      entries={[
        { key: "all", label: "All Notes", icon: <NotebookText size={14} />, count: items.length, active: activeFolderId === null, onClick: () => open(null) },
        ...topLevelFolders(folders).map((f) => ({
          key: f.id,
          label: f.name,
          icon: <Folder size={14} />,
          count: items.filter((i) => i.folderId === f.id).length,
          active: activeFolderId === f.id,
          onClick: () => open(f.id),
        })),
      ]}
    />
  );
}
