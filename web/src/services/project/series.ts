// Series: a folder of books (complete projects under "books/") with characters and
// locations shared by all of them. The series store (stores/seriesStore.ts) holds the open
// series; the actions here read and write "series.json" and the shared records.
import { type FileSystem, isMissingError, normalizePath, readJsonObjectFile } from "./fileSystem";
import { PROJECT_FORMAT_VERSION, createId, isoNow, slugify, uniqueName } from "./format";
import { type AnyRecord, type FolderRecordAdapter, characterFile, loadRecordFolder, locationFile } from "./recordFiles";

export const SERIES_FILE_NAME = "series.json";

export interface SeriesBook {
  id: string;
  title: string;
  dirname: string;
  order: number;
}

export interface SeriesJson {
  id: string;
  title: string;
  activeBookId: string | null;
  books: SeriesBook[];
}

export interface SeriesState {
  seriesHandle: string | null;
  seriesId: string | null;
  seriesTitle: string | null;
  books: SeriesBook[];
  activeBookId: string | null;
  loadSeries(handle: string, json: Partial<SeriesJson>): void;
  setActiveBook(id: string): void;
  addBook(title: string, dirname: string): SeriesBook;
  updateBook(id: string, changes: Partial<SeriesBook>): void;
  removeBook(id: string): void;
  reorderBooks(ids: string[]): void;
  getActiveBook(): SeriesBook | null;
  getBookPath(id: string): string | null;
  isSeriesActive(): boolean;
  toJSON(): SeriesJson;
  reset(): void;
}

/** What the series actions need of the series store. */
export interface SeriesStore {
  getState(): SeriesState;
}

const withTimes = (r: AnyRecord): AnyRecord => ({ ...r, createdAt: r.created ?? r.createdAt, modifiedAt: r.modified ?? r.modifiedAt, scope: "series" });

export function createSeriesActions(fs: FileSystem, series: SeriesStore) {
  async function writeSeriesJson(folder: string, json: SeriesJson) {
    await fs.writeAbsoluteText(`${folder}/${SERIES_FILE_NAME}`, JSON.stringify(json, null, 2));
  }

  /** Reads and parses series.json; a failure is said in words. */
  const readSeries = async (folder: string): Promise<Partial<SeriesJson>> =>
    (await readJsonObjectFile(fs, folder, SERIES_FILE_NAME, "series file", "series")) as Partial<SeriesJson>;

  return {
    async isSeriesFolder(folder: string): Promise<boolean> {
      return fs.directoryExists(`${folder}/${SERIES_FILE_NAME}`);
    },

    readSeries,

    /** Loads series.json into the store; the folder of the book to open. */
    async openSeries(folder: string): Promise<string> {
      const json = await readSeries(folder);
      series.getState().loadSeries(folder, json);
      const state = series.getState();
      const book = state.getActiveBook() ?? state.books[0];
      if (!book) throw new Error("Series has no books.");
      const path = state.getBookPath(book.id);
      if (!path || !/^[^/\\]+$/.test(book.dirname) || book.dirname === "." || book.dirname === "..") {
        throw new Error(`Path leaves the series folder: ${String(book.dirname)}`);
      }
      return path;
    },

    /** Adds the series-wide characters and locations the book does not hold itself. */
    async loadSeriesReferences(folder: string, characters?: FolderRecordAdapter, locations?: FolderRecordAdapter): Promise<void> {
      for (const [dir, adapter] of [["reference/characters", characters], ["reference/locations", locations]] as const) {
        if (!adapter) continue;
        try {
          const { records, failed } = await loadRecordFolder(fs, folder, dir, withTimes);
          for (const f of failed) console.error(`Failed to load series record ${f.file}:`, f.error);
          const own = adapter.all();
          const known = new Set(own.map((r) => r.id));
          const added = records.filter((r) => !known.has(r.id));
          if (added.length > 0) adapter.load([...own, ...added]);
        } catch (error) {
          if (!isMissingError(error)) console.error("Failed to load series references:", error);
        }
      }
    },

    async saveSeriesJson(): Promise<void> {
      const { seriesHandle } = series.getState();
      if (seriesHandle) await writeSeriesJson(seriesHandle, series.getState().toJSON());
    },

    async createSeries(title: string, parent: string, existingProject?: string | null): Promise<boolean> {
      try {
        const folder = `${normalizePath(parent)}/${slugify(title) || "series"}`;
        for (const dir of ["books", "reference/characters", "reference/locations"]) await fs.ensureDirectory(folder, dir);
        const books: SeriesBook[] = [];
        if (existingProject) {
          const source = normalizePath(existingProject);
          const dirname = source.slice(source.lastIndexOf("/") + 1);
          await fs.copyDirectoryRecursive(source, `${folder}/books/${dirname}`);
          const json = (await fs.readProjectJson(`${folder}/books/${dirname}`)) as { title?: string };
          books.push({ id: createId(), title: json.title || dirname, dirname, order: 0 });
        }
        await writeSeriesJson(folder, { id: createId(), title, activeBookId: books[0]?.id ?? null, books });
        return true;
      } catch (error) {
        console.error("Failed to create series:", error);
        return false;
      }
    },

    async addBookToSeries(title: string): Promise<SeriesBook | null> {
      const state = series.getState();
      if (!state.seriesHandle) return null;
      const dirname = uniqueName(slugify(title) || "book", new Set(state.books.map((b) => b.dirname)));
      const book = `${state.seriesHandle}/books/${dirname}`;
      for (const dir of ["content/body", "content/frontMatter", "content/backMatter", "reference/characters", "reference/locations"]) {
        await fs.ensureDirectory(book, dir);
      }
      await fs.writeProjectJson(book, {
        id: createId(),
        title,
        modified: isoNow(),
        version: PROJECT_FORMAT_VERSION,
        settings: {},
        structure: { frontMatter: [], body: [], backMatter: [] },
      });
      const added = series.getState().addBook(title, dirname);
      await writeSeriesJson(state.seriesHandle, series.getState().toJSON());
      return added;
    },

    async saveSeriesRecord(kind: "character" | "location", record: AnyRecord): Promise<void> {
      const { seriesHandle } = series.getState();
      if (!seriesHandle || record.scope !== "series") return;
      const dir = kind === "character" ? "reference/characters" : "reference/locations";
      const body = kind === "character" ? characterFile(record, "series") : locationFile(record, "series");
      const { records } = await loadRecordFolder(fs, seriesHandle, dir).catch(() => ({ records: [] as AnyRecord[] }));
      // A name another record's file has takes "-2", "-3"…
      const taken = new Set(records.filter((r) => r.id !== record.id).map((r) => String(r._filename).replace(/\.json$/, "")));
      const name = `${uniqueName(slugify(String(record.name ?? "")) || kind, taken)}.json`;
      await fs.ensureDirectory(seriesHandle, dir);
      await fs.writeFile(seriesHandle, `${dir}/${name}`, JSON.stringify(body, null, 2));
      // A renamed record leaves no file of the old name behind, which would load it twice.
      for (const old of records) {
        if (old.id === record.id && old._filename !== name) await fs.deleteFile(seriesHandle, `${dir}/${String(old._filename)}`).catch(() => {});
      }
    },
  };
}

export type SeriesActions = ReturnType<typeof createSeriesActions>;
