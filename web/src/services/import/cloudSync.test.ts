import { beforeEach, describe, expect, it } from "vitest";

import { type CloudSyncProviders, detectCloudSyncRoot } from "./cloudSync";
import { type CloudSyncCheckContext, checkCloudSyncFolder, resetCloudSyncWarnings, useCloudSyncWarningStore } from "../../stores/cloudSyncWarningStore";

const on = (platform: string, home: string): CloudSyncProviders => ({ getHomeDir: () => home, getPlatform: () => platform });

describe("detectCloudSyncRoot", () => {
  it.each([
    ["windows", "C:\\Users\\writer", "C:/Users/writer/OneDrive - Lakeside Press/Books/Novel", "OneDrive"],
    ["windows", "C:\\Users\\writer", "C:\\Users\\writer\\onedrive\\Novel", "OneDrive"],
    ["windows", "C:\\Users\\writer", "C:/Users/writer/Google Drive/Novel", "Google Drive"],
    ["windows", "C:\\Users\\writer", "D:\\Books\\Novel", null],
    ["windows", "C:\\Users\\writer", "C:/Users/writer", null],
    ["windows", "C:\\Users\\writer", "C:/Users/writer/OneDriveBackup/Novel", null],
    ["windows", "C:\\Users\\writer", "C:/Users/writer/Dropbox - Team/Novel", null],
    ["linux", "/home/writer", "/home/writer/onedrive/Novel", null],
    ["linux", "/home/writer", "/home/writer/Dropbox/Novel", "Dropbox"],
    ["linux", "/home/writer/", "/home/writer/OneDrive", "OneDrive"],
    ["macos", "/Users/w", "/Users/w/Library/Mobile Documents/com~apple~CloudDocs/Novel", "iCloud Drive"],
    ["darwin", "/Users/w", "/users/w/box sync/Novel", "Box"],
    ["freebsd", "/home/w", "/home/w/Dropbox/Novel", null],
  ])("%s home %s, %s → %s", async (platform, home, path, service) => {
    expect(await detectCloudSyncRoot(path, on(platform, home))).toEqual(service ? { service } : null);
  });

  it.each<[string, string | undefined, CloudSyncProviders]>([
    ["no path", undefined, on("linux", "/home/w")],
    ["empty home", "/home/w/Dropbox", on("linux", "")],
    ["failing lookup", "/home/w/Dropbox", { getHomeDir: () => Promise.reject(new Error("x")), getPlatform: () => "linux" }],
  ])("%s gives null", async (_name, path, providers) => {
    expect(await detectCloudSyncRoot(path, providers)).toBeNull();
  });
});

describe("checkCloudSyncFolder", () => {
  beforeEach(() => {
    resetCloudSyncWarnings();
    useCloudSyncWarningStore.getState().dismiss();
  });
  const detect = async () => ({ service: "Dropbox" });

  it("warns once per project and run", async () => {
    const ctx: CloudSyncCheckContext = { isSnoozed: () => false, currentHandle: () => "/h/Dropbox/a", detect };
    await checkCloudSyncFolder("/h/Dropbox/a", ctx);
    expect(useCloudSyncWarningStore.getState()).toMatchObject({ isOpen: true, service: "Dropbox" });
    useCloudSyncWarningStore.getState().dismiss();
    await checkCloudSyncFolder("/h/Dropbox/a", ctx);
    expect(useCloudSyncWarningStore.getState().isOpen).toBe(false);
  });

  it.each<[string, CloudSyncCheckContext]>([
    ["a snoozed project", { isSnoozed: () => true, currentHandle: () => "/p" }],
    ["a project closed meanwhile", { isSnoozed: () => false, currentHandle: () => "/other" }],
    ["a failing check", { isSnoozed: () => false, currentHandle: () => "/p", detect: () => Promise.reject(new Error("x")) }],
  ])("stays silent for %s", async (_name, ctx) => {
    await checkCloudSyncFolder("/p", { detect, ...ctx });
    expect(useCloudSyncWarningStore.getState().isOpen).toBe(false);
  });
});
