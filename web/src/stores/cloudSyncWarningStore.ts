// The cloud-sync folder warning: its dialog state and the check made after a project opens.
import { create } from "zustand";

import { detectCloudSyncRoot } from "../services/import/cloudSync";

interface CloudSyncWarningState {
  isOpen: boolean;
  service: string | null;
  show(service: string): void;
  dismiss(): void;
}

export const useCloudSyncWarningStore = create<CloudSyncWarningState>()((set) => ({
  isOpen: false,
  service: null,
  show: (service) => set({ isOpen: true, service }),
  dismiss: () => set({ isOpen: false, service: null }),
}));

export interface CloudSyncCheckContext {
  /** The project's snooze (`cloudSyncWarningSnoozed` of the editor store). */
  isSnoozed(): boolean;
  /** The project handle now, to drop an answer that arrives after another project opened. */
  currentHandle(): string | null;
  detect?: typeof detectCloudSyncRoot;
}

const warnedThisRun = new Set<string>();

/** Runs in the background after an open, create or import; shows the warning once per project and run. */
export function checkCloudSyncFolder(handle: string, context: CloudSyncCheckContext): Promise<void> {
  const detect = context.detect ?? detectCloudSyncRoot;
  const run = async () => {
    try {
      if (!handle || context.isSnoozed() || warnedThisRun.has(handle)) return;
      const found = await detect(handle);
      if (!found || context.currentHandle() !== handle || context.isSnoozed()) return;
      warnedThisRun.add(handle);
      useCloudSyncWarningStore.getState().show(found.service);
    } catch {
      // No warning is better than a wrong one.
    }
  };
  return run();
}

/** Forgets which projects were warned about (tests). */
export const resetCloudSyncWarnings = (): void => warnedThisRun.clear();
