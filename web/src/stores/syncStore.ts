// What cloud sync is doing for the open project, as the interface shows it.
import { create } from "zustand";
import {
  type CloudProject,
  deleteCloudProject,
  detectConflict,
  downloadCloudProject,
  listCloudProjects,
  type SyncParams,
  syncProject,
} from "../services/sync/syncService";

export type SyncStatus = "idle" | "syncing" | "downloading" | "checking" | "error" | "conflict";
export const SYNC_DEBOUNCE_MS = 300_000;

export interface ConflictData {
  localHash: string;
  cloudHash: string;
  cloudSyncedAt: string | null;
  cloudVersion: number | null;
}

interface SyncState {
  syncStatus: SyncStatus;
  lastError: string | null;
  lastSyncedAt: string | null;
  lastSyncedVersion: number | null;
  lastSyncAttempt: number;
  conflictData: ConflictData | null;
  cloudSyncEnabled: boolean;
  cloudProjects: CloudProject[];
  triggerSync(params: SyncParams): Promise<void>;
  checkOnOpen(projectHandle: string, projectId: string): Promise<void>;
  cancelInFlight(): void;
  resolveConflict(choice: "local" | "cloud", params: SyncParams & { onCloudRestore?: () => void | Promise<void> }): Promise<void>;
  dismissConflict(): void;
  fetchCloudProjects(): Promise<void>;
  removeCloudProject(projectId: string): Promise<void>;
  setCloudSyncEnabled(enabled: boolean): void;
  reset(): void;
}

// At most one open-time check; a new open or a close cancels it.
let check: AbortController | null = null;
// The reload that follows "Use Cloud Version" reads the cloud files themselves: its open-time
// check would only find the files the archive leaves alone and ask the same question again.
let restoredFromCloud: { syncedAt: string | null; version: number | null } | null = null;

async function signedInUserId(): Promise<string | null> {
  const { useAuthStore } = await import("./authStore");
  const { isAuthenticated, user } = useAuthStore.getState();
  return isAuthenticated && user?.id ? user.id : null;
}

export const useSyncStore = create<SyncState>()((set, get) => ({
  syncStatus: "idle",
  lastError: null,
  lastSyncedAt: null,
  lastSyncedVersion: null,
  lastSyncAttempt: 0,
  conflictData: null,
  cloudSyncEnabled: true,
  cloudProjects: [],

  async triggerSync(params) {
    const s = get();
    if (!s.cloudSyncEnabled || s.syncStatus === "syncing" || s.syncStatus === "conflict") return;
    if (Date.now() - s.lastSyncAttempt < SYNC_DEBOUNCE_MS) return;
    set({ syncStatus: "syncing", lastError: null, lastSyncAttempt: Date.now() });
    const result = await syncProject(params);
    if (!result.ok) return set({ syncStatus: "error", lastError: result.error });
    if ("skipped" in result) set({ syncStatus: "idle", lastError: null });
    else set({ syncStatus: "idle", lastError: null, lastSyncedAt: result.synced_at, lastSyncedVersion: result.version });
  },

  async checkOnOpen(projectHandle, projectId) {
    if (!get().cloudSyncEnabled || !(await signedInUserId())) return;
    if (restoredFromCloud) {
      const cloud = restoredFromCloud;
      restoredFromCloud = null;
      set({ syncStatus: "idle", conflictData: null, lastSyncedAt: cloud.syncedAt, lastSyncedVersion: cloud.version });
      return;
    }
    check?.abort();
    const controller = new AbortController();
    check = controller;
    set({ syncStatus: "checking" });
    const result = await detectConflict(projectHandle, projectId, { signal: controller.signal });
    if (controller.signal.aborted) {
      if (check === controller) check = null;
      return;
    }
    if (result.conflict && result.cloudData) {
      set({
        syncStatus: "conflict",
        conflictData: {
          localHash: result.localHash,
          cloudHash: result.cloudData.content_hash ?? "",
          cloudSyncedAt: result.cloudData.synced_at ?? null,
          cloudVersion: result.cloudData.version ?? null,
        },
      });
    } else {
      set({
        syncStatus: "idle",
        conflictData: null,
        lastSyncedAt: result.cloudData?.synced_at ?? null,
        lastSyncedVersion: result.cloudData?.version ?? null,
      });
    }
    if (check === controller) check = null;
  },

  cancelInFlight() {
    check?.abort();
    check = null;
  },

  async resolveConflict(choice, { onCloudRestore, ...params }) {
    if (choice === "local") {
      set({ syncStatus: "syncing" });
      const result = await syncProject(params);
      if (!result.ok) return set({ syncStatus: "error", conflictData: null, lastError: result.error });
      set({
        syncStatus: "idle",
        conflictData: null,
        lastError: null,
        ...("skipped" in result ? {} : { lastSyncedAt: result.synced_at, lastSyncedVersion: result.version }),
      });
      return;
    }
    const conflict = get().conflictData;
    set({ syncStatus: "downloading" });
    const result = await downloadCloudProject(params.projectId, params.projectHandle, params.userId);
    if (!result.ok) return set({ syncStatus: "error", conflictData: null, lastError: result.error });
    const cloud = { syncedAt: conflict?.cloudSyncedAt ?? null, version: conflict?.cloudVersion ?? null };
    set({ syncStatus: "idle", conflictData: null, lastError: null, lastSyncedAt: cloud.syncedAt, lastSyncedVersion: cloud.version });
    if (onCloudRestore) {
      // Taken by the open-time check of the reload (which starts in the background), or by a close.
      restoredFromCloud = cloud;
      await onCloudRestore();
    }
  },

  dismissConflict: () => set({ syncStatus: "idle", conflictData: null }),

  async fetchCloudProjects() {
    const result = await listCloudProjects();
    if (result.ok) set({ cloudProjects: result.projects ?? [] });
  },

  async removeCloudProject(projectId) {
    await deleteCloudProject(projectId);
    await get().fetchCloudProjects();
  },

  setCloudSyncEnabled: (enabled) => set({ cloudSyncEnabled: enabled }),

  reset: () => {
    restoredFromCloud = null;
    set({ syncStatus: "idle", lastError: null, lastSyncedAt: null, lastSyncedVersion: null, lastSyncAttempt: 0, conflictData: null, cloudProjects: [] });
  },
}));

/** The project store's sync hooks: after a save, after an open, at close. */
export const cloudSyncHooks = {
  triggerCloudSync(info: { projectHandle: string; projectId: string; projectTitle: string }) {
    void signedInUserId().then((userId) => {
      if (userId) void useSyncStore.getState().triggerSync({ ...info, userId });
    });
  },
  async checkCloudSyncOnOpen(handle: string, projectId: string) {
    useSyncStore.getState().setCloudSyncEnabled(true);
    await useSyncStore.getState().checkOnOpen(handle, projectId);
  },
  cancelCloudSyncCheck() {
    useSyncStore.getState().cancelInFlight();
    useSyncStore.getState().reset();
  },
};
