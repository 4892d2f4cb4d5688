// The research notebook's records and the pure rules over them: items, folders, the filter of
// the item list, the folder order repaired at load, and the task HTML of "Add to Notebook".
import { htmlToPlainText } from "../project/htmlText";

export interface NotebookAttachment {
  filename: string;
  originalName: string;
  mimeType: string;
  size: number;
  addedAt: string;
}

export interface NotebookItem {
  id: string;
  title: string;
  content: string;
  tags: string[];
  linkedSceneIds: string[];
  folderId: string | null;
  order: number;
  createdAt: string;
  modifiedAt: string;
  itemType?: "attachment";
  attachment?: NotebookAttachment;
  _filename: string | null;
  _dir: string | null;
  [key: string]: unknown;
}

export interface NotebookFolder {
  id: string;
  name: string;
  parentId: string | null;
  order: number;
  createdAt: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

/** An item as read from its file; the attachment record is kept as it was (see `attachmentPath`). */
export function itemFromFile(raw: Record<string, unknown>): NotebookItem {
  const item: NotebookItem = {
    ...raw,
    id: str(raw.id),
    title: str(raw.title),
    content: str(raw.content),
    tags: strings(raw.tags),
    linkedSceneIds: strings(raw.linkedSceneIds),
    folderId: typeof raw.folderId === "string" ? raw.folderId : null,
    order: typeof raw.order === "number" && Number.isFinite(raw.order) ? raw.order : 0,
    createdAt: str(raw.createdAt),
    modifiedAt: str(raw.modifiedAt),
    _filename: typeof raw._filename === "string" ? raw._filename : null,
    _dir: typeof raw._dir === "string" ? raw._dir : null,
  };
  delete item.itemType;
  delete item.attachment;
  if (raw.itemType === "attachment") {
    item.itemType = "attachment";
    const a = isObject(raw.attachment) ? raw.attachment : null;
    if (a) {
      item.attachment = {
        ...a,
        filename: str(a.filename),
        originalName: str(a.originalName, str(a.filename)),
        mimeType: str(a.mimeType, "application/octet-stream"),
        size: typeof a.size === "number" ? a.size : 0,
        addedAt: str(a.addedAt),
      };
    }
  }
  return item;
}

export function folderFromSettings(raw: unknown): NotebookFolder | null {
  if (!isObject(raw) || typeof raw.id !== "string") return null;
  return {
    ...raw,
    id: raw.id,
    name: typeof raw.name === "string" ? raw.name : "New Folder",
    parentId: typeof raw.parentId === "string" ? raw.parentId : null,
    order: raw.order as number,
    createdAt: str(raw.createdAt),
  };
}

/**
 * Folders with a missing or shared `order` are sorted by name and numbered from 0; `changed`
 * tells whether that happened (the repaired order is then saved).
 */
export function normalizeFolders(folders: NotebookFolder[]): { folders: NotebookFolder[]; changed: boolean } {
  const seen = new Set<number>();
  let broken = false;
  for (const f of folders) {
    if (typeof f.order !== "number" || !Number.isFinite(f.order) || seen.has(f.order)) broken = true;
    else seen.add(f.order);
  }
  if (!broken) return { folders, changed: false };
  const sorted = [...folders].sort((a, b) => (a.name ?? "").localeCompare(b.name ?? ""));
  return { folders: sorted.map((f, i) => ({ ...f, order: i })), changed: true };
}

export const byOrder = <T extends { order?: number }>(a: T, b: T) => (a.order ?? 0) - (b.order ?? 0);

/** Top-level folders in ascending order. */
export const topLevelFolders = (folders: readonly NotebookFolder[]): NotebookFolder[] =>
  folders.filter((f) => !f.parentId).sort(byOrder);

/** The next `order` at the end of a folder's items. */
export function nextOrder(items: readonly NotebookItem[], folderId: string | null): number {
  let max = -1;
  for (const i of items) if (i.folderId === folderId && i.order > max) max = i.order;
  return max + 1;
}

/** An item's text for searching and previews: its HTML without markup. */
export const itemText = (item: Pick<NotebookItem, "content">): string => htmlToPlainText(item.content ?? "");

export interface NotebookFilter {
  activeFolderId: string | null;
  searchQuery: string;
  filterTags: readonly string[];
}

/** The items of the active folder (all for "All Notes") that match the search and every selected tag. */
export function filterItems(items: readonly NotebookItem[], f: NotebookFilter): NotebookItem[] {
  const query = f.searchQuery.trim().toLowerCase();
  return items
    .filter((i) => f.activeFolderId === null || i.folderId === f.activeFolderId)
    .filter((i) => !query || (i.title ?? "").toLowerCase().includes(query) || itemText(i).toLowerCase().includes(query))
    .filter((i) => f.filterTags.every((t) => i.tags.includes(t)))
    .sort(byOrder);
}

export const allTags = (items: readonly NotebookItem[]): string[] =>
  [...new Set(items.flatMap((i) => i.tags))].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

/** The list's preview of a note: its text, first 100 characters. */
export const itemPreview = (item: NotebookItem): string => item.content.replace(/<[^>]*>/g, "").trim().slice(0, 100);

// ---- tasks ----

export const escapeTaskText = (text: string): string =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/** One unchecked task; each line break of the text is a hard break in its paragraph. */
export const taskItemHtml = (text: string): string =>
  `<li data-type="taskItem" data-checked="false"><p>${escapeTaskText(text).split("\n").join("<br>")}</p></li>`;

export const taskListHtml = (items: string): string => `<ul data-type="taskList">${items}</ul>`;

/** A note's content with one unchecked task added: into the list that ends it, else as a new task list. */
export function appendTaskHtml(content: string, text: string): string {
  const item = taskItemHtml(text);
  if (content.trim() === "") return taskListHtml(item);
  if (content.trimEnd().endsWith("</ul>")) {
    const at = content.lastIndexOf("</ul>");
    return content.slice(0, at) + item + content.slice(at);
  }
  return content + taskListHtml(item);
}
