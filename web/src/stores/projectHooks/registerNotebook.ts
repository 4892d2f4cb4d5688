// Hands the research notebook to the project store: items are read from the subfolders of
// "knowledge/" and written by its saves (recordFiles), the folders travel in project.json's
// `notebookFolders`, and everything is emptied when the project closes. Registered once at start-up.
import type { ProjectHooks } from "../../services/project/persistence";
import { type AnyRecord, type NotebookAdapter, registerRecordStores } from "../../services/project/recordFiles";
import { useNotebookStore } from "../notebookStore";
import { registerProjectHooks } from "../persistenceStore";

type Store = typeof useNotebookStore;

/** The record-file adapter; an item changed while its file was written stays dirty. */
export function notebookAdapter(store: Store = useNotebookStore): NotebookAdapter {
  const handedOut = new Map<string, string>();
  return {
    all() {
      const items = store.getState().items;
      for (const i of items) handedOut.set(i.id, i.modifiedAt);
      return items as unknown as AnyRecord[];
    },
    load: (records) => store.getState().loadItems(records, store.getState().folders),
    loadItems: (items, folders) => store.getState().loadItems(items, folders),
    dirtyIds: () => store.getState().dirtyItemIds,
    markClean(id) {
      const current = store.getState().items.find((i) => i.id === id);
      if (current && handedOut.has(id) && handedOut.get(id) !== current.modifiedAt) return;
      store.getState().markItemClean(id);
    },
    setFileInfo: (id, info) => store.getState().setItemFileInfo(id, info),
    deleted: () => store.getState().deletedItemFilenames,
    clearDeleted: () => store.getState().clearDeletedFilenames(),
    foldersDirty: () => store.getState().foldersDirty,
    markFoldersClean: () => store.getState().markFoldersClean(),
    clear: () => store.getState().clearNotebook(),
  };
}

/** The folders in project.json, left out when there are none. */
export function notebookProjectHooks(store: Store = useNotebookStore): ProjectHooks {
  let written: number | null = null;
  return {
    manifestExtras() {
      const s = store.getState();
      written = s.foldersRevision;
      return { notebookFolders: s.folders.length > 0 ? s.folders : null };
    },
    manifestWritten() {
      if (written !== null) store.getState().markFoldersClean(written);
      written = null;
    },
    projectSettingsDirty: () => store.getState().foldersDirty,
  };
}

let registered = false;
export function registerNotebook(): void {
  if (registered) return;
  registered = true;
  registerRecordStores({ notebook: notebookAdapter() });
  registerProjectHooks(notebookProjectHooks());
}
