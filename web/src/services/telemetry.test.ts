import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import {
  captureError,
  initTelemetry,
  isTelemetryConfigured,
  isTelemetryEnabled,
  reportPersistence,
  resetTelemetryForTests,
  scrubBreadcrumb,
  scrubData,
  scrubEvent,
  scrubString,
  setTelemetryEnabled,
  splitTagsAndExtras,
} from "./telemetry";

const DSN = "https://0123456789abcdef0123456789abcdef@crash.example/42";

let sent: { exception: { values: { value: string }[] }; tags?: object; extra?: object; breadcrumbs: { message?: string; data?: object }[] }[] = [];
beforeEach(() => {
  resetTelemetryForTests();
  installFakeHostkit();
  sent = [];
  vi.stubGlobal("fetch", async (_url: string, init: RequestInit) => {
    sent.push(JSON.parse(init.body as string));
    return new Response(null, { status: 200 });
  });
});
afterEach(() => uninstallFakeHostkit());

describe("scrubString", () => {
  const cases: [string, string][] = [
    ["at /Users/jane/Books/x.md", "at /Users/<user>/Books/x.md"],
    ["/home/bob and /home/carl/x", "/home/<user> and /home/<user>/x"],
    ["C:\\Users\\Ann Lee\\doc", "C:\\Users\\<user> Lee\\doc"],
    ["D:\\Users\\ann\\doc", "D:\\Users\\<user>\\doc"],
    ["nothing to do", "nothing to do"],
  ];
  it.each(cases)("%s", (input, output) => expect(scrubString(input)).toBe(output));
  it("leaves non-text values", () => expect(scrubString(42)).toBe(42));
});

describe("allowlists", () => {
  it("drops unlisted, null and undefined keys and keeps nested objects unfiltered", () => {
    expect(scrubData({ title: "secret", ok: null, kind: undefined, feature: { deep: "/home/x" }, view: "/home/me/p" })).toEqual({
      feature: { deep: "/home/x" },
      view: "/home/<user>/p",
    });
  });

  it("splits tags from extras and leaves an empty side out", () => {
    expect(splitTagsAndExtras({ feature: "persistence", action: "save", kind: "scene", durationMs: 12 })).toEqual({
      tags: { feature: "persistence", action: "save", kind: "scene" },
      extra: { durationMs: 12 },
    });
    expect(splitTagsAndExtras({ durationMs: 1 })).toEqual({ extra: { durationMs: 1 } });
  });

  it("scrubs events and fetch breadcrumbs", () => {
    const event = scrubEvent({ message: "/home/me", tags: { secret: "x", view: "write" }, breadcrumbs: [{ message: "/Users/me/a", data: { title: "t", ok: true } }] });
    expect(event).toEqual({ message: "/home/<user>", tags: { view: "write" }, breadcrumbs: [{ message: "/Users/<user>/a", data: { ok: true } }] });
    expect(scrubBreadcrumb({ category: "fetch", data: { url: "/home/me/x", method: "GET", body: "b" } }).data).toEqual({
      request_body_size: undefined,
      response_body_size: undefined,
      status_code: undefined,
      method: "GET",
      url: "/home/<user>/x",
    });
  });
});

describe("opt-in", () => {
  it("without an endpoint stays off and tells the native side false", () => {
    const host = installFakeHostkit();
    initTelemetry({ dsn: "", release: "0.3.15", environment: "" });
    setTelemetryEnabled(true);
    expect(isTelemetryEnabled()).toBe(false);
    expect(isTelemetryConfigured()).toBe(false);
    expect(host.calls).toEqual([{ name: "set_native_telemetry_enabled", args: { enabled: false } }]);
  });

  it("a second initTelemetry changes nothing", () => {
    initTelemetry({ dsn: "", release: "0.3.15", environment: "" });
    initTelemetry({ dsn: DSN, release: "0.3.15", environment: "" });
    expect(isTelemetryConfigured()).toBe(false);
  });

  it("sends nothing while off, and scrubbed reports once on", async () => {
    initTelemetry({ dsn: DSN, release: "0.3.15", environment: "" });
    captureError(new Error("early"));
    setTelemetryEnabled(true);
    reportPersistence("save", "scene", { idSuffix: "abc123", ok: false, durationMs: 3 });
    captureError(new Error("failed at /home/jane/book"), { feature: "persistence", action: "save", kind: "scene", durationMs: 12, title: "My Novel" });
    await Promise.resolve();
    expect(sent).toHaveLength(1);
    const report = sent[0]!;
    expect(report.exception.values[0]!.value).toBe("failed at /home/<user>/book");
    expect(report.tags).toEqual({ feature: "persistence", action: "save", kind: "scene" });
    expect(report.extra).toEqual({ durationMs: 12 });
    expect(report.breadcrumbs[0]).toMatchObject({ message: "save:scene", data: { action: "save", kind: "scene", sceneIdSuffix: "abc123", durationMs: 3, ok: false } });
  });
});
