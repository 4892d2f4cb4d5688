// The project store: all disk input and output of an open project, made of three parts over
// one shared context: loading (projectLoad), saving with the one save path (projectSave) and the
// lifecycle of create, open, duplicate and close (projectLifecycle). `createPersistenceStore`
// builds it over an environment, so tests run it on the in-memory file system; the page's store
// is made in stores/persistenceStore.ts.
//
// Every save writes scene, section and chapter files first and project.json last, inside the
// marker "proselane-txn.json"; files that the previous manifest names are never written over
// by another record and orphans are removed only after the new manifest is on disk, so a save
// stopped at any point leaves every record that was saved before readable.
import { create } from "zustand";
import { isMissingError } from "./fileSystem";
import { describeOutsideChange, describeSaveFailure, describeSaveRecovered } from "./saveFailure";
import type { ManifestExtras } from "./manifest";
import { type PersistenceState, type ProjectContext, type ProjectEnv, type ProjectHooks, createFolderIndex } from "./projectEnv";
import { createProjectLifecycle } from "./projectLifecycle";
import { createProjectLoader } from "./projectLoad";
import { createProjectSaver } from "./projectSave";
import { createRecordFiles, recordStores } from "./recordFiles";
import { createSeriesActions } from "./series";

export type {
  ImportMode,
  ImportResult,
  PersistenceState,
  ProjectEnv,
  ProjectFileChange,
  ProjectFileReader,
  ProjectHooks,
  SaveMode,
  SaveOutcome,
} from "./projectEnv";
export { summarizeLoadNewFormatDiag } from "./projectLoad";
export { type WrittenProject, writeProjectFromRecords } from "./projectLifecycle";
export { isMissingError };

export function createPersistenceStore(env: ProjectEnv) {
  const stores = env.stores ?? recordStores;
  // Saves of one project never overlap.
  let queue: Promise<unknown> = Promise.resolve();
  let closingOf = () => false;

  const store = create<PersistenceState>()((set, get) => {
    const ctx: ProjectContext = {
      fs: env.fs,
      dirs: env.dirs,
      codec: env.codec,
      editor: env.editor,
      hooks: env.hooks ?? {},
      records: createRecordFiles(env.fs, stores),
      recordStores: stores,
      seriesStore: env.seriesStore,
      series: env.series ?? createSeriesActions(env.fs, env.seriesStore),
      folder: createFolderIndex(),
      closing: false,
      get,
      set,
      handle: () => get().projectHandle,
      state: () => env.editor.getState(),
      serial<T>(work: () => Promise<T>): Promise<T> {
        const run = queue.then(work, work);
        queue = run.catch(() => {});
        return run;
      },
    };
    closingOf = () => ctx.closing;
    const save = createProjectSaver(ctx);
    const load = createProjectLoader(ctx, save.prepare);
    const life = createProjectLifecycle(ctx, load, save);
    const { needsSave: _needsSave, prepare: _prepare, ...saving } = save;

    return {
      projectHandle: null,
      isSaving: false,
      lastSavedAt: null,
      saveError: null,
      loadError: null,
      interruptedTransaction: null,
      autosaveEnabled: true,
      autosaveInterval: 30000,
      isAvailable: true,
      importResult: null,
      isCreatingProject: false,
      isOpeningProject: false,
      loadingChapters: false,
      loadWarnings: [],
      openFailure: null,
      importFailure: null,
      createFailure: null,
      saveFailureNotice: null,
      saveRecoveredNotice: null,
      outsideChanges: [],

      dismissNotice: (kind) => set(kind === "loadWarnings" || kind === "outsideChanges" ? { [kind]: [] } : { [kind]: null }),
      loadProject: load.loadProject,
      loadTimings: load.loadTimings,
      async acknowledgeInterruptedTransaction() {
        const project = ctx.handle();
        if (project) await ctx.fs.clearInterruptedTransaction(project);
        set({ interruptedTransaction: null });
      },
      ...saving,
      ...life,
      getRecentProjects: () => ctx.dirs.getRecentProjects(),
      removeRecentProject: (path) => ctx.dirs.removeRecentProject(path),
      clearImportResult: () => set({ importResult: null }),
      async savePersonalDictionary() {
        const project = ctx.handle();
        if (project) await ctx.records.savePersonalDictionary(project);
      },
    };
  });

  announceSaveFailures(store);
  env.fs.onOutsideChange((change) => {
    if (change.handle !== store.getState().projectHandle) return;
    store.setState({ outsideChanges: [...store.getState().outsideChanges, describeOutsideChange(change)] });
  });
  return Object.assign(store, { isProjectClosing: () => closingOf() });
}

/**
 * The first failed save of an open project is told in words, and so is the first save that
 * succeeds after it (it takes the failure's place); another project starts over.
 */
function announceSaveFailures(store: { subscribe(l: (s: PersistenceState, p: PersistenceState) => void): unknown; setState(p: Partial<PersistenceState>): void }) {
  let told = false;
  store.subscribe((s, prev) => {
    if (s.projectHandle !== prev.projectHandle) {
      told = false;
      if (s.saveFailureNotice || s.saveRecoveredNotice || s.outsideChanges.length > 0) store.setState({ saveFailureNotice: null, saveRecoveredNotice: null, outsideChanges: [] });
      return;
    }
    if (!s.projectHandle) return;
    if (s.lastSavedAt !== prev.lastSavedAt && !s.saveError && !s.isSaving) {
      if (told) store.setState({ saveFailureNotice: null, saveRecoveredNotice: describeSaveRecovered(s.projectHandle) });
      told = false;
    }
    if (s.saveError && s.saveError !== prev.saveError && !told) {
      told = true;
      store.setState({ saveFailureNotice: describeSaveFailure(s.saveError, s.projectHandle) });
    }
  });
}

export type PersistenceStore = ReturnType<typeof createPersistenceStore>;

type HookSet = ProjectHooks & Record<string, unknown>;

// Hooks that several stores may each provide; every other hook keeps the last one given.
const CHAINED = [
  "loadProjectSettings",
  "clearProjectStores",
  "manifestWritten",
  "loadProjectFiles",
  "onProjectLoaded",
  "sceneDeleted",
  "chapterDeleted",
  "manifestExtras",
  "projectSettingsDirty",
  "pendingProjectFiles",
  "beforeSave",
  "saveStoreFiles",
] as const;

/**
 * Hook sets merged so that the store-level hooks run for every set, in order: manifest extras
 * are merged, dirty answers or-ed, pending files concatenated, the rest called one after another.
 */
export function combineProjectHooks(...sets: ProjectHooks[]): ProjectHooks {
  const out: HookSet = Object.assign({}, ...sets);
  const all = (name: (typeof CHAINED)[number]) =>
    sets.map((s) => s[name] as ((...args: never[]) => unknown) | undefined).filter((f) => f !== undefined);
  for (const name of CHAINED) {
    const fns = all(name);
    if (fns.length < 2) continue;
    if (name === "manifestExtras") out.manifestExtras = () => Object.assign({}, ...fns.map((f) => f())) as ManifestExtras;
    else if (name === "projectSettingsDirty") out.projectSettingsDirty = () => fns.some((f) => f());
    else if (name === "pendingProjectFiles") out.pendingProjectFiles = () => fns.flatMap((f) => (f() as ReturnType<NonNullable<ProjectHooks["pendingProjectFiles"]>>) ?? []);
    else if (name === "loadProjectFiles" || name === "onProjectLoaded" || name === "sceneDeleted" || name === "saveStoreFiles") {
      out[name] = async (...args: never[]) => {
        for (const f of fns) await (f as (...a: never[]) => unknown)(...args);
      };
    } else {
      out[name] = (...args: never[]) => {
        for (const f of fns) (f as (...a: never[]) => unknown)(...args);
      };
    }
  }
  return out;
}
