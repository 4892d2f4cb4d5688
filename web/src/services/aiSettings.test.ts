import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { fakeStores } from "../test/fakeStore";

const SETTINGS = "proselane-settings.json";
let host: FakeHostkit;
let secrets: Map<string, string>;

function start(settings: Record<string, unknown>, failing: Set<string> = new Set()) {
  host = installFakeHostkit();
  const { files } = fakeStores(host, { [SETTINGS]: settings });
  secrets = new Map();
  host
    .respond("plugin:credentials|get", ({ account }) => {
      if (failing.has(account as string)) throw "credential store locked";
      return secrets.get(account as string) ?? null;
    })
    .respond("plugin:credentials|set", ({ account, secret }) => {
      if (failing.has(account as string)) throw "credential store locked";
      secrets.set(account as string, secret as string);
      return null;
    })
    .respond("plugin:credentials|delete", ({ account }) => secrets.delete(account as string));
  return files;
}

const load = async () => {
  vi.resetModules();
  const settings = await import("./aiSettings");
  await settings.initializeAISettingsAsync();
  return settings;
};
const settled = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => {}));
afterEach(() => {
  uninstallFakeHostkit();
  vi.restoreAllMocks();
});

describe("AI settings", () => {
  it("stores the last key typed, one write at a time, whatever order the store would answer in", async () => {
    start({});
    let inFlight = 0;
    let most = 0;
    host.respond("plugin:credentials|set", async ({ account, secret }) => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      // The shorter the key, the later its answer: written at once, the first would land last.
      await new Promise((r) => setTimeout(r, 12 - (secret as string).length * 2));
      secrets.set(account as string, secret as string);
      inFlight -= 1;
      return null;
    });
    const s = await load();
    for (const key of ["s", "sk", "sk-", "sk-k", "sk-ke", "sk-key"]) s.saveAIApiKeyForProvider("openai", key);
    await vi.waitFor(() => expect(host.calls.filter((c) => c.name === "plugin:credentials|set")).toHaveLength(6));
    await vi.waitFor(() => expect(inFlight).toBe(0));
    expect(secrets.get("aiApiKey_openai")).toBe("sk-key");
    expect(most).toBe(1);
  });

  it("takes an empty stored provider or model as unset", async () => {
    start({ aiProvider: "", aiModel: "", aiBillingMode: "byok" });
    const s = await load();
    expect([s.getAIProvider(), s.getAIModel(), s.getCurrentModelKey()]).toEqual(["anthropic", "claude-sonnet-4-6", "byok:anthropic:claude-sonnet-4-6"]);
  });

  it("moves a legacy key into the credential store and out of the file", async () => {
    const files = start({ aiApiKey: "sk-ant-legacy", aiApiKey_openai: "sk-open" });
    const s = await load();
    expect(s.getAIApiKeyForProvider("anthropic")).toBe("sk-ant-legacy");
    expect(s.getAIApiKeyForProvider("openai")).toBe("sk-open");
    expect(secrets.get("aiApiKey_anthropic")).toBe("sk-ant-legacy");
    expect(Object.keys(files[SETTINGS]!)).toEqual([]);
    expect(s.resolveEffectiveBillingMode()).toBe("platform");
  });

  it("warns once with the load message and keeps what was read before the failure", async () => {
    start({ aiProvider: "groq", aiTopP_anthropic: 0.8 }, new Set(["aiApiKey_openai"]));
    secrets.set("aiApiKey_anthropic", "sk-a");
    const s = await load();
    expect(s.getAIProvider()).toBe("groq");
    expect(s.getAIApiKeyForProvider("anthropic")).toBe("sk-a");
    expect(s.getAITopPForProvider("anthropic")).toBe(0.8);
    const warnings = vi.mocked(console.warn).mock.calls.map((call) => call[0]);
    expect(warnings).toEqual(["Failed to load AI settings:"]);
  });

  it("names the setting whose background write failed", async () => {
    start({});
    const s = await load();
    host.respond("plugin:credentials|set", () => {
      throw "credential store locked";
    });
    s.saveAIApiKeyForProvider("mistral", "key-1");
    s.saveAITopPForProvider("groq", "0.9" as unknown as number);
    await settled();
    await settled();
    expect(s.getAIApiKeyForProvider("mistral")).toBe("key-1");
    expect(s.getAITopPForProvider("groq")).toBeUndefined();
    expect(vi.mocked(console.warn).mock.calls.map((call) => call[0])).toEqual(['Failed to save AI setting "aiApiKey_mistral":']);
  });
});
