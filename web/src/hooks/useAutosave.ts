// Saves the open project a short time after its unsaved state changes: 2 s after a change,
// or at once when 30 s have passed since the last save step. Steps never overlap; what
// changed while a step ran stays dirty and is written by the next one.
import { useEffect } from "react";
import type { SaveOutcome } from "../services/project/persistence";
import { usePersistenceStore } from "../stores/persistenceStore";
import { hasUnsavedWork, subscribeUnsavedWork, unsavedWorkKey } from "../stores/unsavedWork";

export const AUTOSAVE_DEBOUNCE_MS = 2000;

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
  const unsaved = p.projectHandle !== null && hasUnsavedWork();
  const key = [unsaved, unsavedWorkKey(), p.projectHandle, p.autosaveEnabled, p.autosaveInterval].join("|");
  return { enabled: p.autosaveEnabled, interval: p.autosaveInterval, projectOpen: p.projectHandle !== null, unsaved, key };
}

export type SaveStepResult = SaveOutcome;

/** One save step: the project store's save of what changed (see `save`). */
export const runSaveStep = (): Promise<SaveStepResult> => usePersistenceStore.getState().save("changes");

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
  const stops = [subscribeUnsavedWork(listener), usePersistenceStore.subscribe(listener)];
  return () => stops.forEach((stop) => stop());
}

/** Mounted once by the application. */
export function useAutosave(): void {
  useEffect(() => {
    const scheduler = createAutosave({ read: readAutosaveInputs, subscribe: subscribeAll, saveStep: runSaveStep });
    return () => scheduler.dispose();
  }, []);
}
