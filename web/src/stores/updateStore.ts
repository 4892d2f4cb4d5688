import { create } from "zustand";
import { type UpdateRecord, checkForUpdate, downloadUpdate, relaunchApp } from "../services/updateService";
import { settingsStore } from "../services/settingsStore";
import { APP_VERSION } from "../services/appVersion";

export const RECHECK_INTERVAL_MS = 30 * 60 * 1000;

interface UpdateState {
  updateInfo: UpdateRecord | null;
  updateAvailable: boolean;
  bannerDismissed: boolean;
  isDownloading: boolean;
  downloadError: string | null;
  _initialized: boolean;
  lastSeenVersion: string | null;
  initialize(): Promise<void>;
  checkForUpdateOnly(): Promise<void>;
  downloadAndRelaunch(): Promise<void>;
  retryDownload(): Promise<void>;
  persist(): Promise<void>;
  dismissBanner(): void;
  markVersionSeen(version: string): void;
}

export const useUpdateStore = create<UpdateState>()((set, get) => ({
  updateInfo: null,
  updateAvailable: false,
  bannerDismissed: false,
  isDownloading: false,
  downloadError: null,
  _initialized: false,
  lastSeenVersion: null,
  async initialize() {
    if (get()._initialized) return;
    set({ _initialized: true });
    try {
      const store = await settingsStore();
      const stored = await store.get<{ lastSeenVersion?: unknown } | null>("update");
      const seen = stored && typeof stored.lastSeenVersion === "string" ? stored.lastSeenVersion : "";
      if (seen) set({ lastSeenVersion: seen });
      else {
        set({ lastSeenVersion: APP_VERSION });
        await get().persist();
      }
    } catch (error) {
      console.warn("[UpdateStore] Failed to load persisted state:", error);
    }
    void get().checkForUpdateOnly();
    setInterval(() => void get().checkForUpdateOnly(), RECHECK_INTERVAL_MS);
  },
  async checkForUpdateOnly() {
    if (get().updateAvailable || get().isDownloading) return;
    const result = await checkForUpdate();
    if (result && result.available) set({ updateInfo: result, updateAvailable: true });
  },
  async downloadAndRelaunch() {
    const info = get().updateInfo;
    if (!info?.update || get().isDownloading) return;
    set({ isDownloading: true, downloadError: null });
    const result = await downloadUpdate(info.update);
    if (!result.ok) {
      set({ isDownloading: false, downloadError: result.error || "Update download failed." });
      return;
    }
    try {
      await relaunchApp();
    } catch (error) {
      console.warn("[UpdateStore] Relaunch failed:", error);
      set({ isDownloading: false });
    }
  },
  retryDownload() {
    set({ downloadError: null });
    return get().downloadAndRelaunch();
  },
  async persist() {
    try {
      const store = await settingsStore();
      await store.set("update", { lastSeenVersion: get().lastSeenVersion });
      await store.save();
    } catch (error) {
      console.warn("[UpdateStore] Failed to persist state:", error);
    }
  },
  dismissBanner: () => set({ bannerDismissed: true }),
  markVersionSeen(version) {
    set({ lastSeenVersion: version });
    void get().persist();
  },
}));
