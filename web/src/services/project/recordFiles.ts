// The record files of the other features in a project folder: characters, locations,
// relationships, comments, story-bible results, the personal dictionary, the AI and
// proofreading caches, notebook items, chat conversations and style templates.
//
// The stores that own these records register an adapter (`registerRecordStores`); a kind
// without an adapter is neither read nor written. A file that exists but cannot be read
// keeps its place: the others of its folder still load, the bad one is reported, and no
// save writes an empty collection over it or deletes it.
import { errorMessage } from "../../platform/errors";

import { type FileSystem, isMissingError, isSafeName, isSafeRelativePath } from "./fileSystem";
import { notebookItemFileName, chatFileName, slugify, uniqueName } from "./format";

export type AnyRecord = Record<string, unknown> & { id: string };

/** A store of one-record-per-file records (characters, locations, chats, templates). */
export interface FolderRecordAdapter<R extends AnyRecord = AnyRecord> {
  all(): R[];
  load(records: R[]): void;
  dirtyIds(): ReadonlySet<string>;
  markClean(id: string): void;
  /** Sets `_filename` (and for notebook items `_dir`) without marking anything dirty. */
  setFileInfo(id: string, info: { _filename: string; _dir?: string }): void;
  clear(): void;
}

export interface ListWithDeletions<R extends AnyRecord> extends FolderRecordAdapter<R> {
  deleted(): { dir?: string; filename: string }[];
  clearDeleted(): void;
}

export interface EnvelopeAdapter {
  /** The value to write, or null when there is nothing to write. */
  toFile(): unknown | null;
  fromFile(value: unknown): void;
  dirty(): boolean;
  markClean(): void;
  clear(): void;
}

export interface StyleAdapter extends FolderRecordAdapter {
  loadTemplates(templates: AnyRecord[], activeTemplateId: string | null, overrides: Record<string, unknown> | null): void;
  isBuiltIn(id: string): boolean;
}

export interface NotebookAdapter extends ListWithDeletions<AnyRecord> {
  loadItems(items: AnyRecord[], folders: unknown[]): void;
  foldersDirty(): boolean;
  markFoldersClean(): void;
}

export interface DictionaryAdapter {
  words(): string[];
  load(words: string[]): void;
}

export interface RecordStores {
  characters?: FolderRecordAdapter;
  locations?: FolderRecordAdapter;
  relationships?: EnvelopeAdapter;
  comments?: EnvelopeAdapter;
  storyBible?: EnvelopeAdapter;
  dictionary?: DictionaryAdapter;
  aiSuggestions?: EnvelopeAdapter;
  proofreadCache?: EnvelopeAdapter;
  notebook?: NotebookAdapter;
  chat?: ListWithDeletions<AnyRecord>;
  styles?: StyleAdapter;
}

const registered: RecordStores = {};

/** Called by the owning stores once, when their module loads. */
export function registerRecordStores(stores: Partial<RecordStores>): void {
  Object.assign(registered, stores);
}

export const recordStores = (): RecordStores => registered;

export const CHARACTERS_DIR = "reference/characters";
export const LOCATIONS_DIR = "reference/locations";
export const CHAT_DIR = "knowledge/chat";
export const NOTEBOOK_DIR = "knowledge/notebook";
export const STYLES_DIR = "styles";

export const ENVELOPE_FILES = {
  relationships: "reference/relationships.json",
  comments: "reference/comments.json",
  storyBible: "reference/story-bible.json",
  dictionary: "reference/dictionary.json",
  aiSuggestions: "reference/ai-suggestions.json",
  proofreadCache: "reference/proofread-cache.json",
} as const;

const pretty = (value: unknown) => JSON.stringify(value, null, 2);
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export interface FolderLoad {
  records: AnyRecord[];
  /** Files that exist but could not be read or parsed. */
  failed: { file: string; error: string }[];
}

/**
 * Reads every ".json" file of a folder. One bad file does not cost the others: it is
 * listed in `failed`. A missing folder reads as empty.
 */
export async function loadRecordFolder(fs: FileSystem, handle: string, dir: string, extra: (r: AnyRecord) => AnyRecord = (r) => r): Promise<FolderLoad> {
  let names: string[];
  try {
    names = (await fs.listDirectory(handle, dir)).filter((n) => n.endsWith(".json") && isSafeName(n));
  } catch (error) {
    if (isMissingError(error)) return { records: [], failed: [] };
    throw error;
  }
  const results = await Promise.all(
    names.map(async (name) => {
      try {
        const parsed: unknown = JSON.parse(await fs.readFile(handle, `${dir}/${name}`));
        if (!isObject(parsed) || typeof parsed.id !== "string") throw new Error("not a record");
        return { ok: true as const, record: extra({ ...(parsed as AnyRecord), _filename: name }) };
      } catch (error) {
        return { ok: false as const, file: `${dir}/${name}`, error: errorMessage(error) };
      }
    }),
  );
  const out: FolderLoad = { records: [], failed: [] };
  for (const r of results) {
    if (r.ok) out.records.push(r.record);
    else out.failed.push({ file: r.file, error: r.error });
  }
  return out;
}

const withTimes = (r: AnyRecord): AnyRecord => ({
  ...r,
  createdAt: r.created ?? r.createdAt,
  modifiedAt: r.modified ?? r.modifiedAt,
});

export function characterFile(c: Record<string, unknown>, scope?: "series"): Record<string, unknown> {
  const profile = isObject(c.profile) ? c.profile : { description: "", notes: "" };
  return {
    id: c.id,
    type: "character",
    name: c.name ?? "",
    aliases: Array.isArray(c.aliases) ? c.aliases : [],
    created: c.createdAt,
    modified: c.modifiedAt,
    source: c.source ?? "user-created",
    confirmed: c.confirmed !== false,
    ...(scope ? { scope } : {}),
    profile,
    appearances: Array.isArray(c.appearances) ? c.appearances : [],
    lastAnalyzedAt: c.lastAnalyzedAt ?? null,
    aiSummary: c.aiSummary ?? null,
    aiObservations: c.aiObservations ?? null,
    aiAliases: Array.isArray(c.aiAliases) ? c.aiAliases : [],
  };
}

export function locationFile(l: Record<string, unknown>, scope?: "series"): Record<string, unknown> {
  return {
    id: l.id,
    type: "location",
    name: l.name ?? "",
    description: l.description ?? "",
    created: l.createdAt,
    modified: l.modifiedAt,
    ...(scope ? { scope } : {}),
  };
}

/** Name words of characters and locations, which the personal dictionary always accepts. */
export function nameWords(characters: AnyRecord[], locations: AnyRecord[]): string[] {
  const words: string[] = [];
  const add = (text: unknown) => {
    if (typeof text !== "string") return;
    for (const w of text.split(/\s+/)) if (w.length > 1) words.push(w.toLowerCase());
  };
  for (const c of characters) {
    add(c.name);
    for (const a of Array.isArray(c.aliases) ? c.aliases : []) add(a);
    for (const a of Array.isArray(c.aiAliases) ? c.aiAliases : []) add(a);
  }
  for (const l of locations) add(l.name);
  return words;
}

/** Loading and saving of every record file of one open project. */
export function createRecordFiles(fs: FileSystem, stores: () => RecordStores = recordStores) {
  // Files that exist but could not be read at the last load: never written over or deleted.
  const unreadable = new Set<string>();

  async function loadFolder(handle: string, dir: string, label: string, extra?: (r: AnyRecord) => AnyRecord): Promise<AnyRecord[]> {
    try {
      const { records, failed } = await loadRecordFolder(fs, handle, dir, extra);
      for (const f of failed) {
        unreadable.add(f.file);
        console.error(`Failed to load ${label}: ${f.file}:`, f.error);
      }
      return records;
    } catch (error) {
      if (!isMissingError(error)) console.error(`Failed to load ${label}:`, error);
      return [];
    }
  }

  async function readEnvelope(handle: string, file: string): Promise<unknown | undefined> {
    try {
      return JSON.parse(await fs.readFile(handle, file)) as unknown;
    } catch (error) {
      if (!isMissingError(error)) {
        unreadable.add(file);
        console.error(`Failed to load ${file}:`, error);
      }
      return undefined;
    }
  }

  function canWrite(file: string): boolean {
    if (!unreadable.has(file)) return true;
    console.warn(`Not writing ${file}: it could not be read when the project was opened.`);
    return false;
  }

  /** Saves one record of a folder under a name unique among the records of its kind. */
  async function saveFolderRecord(
    handle: string,
    adapter: FolderRecordAdapter,
    dir: string,
    id: string,
    toFile: (r: AnyRecord) => unknown,
    baseName: (r: AnyRecord) => string,
  ): Promise<void> {
    const all = adapter.all();
    const record = all.find((r) => r.id === id);
    if (!record) return;
    const others = all.filter((r) => r.id !== id);
    const taken = new Set(others.map((r) => String(r._filename ?? "").replace(/\.json$/, "")).filter(Boolean));
    for (const f of unreadable) if (f.startsWith(`${dir}/`)) taken.add(f.slice(dir.length + 1).replace(/\.json$/, ""));
    const name = `${uniqueName(baseName(record), taken)}.json`;
    await fs.ensureDirectory(handle, dir);
    await fs.writeFile(handle, `${dir}/${name}`, pretty(toFile(record)));
    const previous = typeof record._filename === "string" ? record._filename : null;
    if (previous && previous !== name && isSafeName(previous) && !others.some((r) => r._filename === previous)) {
      await fs.deleteFile(handle, `${dir}/${previous}`).catch(() => {});
    }
    adapter.setFileInfo(id, { _filename: name });
  }

  const slugName = (r: AnyRecord) => slugify(String(r.name ?? "")) || String(r.type ?? "record");

  async function writeEnvelope(handle: string, adapter: EnvelopeAdapter | undefined, file: string, deleteWhenEmpty: boolean, label: string, everything = false) {
    if (!adapter || (!everything && !adapter.dirty()) || !canWrite(file)) return;
    const value = adapter.toFile();
    try {
      if (value === null) {
        if (deleteWhenEmpty) {
          await fs.deleteFile(handle, file).catch(() => {});
          adapter.markClean();
        }
        return;
      }
      await fs.writeFile(handle, file, pretty(value));
      adapter.markClean();
    } catch (error) {
      console.error(label, error);
    }
  }

  return {
    unreadable,
    async loadAll(handle: string, project: Record<string, unknown>, timed: <T>(phase: string, step: () => Promise<T>) => Promise<T>) {
      unreadable.clear();
      const s = stores();
      const settings = isObject(project.settings) ? project.settings : {};
      const characters = await timed("loadCharacters", async () => {
        const list = await loadFolder(handle, CHARACTERS_DIR, "characters", withTimes);
        s.characters?.load(list);
        return list;
      });
      const locations = await timed("loadLocations", async () => {
        const list = await loadFolder(handle, LOCATIONS_DIR, "locations", withTimes);
        s.locations?.load(list);
        return list;
      });
      await timed("loadRelationships", async () => {
        const value = await readEnvelope(handle, ENVELOPE_FILES.relationships);
        s.relationships?.fromFile(isObject(value) && Array.isArray(value.relationships) ? value.relationships : []);
      });
      await timed("loadComments", async () => {
        const value = await readEnvelope(handle, ENVELOPE_FILES.comments);
        s.comments?.fromFile(isObject(value) && isObject(value.scenes) ? value.scenes : {});
      });
      await timed("loadStoryBible", async () => {
        const value = await readEnvelope(handle, ENVELOPE_FILES.storyBible);
        s.storyBible?.fromFile(isObject(value) && value.type === "story-bible" ? value : null);
      });
      await timed("loadPersonalDictionary", async () => {
        const value = await readEnvelope(handle, ENVELOPE_FILES.dictionary);
        const words = (isObject(value) && Array.isArray(value.words) ? value.words : []).filter((w): w is string => typeof w === "string");
        s.dictionary?.load([...new Set([...words.map((w) => w.toLowerCase()), ...nameWords(characters, locations)])]);
      });
      await timed("loadNotebook", async () => {
        if (!s.notebook) return;
        const folders = Array.isArray(settings.notebookFolders) ? settings.notebookFolders : [];
        let subdirs: string[] = [];
        try {
          subdirs = (await fs.listSubdirectories(handle, "knowledge")).filter((d) => d !== "chat" && isSafeName(d));
        } catch (error) {
          if (!isMissingError(error)) console.error("Failed to list knowledge directory:", error);
        }
        const items: AnyRecord[] = [];
        for (const sub of subdirs) {
          const dir = `knowledge/${sub}`;
          items.push(...(await loadFolder(handle, dir, dir, (r) => ({ ...r, _dir: dir }))));
        }
        s.notebook.loadItems(items, folders);
      });
      await timed("loadChatConversations", async () => {
        s.chat?.load(await loadFolder(handle, CHAT_DIR, "chat conversations"));
      });
      await timed("loadStyles", async () => {
        const templates = s.styles ? await loadFolder(handle, STYLES_DIR, "styles") : [];
        s.styles?.loadTemplates(
          templates,
          typeof settings.activeTemplateId === "string" ? settings.activeTemplateId : null,
          isObject(settings.styleOverrides) ? settings.styleOverrides : null,
        );
      });
      await timed("loadAISuggestions", async () => {
        const value = await readEnvelope(handle, ENVELOPE_FILES.aiSuggestions);
        if (isObject(value)) s.aiSuggestions?.fromFile(value);
      });
      await timed("loadProofreadCache", async () => {
        const value = await readEnvelope(handle, ENVELOPE_FILES.proofreadCache);
        if (isObject(value) && value.version === 1 && "styleCache" in value) s.proofreadCache?.fromFile(value.styleCache);
      });
    },

    saveCharacter: (handle: string, id: string) =>
      stores().characters ? saveFolderRecord(handle, stores().characters!, CHARACTERS_DIR, id, (r) => characterFile(r), slugName) : Promise.resolve(),
    saveLocation: (handle: string, id: string) =>
      stores().locations ? saveFolderRecord(handle, stores().locations!, LOCATIONS_DIR, id, (r) => locationFile(r), slugName) : Promise.resolve(),

    /** Writes what changed; with `everything`, every record in memory (a project written into a new folder). */
    async saveDirtyRecords(handle: string, everything = false): Promise<void> {
      const s = stores();
      const ids = (adapter: FolderRecordAdapter) => (everything ? adapter.all().map((r) => r.id) : [...adapter.dirtyIds()]);
      for (const [adapter, save, label] of [
        [s.characters, this.saveCharacter, "Character autosave failed:"],
        [s.locations, this.saveLocation, "Location autosave failed:"],
      ] as const) {
        if (!adapter) continue;
        try {
          for (const id of ids(adapter)) {
            await save(handle, id);
            adapter.markClean(id);
          }
        } catch (error) {
          console.error(label, error);
        }
      }
      await writeEnvelope(handle, s.relationships, ENVELOPE_FILES.relationships, false, "Failed to save relationships:", everything);
      await writeEnvelope(handle, s.comments, ENVELOPE_FILES.comments, false, "Failed to save comments:", everything);
      await writeEnvelope(handle, s.storyBible, ENVELOPE_FILES.storyBible, false, "Failed to save story bible:", everything);
      if (s.styles) {
        try {
          for (const id of ids(s.styles)) {
            if (!s.styles.isBuiltIn(id)) {
              await saveFolderRecord(handle, s.styles, STYLES_DIR, id, ({ _filename, ...rest }) => rest, (r) => r.id);
            }
            s.styles.markClean(id);
          }
        } catch (error) {
          console.error("Style template autosave failed:", error);
        }
      }
      if (s.notebook) {
        try {
          for (const { dir, filename } of s.notebook.deleted()) {
            const path = `${dir ?? NOTEBOOK_DIR}/${filename}`;
            if (isSafeRelativePath(path)) await fs.deleteFile(handle, path).catch(() => {});
          }
          s.notebook.clearDeleted();
          for (const id of ids(s.notebook)) {
            const item = s.notebook.all().find((r) => r.id === id);
            if (item) {
              const dir = typeof item._dir === "string" && isSafeRelativePath(item._dir) ? item._dir : NOTEBOOK_DIR;
              const name = typeof item._filename === "string" && isSafeName(item._filename) ? item._filename : notebookItemFileName(item.title as string, id);
              const file = {
                id, title: item.title ?? "", content: item.content ?? "", tags: item.tags ?? [], linkedSceneIds: item.linkedSceneIds ?? [],
                folderId: item.folderId ?? null, order: item.order ?? 0, createdAt: item.createdAt, modifiedAt: item.modifiedAt,
                ...(item.itemType === "attachment" ? { itemType: "attachment", attachment: item.attachment } : {}),
              };
              await fs.writeFile(handle, `${dir}/${name}`, pretty(file));
              s.notebook.setFileInfo(id, { _filename: name, _dir: dir });
            }
            s.notebook.markClean(id);
          }
        } catch (error) {
          console.error("Notebook autosave failed:", error);
        }
      }
      if (s.chat) {
        try {
          for (const { filename } of s.chat.deleted()) {
            if (isSafeName(filename)) await fs.deleteFile(handle, `${CHAT_DIR}/${filename}`).catch(() => {});
          }
          s.chat.clearDeleted();
          for (const id of ids(s.chat)) {
            const c = s.chat.all().find((r) => r.id === id);
            if (c) {
              const name = typeof c._filename === "string" && isSafeName(c._filename) ? c._filename : chatFileName(id);
              const messages = (Array.isArray(c.messages) ? c.messages : []).map((m: Record<string, unknown>) => ({
                id: m.id, role: m.role, content: m.content, timestamp: m.timestamp,
              }));
              await fs.writeFile(handle, `${CHAT_DIR}/${name}`, pretty({ id, title: c.title ?? "", createdAt: c.createdAt, modifiedAt: c.modifiedAt, messages }));
              s.chat.setFileInfo(id, { _filename: name });
            }
            s.chat.markClean(id);
          }
        } catch (error) {
          console.error("Chat autosave failed:", error);
        }
      }
      await writeEnvelope(handle, s.aiSuggestions, ENVELOPE_FILES.aiSuggestions, true, "Failed to save AI suggestions cache:", everything);
      await writeEnvelope(handle, s.proofreadCache, ENVELOPE_FILES.proofreadCache, true, "Failed to save proofread cache:", everything);
    },

    async savePersonalDictionary(handle: string): Promise<void> {
      const s = stores();
      if (!s.dictionary || !canWrite(ENVELOPE_FILES.dictionary)) return;
      const names = new Set(nameWords(s.characters?.all() ?? [], s.locations?.all() ?? []));
      try {
        await fs.writeFile(handle, ENVELOPE_FILES.dictionary, pretty({ version: 1, words: s.dictionary.words().filter((w) => !names.has(w)) }));
      } catch (error) {
        console.error("Failed to save personal dictionary:", error);
      }
    },

    /** Whether any registered store holds something unsaved. */
    hasUnsaved(): boolean {
      const s = stores();
      const folder = (a?: FolderRecordAdapter) => !!a && a.dirtyIds().size > 0;
      const env = (a?: EnvelopeAdapter) => !!a && a.dirty();
      return (
        folder(s.characters) || folder(s.locations) || folder(s.styles) || folder(s.notebook) || folder(s.chat) ||
        (s.notebook?.deleted().length ?? 0) > 0 || !!s.notebook?.foldersDirty() || (s.chat?.deleted().length ?? 0) > 0 ||
        env(s.relationships) || env(s.comments) || env(s.storyBible) || env(s.aiSuggestions) || env(s.proofreadCache)
      );
    },

    clearAll(): void {
      const s = stores();
      s.characters?.clear();
      s.locations?.clear();
      s.relationships?.clear();
      s.comments?.clear();
      s.styles?.clear();
      s.notebook?.clear();
      s.chat?.clear();
      s.aiSuggestions?.clear();
      s.storyBible?.clear();
    },
  };
}

export type RecordFiles = ReturnType<typeof createRecordFiles>;
