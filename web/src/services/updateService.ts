import { type UpdateInfo, checkForUpdate as checkFeed, downloadAndInstall, errorMessage, relaunch } from "../platform";
import { appConfig } from "../platform/config";

export interface UpdateRecord {
  available: true;
  version: string;
  body: string | null;
  update: UpdateInfo;
}

export type CheckResult = UpdateRecord | { available: false } | null;

export type DownloadStage = "download" | "signature" | "install" | "unknown";

export type DownloadResult = { ok: true } | { ok: false; error: string; stage: DownloadStage; raw: string };

export async function checkForUpdate(): Promise<CheckResult> {
  try {
    const update = await checkFeed();
    if (!update) return { available: false };
    return { available: true, version: update.version, body: update.body, update };
  } catch (error) {
    console.warn("[Updater] Failed to check for updates:", error);
    return null;
  }
}

const RULES: { words: string[]; stage: DownloadStage; message: () => string }[] = [
  {
    words: ["signature", "verify"],
    stage: "signature",
    message: () =>
      `The downloaded update couldn't be verified. Please try again, or download the latest version manually from ${appConfig().webSiteHost}.`,
  },
  {
    words: ["network", "timeout", "connection", "dns", "tls", "certificate", "eof", "transport"],
    stage: "download",
    message: () => "Couldn't finish downloading the update. Check your internet connection and try again.",
  },
  {
    words: ["permission", "denied", "readonly", "read-only", "space"],
    stage: "install",
    message: () => "The update downloaded but couldn't be installed. Close Proselane and any other copies, then try again.",
  },
];

/** The stage and user message of a failed download, by the words of the updater's message. */
export function classifyUpdateError(raw: string): { stage: DownloadStage; error: string } {
  const lower = raw.toLowerCase();
  for (const rule of RULES) {
    if (rule.words.some((word) => lower.includes(word))) return { stage: rule.stage, error: rule.message() };
  }
  return { stage: "unknown", error: raw };
}

const rawMessage = (error: unknown): string => errorMessage(error, "Unknown updater error");

export async function downloadUpdate(
  update: UpdateInfo,
  onProgress?: (downloaded: number, total: number) => void,
): Promise<DownloadResult> {
  let downloaded = 0;
  let total = 0;
  try {
    await downloadAndInstall(update.rid, (event) => {
      if (event.event === "Started") total = event.data.contentLength ?? 0;
      else if (event.event === "Progress") {
        downloaded += event.data.chunkLength;
        onProgress?.(downloaded, total);
      }
    });
    return { ok: true };
  } catch (error) {
    console.error("[Updater] Failed to download/install update:", error);
    const raw = rawMessage(error);
    return { ok: false, raw, ...classifyUpdateError(raw) };
  }
}

export const relaunchApp = () => relaunch();
