// Whether a folder lies inside a cloud-sync service's folder under the user's home.
import { osInfo } from "../../platform/os";
import { resolveDirectory } from "../../platform/path";

interface SyncRoot {
  service: string;
  segments: string[];
  /** Also "<segment> - <organisation>" (work or school accounts). */
  dashSuffix: boolean;
}

export const CLOUD_SYNC_ROOTS: Readonly<Record<string, readonly SyncRoot[]>> = {
  windows: [
    { service: "OneDrive", segments: ["OneDrive"], dashSuffix: true },
    { service: "Dropbox", segments: ["Dropbox"], dashSuffix: false },
    { service: "Google Drive", segments: ["Google Drive", "GoogleDrive"], dashSuffix: false },
    { service: "Box", segments: ["Box"], dashSuffix: false },
    { service: "iCloud Drive", segments: ["iCloudDrive"], dashSuffix: false },
  ],
  macos: [
    { service: "iCloud Drive", segments: ["Library/Mobile Documents"], dashSuffix: false },
    { service: "Dropbox", segments: ["Dropbox"], dashSuffix: false },
    { service: "Google Drive", segments: ["Google Drive", "GoogleDrive"], dashSuffix: false },
    { service: "OneDrive", segments: ["OneDrive"], dashSuffix: true },
    { service: "Box", segments: ["Box Sync", "Box"], dashSuffix: false },
  ],
  linux: [
    { service: "Dropbox", segments: ["Dropbox"], dashSuffix: false },
    { service: "OneDrive", segments: ["OneDrive"], dashSuffix: false },
    { service: "Google Drive", segments: ["Google Drive", "GoogleDrive"], dashSuffix: false },
  ],
};

export interface CloudSyncProviders {
  getHomeDir?: () => Promise<string> | string;
  getPlatform?: () => Promise<string> | string;
}

const defaultProviders: Required<CloudSyncProviders> = {
  getHomeDir: () => resolveDirectory("home"),
  getPlatform: () => osInfo().platform,
};

const normalize = (p: string) => p.replace(/\\/g, "/").replace(/\/+$/, "");

export async function detectCloudSyncRoot(path: unknown, providers: CloudSyncProviders = {}): Promise<{ service: string } | null> {
  if (typeof path !== "string" || path === "") return null;
  let home: string;
  let platform: string;
  try {
    home = await (providers.getHomeDir ?? defaultProviders.getHomeDir)();
    platform = await (providers.getPlatform ?? defaultProviders.getPlatform)();
  } catch {
    return null;
  }
  if (!home || !platform) return null;
  const key = platform === "darwin" ? "macos" : platform;
  const roots = Object.hasOwn(CLOUD_SYNC_ROOTS, key) ? CLOUD_SYNC_ROOTS[key] : undefined;
  if (!roots || roots.length === 0) return null;

  const foldCase = key === "windows" || key === "macos";
  const fold = (s: string) => (foldCase ? s.toLowerCase() : s);
  const target = fold(normalize(path));
  const base = fold(normalize(home));
  if (!base || !target.startsWith(`${base}/`)) return null;
  const rest = target.slice(base.length + 1);
  for (const root of roots) {
    for (const raw of root.segments) {
      const segment = fold(raw);
      if (rest === segment || rest.startsWith(`${segment}/`) || (root.dashSuffix && rest.startsWith(`${segment} - `))) {
        return { service: root.service };
      }
    }
  }
  return null;
}
