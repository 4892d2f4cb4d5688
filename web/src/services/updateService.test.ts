import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useUpdateStore } from "../stores/updateStore";
import { installFakeHostkit, type FakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { fakeStores } from "../test/fakeStore";
import { classifyUpdateError, downloadUpdate } from "./updateService";

describe("classifyUpdateError", () => {
  const cases: [string, string, string][] = [
    ["the update signature does not match the downloaded file", "signature", "couldn't be verified"],
    ["certificate failed to verify", "signature", "couldn't be verified"],
    ["connection reset; permission denied", "download", "Check your internet connection"],
    ["Read-only file system", "install", "couldn't be installed"],
    ["no space left on device", "install", "couldn't be installed"],
    ["something odd", "unknown", "something odd"],
  ];
  it.each(cases)("%s", (raw, stage, message) => {
    const result = classifyUpdateError(raw);
    expect(result.stage).toBe(stage);
    expect(result.error).toContain(message);
  });
});

describe("update flow", () => {
  let host: FakeHostkit;
  beforeEach(() => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    host = installFakeHostkit();
    useUpdateStore.setState({ updateInfo: null, updateAvailable: false, isDownloading: false, downloadError: null, bannerDismissed: false, _initialized: false, lastSeenVersion: null });
  });
  afterEach(() => uninstallFakeHostkit());

  it("an error without text becomes the unknown-updater message", async () => {
    host.respond("plugin:updater|download_and_install", () => {
      throw "";
    });
    const result = await downloadUpdate({ rid: 1, currentVersion: "0.3.15", version: "9.0.0", date: null, body: null });
    expect(result).toEqual({ ok: false, stage: "unknown", error: "Unknown updater error", raw: "Unknown updater error" });
  });

  it("a refused download shows the classified error and keeps the release offered", async () => {
    host.respond("plugin:updater|check", () => ({ rid: 7, currentVersion: "0.3.15", version: "9.0.0", date: null, body: "notes" }));
    host.respond("plugin:updater|download_and_install", () => {
      throw "the update signature does not match the downloaded file";
    });
    await useUpdateStore.getState().checkForUpdateOnly();
    expect(useUpdateStore.getState().updateInfo?.version).toBe("9.0.0");
    await useUpdateStore.getState().downloadAndRelaunch();
    const state = useUpdateStore.getState();
    expect(state.isDownloading).toBe(false);
    expect(state.downloadError).toMatch(/^The downloaded update couldn't be verified/);
    expect(state.updateAvailable).toBe(true);
    expect(host.calls.some((c) => c.name === "plugin:process|restart")).toBe(false);
  });

  it("a failed check changes nothing, and a known update is not checked again", async () => {
    host.respond("plugin:updater|check", () => {
      throw "feed down";
    });
    await useUpdateStore.getState().checkForUpdateOnly();
    expect(useUpdateStore.getState().updateAvailable).toBe(false);
    useUpdateStore.setState({ updateAvailable: true });
    const before = host.calls.length;
    await useUpdateStore.getState().checkForUpdateOnly();
    expect(host.calls.length).toBe(before);
  });

  const seen: [string, Record<string, unknown>, string][] = [
    ["first start stores the running version", {}, "0.3.15"],
    ["an empty stored version counts as absent", { update: { lastSeenVersion: "" } }, "0.3.15"],
    ["a stored version stays", { update: { lastSeenVersion: "0.3.14" } }, "0.3.14"],
  ];
  it.each(seen)("%s", async (_name, settings, expected) => {
    vi.useFakeTimers();
    const { files } = fakeStores(host, { "proselane-settings.json": settings });
    await useUpdateStore.getState().initialize();
    await useUpdateStore.getState().initialize();
    vi.useRealTimers();
    expect(useUpdateStore.getState().lastSeenVersion).toBe(expected);
    expect((files["proselane-settings.json"]?.update as { lastSeenVersion: string } | undefined)?.lastSeenVersion ?? expected).toBe(expected);
    expect(host.calls.filter((c) => c.name === "plugin:updater|check")).toHaveLength(1);
  });
});
