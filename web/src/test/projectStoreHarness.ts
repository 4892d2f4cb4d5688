// A project store over the in-memory file system, with the page's editor and series stores: the
// harness of the tests that save and open projects. Dialogs answer from `answers`, first first.
import { vi } from "vitest";

import { type FakeFs, createFakeFs } from "../services/project/fakeFs";
import { createFileSystem } from "../services/project/fileSystem";
import { markdownCodec } from "../services/project/markdown";
import type { BodyCodec } from "../services/project/manuscript";
import { type ProjectHooks, createPersistenceStore } from "../services/project/persistence";
import { createProjectDirectories } from "../services/project/projectDirectories";
import type { RecordStores } from "../services/project/recordFiles";
import { useEditorStore } from "../stores/editorStore";
import { useSeriesStore } from "../stores/seriesStore";

export interface HarnessOptions {
  fake?: FakeFs;
  hooks?: ProjectHooks;
  stores?: RecordStores;
  settings?: Map<string, unknown>;
  /** How scene bodies are converted (the Markdown codec unless given). */
  codec?: BodyCodec;
  /** A folder that exists from the start. */
  root?: string;
}

export function projectStoreHarness(options: HarnessOptions = {}) {
  const fake = options.fake ?? createFakeFs();
  fake.dirs.add(options.root ?? "/books");
  const fs = createFileSystem(fake);
  const settings = options.settings ?? new Map<string, unknown>();
  const answers: (string | string[] | null)[] = [];
  const dirs = createProjectDirectories(
    fs,
    { get: async <T,>(k: string) => settings.get(k) as T | undefined, set: async (k, v) => void settings.set(k, v) },
    async () => answers.shift() ?? null,
  );
  const store = createPersistenceStore({
    fs,
    dirs,
    codec: options.codec ?? markdownCodec,
    editor: useEditorStore,
    seriesStore: useSeriesStore,
    hooks: options.hooks ?? {},
    stores: () => options.stores ?? {},
  });
  return { fake, fs, settings, dirs, answers, store };
}

/** Before each test: empty editor and series stores, and a console that keeps the store's logging to itself. */
export function freshProjectStores(): void {
  useEditorStore.getState().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
}

/** Another program moves or renames a folder of the fake disk: every file and folder below goes along. */
export function moveFolder(fake: FakeFs, from: string, to: string): void {
  for (const [path, data] of [...fake.files]) {
    if (!path.startsWith(`${from}/`)) continue;
    fake.files.delete(path);
    fake.files.set(to + path.slice(from.length), data);
  }
  for (const dir of [...fake.dirs]) if (dir === from || dir.startsWith(`${from}/`)) fake.dirs.add(to + dir.slice(from.length));
}
