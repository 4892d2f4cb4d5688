import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initTelemetry, resetTelemetryForTests } from "./services/telemetry";
import { startPage } from "./startup";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "./test/fakeHostkit";
import { fakeStores } from "./test/fakeStore";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

let host: FakeHostkit;
beforeEach(() => {
  resetTelemetryForTests();
  host = installFakeHostkit();
});
afterEach(() => uninstallFakeHostkit());

const nativeFlags = () =>
  host.calls.filter((c) => c.name === "set_native_telemetry_enabled").map((c) => (c.args as { enabled: boolean }).enabled);

describe("crash-report opt-in at start", () => {
  // Only the JSON value true opts in, and only in a build with an endpoint.
  const cases: [string, Record<string, unknown>, boolean, boolean][] = [
    ["boolean true with an endpoint", { telemetryEnabled: true }, true, true],
    ["the text 'true'", { telemetryEnabled: "true" }, true, false],
    ["false", { telemetryEnabled: false }, true, false],
    ["absent", {}, true, false],
    ["boolean true without an endpoint", { telemetryEnabled: true }, false, false],
  ];
  it.each(cases)("%s", async (_name, settings, withEndpoint, expected) => {
    fakeStores(host, { "proselane-settings.json": settings });
    if (withEndpoint) initTelemetry({ dsn: "https://0123456789abcdef0123456789abcdef@crash.example/42", release: "0.3.15", environment: "" });
    startPage();
    await flush();
    await flush();
    expect(nativeFlags()).toEqual([expected]);
  });
});
