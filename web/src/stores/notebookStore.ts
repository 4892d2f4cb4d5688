// The research notebook in memory: items and folders with per-item dirty marks, the files still
// to delete, the notebook view's selection, search and tag filter, and the task text of the
// "Add to Notebook" dialog while it is open.
import { create } from "zustand";
import { createId, isoNow } from "../services/project/format";
import {
  type NotebookAttachment,
  type NotebookFolder,
  type NotebookItem,
  allTags,
  appendTaskHtml,
  byOrder,
  filterItems,
  folderFromSettings,
  itemFromFile,
  nextOrder,
  normalizeFolders,
  taskItemHtml,
  taskListHtml,
} from "../services/notebook/records";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export type { NotebookAttachment, NotebookFolder, NotebookItem };

export interface NotebookState {
  items: NotebookItem[];
  folders: NotebookFolder[];
  dirtyItemIds: Set<string>;
  deletedItemFilenames: { dir: string; filename: string }[];
  foldersDirty: boolean;
  /** Bumped by every change of the folders, so a save marks clean only what it wrote. */
  foldersRevision: number;
  activeItemId: string | null;
  activeFolderId: string | null;
  searchQuery: string;
  filterTags: string[];
  addToNotebookText: string | null;

  loadItems(items: Record<string, unknown>[], folders: unknown[]): void;
  clearNotebook(): void;
  addItem(folderId?: string | null): string;
  updateItem(id: string, fields: Partial<NotebookItem>): void;
  deleteItem(id: string): void;
  moveItem(itemId: string, folderId: string | null): void;
  reorderItems(movedId: string, targetId: string): void;
  addFolder(parentId?: string | null, name?: string): string;
  updateFolder(id: string, fields: Partial<NotebookFolder>): void;
  deleteFolder(id: string): void;
  reorderFolders(movedId: string, targetId: string): void;
  setActiveItem(id: string | null): void;
  setActiveFolder(id: string | null): void;
  setSearchQuery(query: string): void;
  setFilterTags(tags: string[]): void;
  toggleFilterTag(tag: string): void;
  getFilteredItems(): NotebookItem[];
  getAllTags(): string[];
  addAttachmentItem(folderId: string | null, attachment: Omit<NotebookAttachment, "addedAt">): string;
  updateAttachmentNotes(id: string, content: string): void;
  openAddToNotebook(text: string): void;
  clearAddToNotebook(): void;
  appendTaskToItem(itemId: string, text: string): void;
  addItemWithTask(folderId: string | null, title: string, text: string): string;
  markItemClean(id: string): void;
  setItemFileInfo(id: string, info: { _filename: string; _dir?: string }): void;
  clearDeletedFilenames(): void;
  markFoldersClean(revision?: number): void;
  getDirtyCount(): number;
  getDeletedCount(): number;
}

const EMPTY = {
  items: [] as NotebookItem[],
  folders: [] as NotebookFolder[],
  dirtyItemIds: new Set<string>(),
  deletedItemFilenames: [] as { dir: string; filename: string }[],
  foldersDirty: false,
  activeItemId: null as string | null,
  activeFolderId: null as string | null,
  searchQuery: "",
  filterTags: [] as string[],
  addToNotebookText: null as string | null,
};

function newItem(items: readonly NotebookItem[], folderId: string | null, fields: Partial<NotebookItem> = {}): NotebookItem {
  const now = isoNow();
  return {
    id: createId(),
    title: "",
    content: "",
    tags: [],
    linkedSceneIds: [],
    folderId,
    order: nextOrder(items, folderId),
    createdAt: now,
    modifiedAt: now,
    _filename: null,
    _dir: null,
    ...fields,
  };
}

const withId = (set: ReadonlySet<string>, ...ids: string[]) => new Set([...set, ...ids]);

export const useNotebookStore = create<NotebookState>()((set, get) => {
  const folderChange = (folders: NotebookFolder[], extra: Partial<NotebookState> = {}) =>
    set((s) => ({ folders, foldersDirty: true, foldersRevision: s.foldersRevision + 1, ...extra }));

  return {
    ...EMPTY,
    foldersRevision: 0,

    loadItems(items, folders) {
      const parsed = folders.map(folderFromSettings).filter((f): f is NotebookFolder => f !== null);
      const normal = normalizeFolders(parsed);
      set((s) => ({
        ...EMPTY,
        activeItemId: s.activeItemId,
        activeFolderId: s.activeFolderId,
        searchQuery: s.searchQuery,
        filterTags: s.filterTags,
        items: items.filter((r) => typeof r.id === "string").map(itemFromFile),
        folders: normal.folders,
        dirtyItemIds: new Set(),
        deletedItemFilenames: [],
        foldersDirty: normal.changed,
        foldersRevision: s.foldersRevision + 1,
      }));
    },
    clearNotebook: () => set((s) => ({ ...EMPTY, dirtyItemIds: new Set(), foldersRevision: s.foldersRevision + 1 })),

    addItem(folderId = null) {
      const item = newItem(get().items, folderId);
      set((s) => ({ items: [...s.items, item], activeItemId: item.id, dirtyItemIds: withId(s.dirtyItemIds, item.id) }));
      return item.id;
    },
    updateItem(id, fields) {
      if (!get().items.some((i) => i.id === id)) return;
      const now = isoNow();
      set((s) => ({
        items: s.items.map((i) => (i.id === id ? { ...i, ...fields, modifiedAt: now } : i)),
        dirtyItemIds: withId(s.dirtyItemIds, id),
      }));
    },
    deleteItem(id) {
      const item = get().items.find((i) => i.id === id);
      if (!item) return;
      set((s) => {
        const dirty = new Set(s.dirtyItemIds);
        dirty.delete(id);
        return {
          items: s.items.filter((i) => i.id !== id),
          activeItemId: s.activeItemId === id ? null : s.activeItemId,
          dirtyItemIds: dirty,
          deletedItemFilenames: item._filename
            ? [...s.deletedItemFilenames, { dir: item._dir ?? "knowledge", filename: item._filename }]
            : s.deletedItemFilenames,
        };
      });
    },
    moveItem(itemId, folderId) {
      const s = get();
      if (!s.items.some((i) => i.id === itemId)) return;
      const order = nextOrder(s.items.filter((i) => i.id !== itemId), folderId);
      const now = isoNow();
      set({
        items: s.items.map((i) => (i.id === itemId ? { ...i, folderId, order, modifiedAt: now } : i)),
        dirtyItemIds: withId(s.dirtyItemIds, itemId),
      });
    },
    reorderItems(movedId, targetId) {
      const s = get();
      const moved = s.items.find((i) => i.id === movedId);
      const target = s.items.find((i) => i.id === targetId);
      if (!moved || !target || moved === target || moved.folderId !== target.folderId) return;
      const list = s.items.filter((i) => i.folderId === moved.folderId).sort(byOrder);
      const to = list.findIndex((i) => i.id === targetId);
      const rest = list.filter((i) => i.id !== movedId);
      rest.splice(to, 0, moved);
      const order = new Map(rest.map((i, n) => [i.id, n]));
      const now = isoNow();
      set({
        items: s.items.map((i) => (order.has(i.id) ? { ...i, order: order.get(i.id)!, modifiedAt: now } : i)),
        dirtyItemIds: withId(s.dirtyItemIds, ...order.keys()),
      });
    },

    addFolder(parentId = null, name = "New Folder") {
      const siblings = get().folders.filter((f) => f.parentId === parentId);
      const folder: NotebookFolder = {
        id: createId(),
        name,
        parentId,
        order: siblings.reduce((m, f) => Math.max(m, f.order), -1) + 1,
        createdAt: isoNow(),
      };
      folderChange([...get().folders, folder], { activeFolderId: folder.id });
      return folder.id;
    },
    updateFolder(id, fields) {
      folderChange(get().folders.map((f) => (f.id === id ? { ...f, ...fields } : f)));
    },
    deleteFolder(id) {
      const s = get();
      if (!s.folders.some((f) => f.id === id)) return;
      const now = isoNow();
      const moved = s.items.filter((i) => i.folderId === id).map((i) => i.id);
      folderChange(
        s.folders.filter((f) => f.id !== id),
        {
          items: s.items.map((i) => (i.folderId === id ? { ...i, folderId: null, modifiedAt: now } : i)),
          dirtyItemIds: withId(s.dirtyItemIds, ...moved),
          activeFolderId: s.activeFolderId === id ? null : s.activeFolderId,
        },
      );
    },
    reorderFolders(movedId, targetId) {
      const list = [...get().folders];
      const from = list.findIndex((f) => f.id === movedId);
      const to = list.findIndex((f) => f.id === targetId);
      if (from < 0 || to < 0 || from === to) return;
      const [moved] = list.splice(from, 1);
      list.splice(to, 0, moved!);
      folderChange(list.map((f, i) => ({ ...f, order: i })));
    },

    setActiveItem: (id) => set({ activeItemId: id }),
    setActiveFolder: (id) => set({ activeFolderId: id }),
    setSearchQuery: (query) => set({ searchQuery: query }),
    setFilterTags: (tags) => set({ filterTags: [...tags] }),
    toggleFilterTag: (tag) =>
      set((s) => ({ filterTags: s.filterTags.includes(tag) ? s.filterTags.filter((t) => t !== tag) : [...s.filterTags, tag] })),
    getFilteredItems: () => filterItems(get().items, get()),
    getAllTags: () => allTags(get().items),

    addAttachmentItem(folderId = null, attachment) {
      const item = newItem(get().items, folderId, {
        title: attachment.originalName || "Untitled Attachment",
        itemType: "attachment",
        attachment: { ...attachment, addedAt: isoNow() },
      });
      set((s) => ({ items: [...s.items, item], activeItemId: item.id, dirtyItemIds: withId(s.dirtyItemIds, item.id) }));
      return item.id;
    },
    updateAttachmentNotes: (id, content) => get().updateItem(id, { content }),

    openAddToNotebook: (text) => set({ addToNotebookText: text }),
    clearAddToNotebook: () => set({ addToNotebookText: null }),
    appendTaskToItem(itemId, text) {
      const item = get().items.find((i) => i.id === itemId);
      if (!item) return;
      get().updateItem(itemId, { content: appendTaskHtml(item.content, text) });
    },
    addItemWithTask(folderId, title, text) {
      const item = newItem(get().items, folderId, { title, content: taskListHtml(taskItemHtml(text)) });
      set((s) => ({ items: [...s.items, item], dirtyItemIds: withId(s.dirtyItemIds, item.id) }));
      return item.id;
    },

    markItemClean(id) {
      if (!get().dirtyItemIds.has(id)) return;
      set((s) => {
        const dirty = new Set(s.dirtyItemIds);
        dirty.delete(id);
        return { dirtyItemIds: dirty };
      });
    },
    setItemFileInfo: (id, info) =>
      set((s) => ({ items: s.items.map((i) => (i.id === id ? { ...i, _filename: info._filename, _dir: info._dir ?? i._dir } : i)) })),
    clearDeletedFilenames: () => set({ deletedItemFilenames: [] }),
    markFoldersClean(revision) {
      if (revision === undefined || revision === get().foldersRevision) set({ foldersDirty: false });
    },
    getDirtyCount: () => get().dirtyItemIds.size,
    getDeletedCount: () => get().deletedItemFilenames.length,
  };
});

const notebookUnsaved = (s: NotebookState) => s.dirtyItemIds.size + s.deletedItemFilenames.length > 0 || s.foldersDirty;
registerUnsavedSource(
  "notebook",
  storeSource(
    useNotebookStore,
    (s) => (notebookUnsaved(s) ? "edits" : null),
    (s) => `${s.dirtyItemIds.size}|${s.deletedItemFilenames.length}|${s.foldersDirty}`,
  ),
);
