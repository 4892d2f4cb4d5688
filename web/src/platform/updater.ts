import { createChannel, invokePlugin } from "./bridge";

export interface UpdateInfo {
  /** Handle of the found release, passed to `downloadAndInstall`. */
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The newer release of the update feed, or null when there is none. */
export const checkForUpdate = () => invokePlugin<UpdateInfo | null>("updater", "check");

/** Downloads, verifies and installs the release; progress arrives through `onEvent`. */
export async function downloadAndInstall(rid: number, onEvent: (event: DownloadEvent) => void = () => {}): Promise<void> {
  const channel = createChannel<DownloadEvent>(onEvent);
  await invokePlugin<void>("updater", "download_and_install", { rid, onEvent: channel });
}
