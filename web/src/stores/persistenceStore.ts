// The page's project store, over the shell's file-system, dialog and settings plug-ins.
//
// Other features hand their work to it with `registerProjectHooks`:
//   - import: `importFiles(paths)` → ImportResult (the review dialog then calls
//     `usePersistenceStore.getState().createProjectFromImport(result, title, path)`), and
//     `loadSampleProject()`; `writeProjectFromRecords` (services/project/persistence) writes
//     records as a project folder without opening it.
//   - archives: `restoreArchive()` → the restored folder or null.
//   - background work and settings kept in project.json (indexing, cloud sync, plot grid…).
//   - their part of every save (`beforeSave`, `saveStoreFiles`).
// The glue of each store is in stores/projectHooks/. Record stores register with
// `registerRecordStores` (services/project/recordFiles).
import { isInShell } from "../platform/bridge";
import { exitApp } from "../platform/process";
import { captureError, reportPersistence } from "../services/telemetry";
import { createFileSystem, fileSystem } from "../services/project/fileSystem";
import { markdownCodec } from "../services/project/markdown";
import { type ProjectHooks, combineProjectHooks, createPersistenceStore } from "../services/project/persistence";
import { createProjectDirectories } from "../services/project/projectDirectories";
import { useEditorStore } from "./editorStore";
import { useSeriesStore } from "./seriesStore";
import { followOpenProjectFolder } from "../services/project/openProjectFolder";

export type { ImportResult, PersistenceState } from "../services/project/persistence";
export { createFileSystem };

const hooks: ProjectHooks & { loadSampleProject?(): Promise<boolean> } = {
  setBusyCursor: (busy) => document.body.classList.toggle("cursor-wait", busy),
  reportError: (error, context) => captureError(error, context),
  breadcrumb: (action, kind, data) => reportPersistence(action, kind, data),
};

/**
 * Test fault of the end-to-end suite ("exit-after-save-writes=N" in the page settings,
 * from PROSELANE_TEST_FAULT): the program ends at once after the N-th file a save writes.
 */
function installFaultHook(): void {
  const fault = typeof window === "undefined" ? undefined : (window.__PROSELANE_CONFIG__ as { testFault?: unknown } | undefined)?.testFault;
  const match = typeof fault === "string" ? /^exit-after-save-writes=(\d+)$/.exec(fault) : null;
  if (!match) return;
  let left = Number(match[1]);
  hooks.afterSaveWrite = async () => {
    left -= 1;
    if (left > 0) return;
    console.warn("[test fault] stopping the program in the middle of a save");
    void exitApp(3);
    await new Promise<never>(() => {});
  };
}
installFaultHook();

/** Adds or replaces work that other features do for the project store. */
/** Adds a store's hooks; hooks that several stores provide all run (see combineProjectHooks). */
export function registerProjectHooks(more: Partial<typeof hooks>): void {
  Object.assign(hooks, combineProjectHooks(hooks, more));
}

/** Recent projects, remembered folders and pickers of the page. */
export const projectDirectories = createProjectDirectories(fileSystem);

export const usePersistenceStore = createPersistenceStore({
  fs: fileSystem,
  editor: useEditorStore,
  seriesStore: useSeriesStore,
  dirs: projectDirectories,
  codec: markdownCodec,
  hooks,
});

// Outside the desktop shell (a plain browser) there are no files to reach.
usePersistenceStore.setState({ isAvailable: isInShell() });
followOpenProjectFolder(() => usePersistenceStore.getState().projectHandle);

/** True while a project is being closed. */
export const isProjectClosing = (): boolean => usePersistenceStore.isProjectClosing();

/** The sample project, built by the import pipeline when it has registered. */
export async function loadSampleProject(): Promise<boolean> {
  if (!hooks.loadSampleProject) {
    console.error("Failed to load sample project:", new Error("The sample project is not available in this build."));
    return false;
  }
  return hooks.loadSampleProject();
}
