// The open series: its folder, its books and the active one. The series actions of the
// project store (services/project/series) read and write its files.
import { create } from "zustand";
import { normalizePath } from "../services/project/fileSystem";
import { createId } from "../services/project/format";
import type { SeriesBook, SeriesState } from "../services/project/series";

const EMPTY = { seriesHandle: null, seriesId: null, seriesTitle: null, books: [] as SeriesBook[], activeBookId: null };

export const useSeriesStore = create<SeriesState>()((set, get) => ({
  ...EMPTY,
  loadSeries(handle, json) {
    const books = Array.isArray(json.books) ? json.books : [];
    set({
      seriesHandle: normalizePath(handle),
      seriesId: json.id ?? null,
      seriesTitle: json.title ?? null,
      books,
      activeBookId: json.activeBookId ?? books[0]?.id ?? null,
    });
  },
  setActiveBook: (id) => set({ activeBookId: id }),
  addBook(title, dirname) {
    const book = { id: createId(), title, dirname, order: get().books.length };
    set({ books: [...get().books, book] });
    return book;
  },
  updateBook: (id, changes) => set({ books: get().books.map((b) => (b.id === id ? { ...b, ...changes } : b)) }),
  removeBook(id) {
    const books = get().books.filter((b) => b.id !== id);
    set({ books, ...(get().activeBookId === id ? { activeBookId: books[0]?.id ?? null } : {}) });
  },
  reorderBooks(ids) {
    const byId = new Map(get().books.map((b) => [b.id, b]));
    const books = ids.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : [])).map((b, order) => ({ ...b, order }));
    set({ books });
  },
  getActiveBook: () => get().books.find((b) => b.id === get().activeBookId) ?? null,
  getBookPath(id) {
    const { seriesHandle, books } = get();
    const book = books.find((b) => b.id === id);
    return seriesHandle && book ? `${seriesHandle}/books/${book.dirname}` : null;
  },
  isSeriesActive: () => get().seriesHandle !== null,
  toJSON() {
    const { seriesId, seriesTitle, activeBookId, books } = get();
    return {
      id: seriesId ?? "",
      title: seriesTitle ?? "",
      activeBookId,
      books: books.map(({ id, title, dirname, order }) => ({ id, title, dirname, order })),
    };
  },
  reset: () => set({ ...EMPTY }),
}));
