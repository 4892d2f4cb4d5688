// Saves the open project a short time after its unsaved state changes: 2 s after a change,
// or at once when 30 s have passed since the last save step. Steps never overlap; what
// changed while a step ran stays dirty and is written by the next one. After a failed step
// (a full disk, a folder made read-only) it tries again by itself, waiting twice as long each
// time up to a minute, whether or not anything changes meanwhile.
import { useEffect } from "react";
import type { SaveOutcome } from "../services/project/persistence";
import { usePersistenceStore } from "../stores/persistenceStore";
import { hasUnsavedWork, subscribeUnsavedWork, unsavedWorkKey } from "../stores/unsavedWork";

export const AUTOSAVE_DEBOUNCE_MS = 2000;
/** The pause before the first retry of a failed step; it doubles with every failure up to the maximum. */
export const AUTOSAVE_RETRY_FIRST_MS = 2000;
export const AUTOSAVE_RETRY_MAX_MS = 60_000;

/** How long to wait after the n-th failed step in a row (n ≥ 1). */
export const retryDelay = (failures: number): number =>
  Math.min(AUTOSAVE_RETRY_MAX_MS, AUTOSAVE_RETRY_FIRST_MS * 2 ** Math.min(Math.max(failures - 1, 0), 16));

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
  // Failed steps in a row, and when the last one ended.
  let failures = 0;
  let failedAt = 0;

  function cancel() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function examine(inputs = deps.read()) {
    cancel();
    lastKey = inputs.key;
    // Nothing left unsaved (a Save got it all to disk): the next change waits the usual 2 s.
    if (!inputs.unsaved && !running) failures = 0;
    if (disposed || !inputs.enabled || !inputs.projectOpen || !inputs.unsaved) return;
    // While saves fail, changes do not bring the retry forward.
    const delay =
      failures > 0
        ? Math.max(0, retryDelay(failures) - (Date.now() - failedAt))
        : Date.now() - lastSaveAt >= inputs.interval
          ? 0
          : AUTOSAVE_DEBOUNCE_MS;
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
    if (result === "done") failures = 0;
    else {
      failures += 1;
      failedAt = Date.now();
    }
    if (disposed) {
      running = null;
      return;
    }
    if (followUp && failures === 0) {
      followUp = false;
      running = step();
      return;
    }
    followUp = false;
    running = null;
    // Records changed during the step, or not written by a failed one, are still dirty.
    examine();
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
