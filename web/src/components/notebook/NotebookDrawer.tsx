// The notebook rail's drawer: its caption only; the notebook view holds the folders.
export function NotebookDrawer() {
  return <div className="drawer-caption">Notebook</div>;
}
