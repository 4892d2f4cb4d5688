import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { fakeStores } from "../test/fakeStore";

const warnings = () => vi.mocked(console.warn).mock.calls.map((call) => call[0]);
const settled = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => {}));
afterEach(() => {
  uninstallFakeHostkit();
  vi.restoreAllMocks();
});

describe("narration settings", () => {
  it("warns when the start-up read fails and names the setting whose write failed", async () => {
    const host = installFakeHostkit();
    fakeStores(host, { "proselane-settings.json": { narrationProvider: "openai" } });
    host.respond("plugin:credentials|get", () => {
      throw "credential store locked";
    });
    vi.resetModules();
    const narration = await import("./narrationSettings");
    await narration.initializeNarrationSettingsAsync();
    expect(narration.getNarrationProvider()).toBe("openai");
    expect(warnings()).toEqual(["Failed to load narration settings:"]);

    host.respond("plugin:credentials|set", () => {
      throw "credential store locked";
    });
    host.respond("plugin:store|save", () => {
      throw "disk full";
    });
    narration.saveElevenLabsApiKey("xi-1");
    narration.saveNarrationSpeed(1.25);
    await settled();
    await settled();
    expect(narration.getElevenLabsApiKey()).toBe("xi-1");
    expect(narration.getNarrationSpeed()).toBe(1.25);
    expect(warnings().slice(1).sort()).toEqual(['Failed to save narration setting "narrationElevenLabsKey":', 'Failed to save narration setting "narrationSpeed":']);
  });
});
