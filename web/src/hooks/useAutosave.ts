// Saves the open project a short time after its unsaved state changes: 2 s after a change,
// or at once when 30 s have passed since the last save step. Steps never overlap; what
// changed while a step ran stays dirty and is written by the next one.
import { useEffect } from "react";
import { fileSystem } from "../services/project/fileSystem";
import { createRecordFiles } from "../services/project/recordFiles";
import { useCommentStore } from "../stores/commentStore";
import { type EditorState, useEditorStore } from "../stores/editorStore";
import { useOtherDirtyStore } from "../stores/frameStubs";
import { useOrnamentStore } from "../stores/ornamentStore";
import { usePersistenceStore } from "../stores/persistenceStore";
import { useSnapshotStore } from "../stores/snapshotStore";
import { useStyleStore } from "../stores/styleStore";
import { useWritingGoalsStore } from "../stores/writingGoalsStore";

export const AUTOSAVE_DEBOUNCE_MS = 2000;

// Only its dirty checks are used: they read the record stores that registered with the project store.
const recordFiles = createRecordFiles(fileSystem);

const manuscriptDirty = (e: EditorState) =>
  e.isDirty || e.navDirty || e.dirtySceneIds.size + e.dirtyChapterMetaIds.size + e.dirtySectionIds.size + e.dirtyPartIds.size > 0;

/** Unsaved work outside the manuscript records: the other stores whose data lives in the project folder. */
export function otherStoresUnsaved(): boolean {
  const style = useStyleStore.getState();
  return (
    recordFiles.hasUnsaved() ||
    useCommentStore.getState().dirty ||
    useSnapshotStore.getState().hasUnsavedSnapshots() ||
    style.overridesDirty ||
    style.dirtyTemplateIds.size > 0 ||
    useOrnamentStore.getState().customOrnamentsDirty ||
    useOtherDirtyStore.getState().dirtyKinds.size > 0
  );
}

/** Whether anything of the open project is not on disk (navigation state included). */
export function hasUnsavedWork(): boolean {
  return manuscriptDirty(useEditorStore.getState()) || otherStoresUnsaved() || usePersistenceStore.getState().hasUnsavedChanges();
}

/** The close guard's question: unsaved work other than navigation state alone. */
export function hasUnsavedEdits(): boolean {
  return useEditorStore.getState().isDirty || otherStoresUnsaved();
}

export interface AutosaveInputs {
  enabled: boolean;
  interval: number;
  projectOpen: boolean;
  unsaved: boolean;
  /** Changes whenever one of the watched inputs changes (set sizes, flags, project). */
  key: string;
}

export function readAutosaveInputs(): AutosaveInputs {
  const p = usePersistenceStore.getState();
  const e = useEditorStore.getState();
  const style = useStyleStore.getState();
  const snapshots = useSnapshotStore.getState();
  const unsaved = p.projectHandle !== null && hasUnsavedWork();
  const key = [
    unsaved,
    e.isDirty,
    e.navDirty,
    e.dirtySceneIds.size,
    e.dirtyChapterMetaIds.size,
    e.dirtySectionIds.size,
    e.dirtyPartIds.size,
    style.dirtyTemplateIds.size,
    style.overridesDirty,
    useOrnamentStore.getState().customOrnamentsDirty,
    useCommentStore.getState().dirty,
    snapshots.dirtySceneIds.size,
    snapshots.pendingDeletes.length,
    useOtherDirtyStore.getState().dirtyKinds.size,
    p.projectHandle,
    p.autosaveEnabled,
    p.autosaveInterval,
  ].join("|");
  return { enabled: p.autosaveEnabled, interval: p.autosaveInterval, projectOpen: p.projectHandle !== null, unsaved, key };
}

export type SaveStepResult = "done" | "failed";

/**
 * One save step: the manuscript's incremental save (which also writes the settings kept in
 * project.json), then the record files when any is dirty, then the snapshots.
 */
export async function runSaveStep(): Promise<SaveStepResult> {
  const persistence = usePersistenceStore.getState();
  const handle = persistence.projectHandle;
  if (!handle) return "done";
  // The day's written words go into the goals history that project.json carries.
  const goals = useWritingGoalsStore.getState();
  if (goals.dirty) goals.recordSession(useEditorStore.getState().getTotalWordCount());
  await persistence.saveDirty();
  const manuscriptFailed = usePersistenceStore.getState().saveError !== null;
  // The full save is the project store's way to write the record files.
  if (recordFiles.hasUnsaved() || useCommentStore.getState().dirty) await usePersistenceStore.getState().saveProject();
  if (useSnapshotStore.getState().hasUnsavedSnapshots()) await useSnapshotStore.getState().saveDirtySnapshots(handle);
  return manuscriptFailed ? "failed" : "done";
}

export interface AutosaveDeps {
  read(): AutosaveInputs;
  subscribe(listener: () => void): () => void;
  saveStep(): Promise<SaveStepResult>;
}

export interface AutosaveScheduler {
  dispose(): void;
  /** Resolves when no step runs (for tests and the close path). */
  idle(): Promise<void>;
}

export function createAutosave(deps: AutosaveDeps): AutosaveScheduler {
  let lastSaveAt = Date.now();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running: Promise<void> | null = null;
  let followUp = false;
  let lastKey: string | null = null;
  let disposed = false;

  function cancel() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function examine(inputs = deps.read()) {
    cancel();
    lastKey = inputs.key;
    if (disposed || !inputs.enabled || !inputs.projectOpen || !inputs.unsaved) return;
    const delay = Date.now() - lastSaveAt >= inputs.interval ? 0 : AUTOSAVE_DEBOUNCE_MS;
    timer = setTimeout(fire, delay);
  }

  function fire() {
    timer = null;
    if (running) {
      // Due while a step runs: one follow-up step reads the dirty state afresh.
      followUp = true;
      return;
    }
    running = step();
  }

  async function step(): Promise<void> {
    let result: SaveStepResult | "error" = "error";
    try {
      result = await deps.saveStep();
      lastSaveAt = Date.now();
    } catch (error) {
      console.error("Autosave failed:", error);
    }
    if (disposed) {
      running = null;
      return;
    }
    if (followUp) {
      followUp = false;
      running = step();
      return;
    }
    running = null;
    // Records changed during the step are still dirty; a failing disk waits for the next change.
    if (result === "done") examine();
  }

  const unsubscribe = deps.subscribe(() => {
    const inputs = deps.read();
    if (inputs.key !== lastKey) examine(inputs);
  });
  examine();

  return {
    dispose() {
      disposed = true;
      cancel();
      unsubscribe();
    },
    async idle() {
      while (running) await running;
    },
  };
}

function subscribeAll(listener: () => void): () => void {
  const stops = [
    useEditorStore.subscribe(listener),
    usePersistenceStore.subscribe(listener),
    useCommentStore.subscribe(listener),
    useSnapshotStore.subscribe(listener),
    useStyleStore.subscribe(listener),
    useOrnamentStore.subscribe(listener),
    useOtherDirtyStore.subscribe(listener),
  ];
  return () => stops.forEach((stop) => stop());
}

/** Mounted once by the application. */
export function useAutosave(): void {
  useEffect(() => {
    const scheduler = createAutosave({ read: readAutosaveInputs, subscribe: subscribeAll, saveStep: runSaveStep });
    return () => scheduler.dispose();
  }, []);
}
