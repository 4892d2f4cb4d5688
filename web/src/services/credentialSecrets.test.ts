import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { fakeStores } from "../test/fakeStore";

// The settings that keep a key typed by the author in the credential store.
const keyed = [
  {
    name: "an AI provider's key",
    account: "aiApiKey_openai",
    async load() {
      const s = await import("./aiSettings");
      return { init: s.initializeAISettingsAsync, save: (k: string) => s.saveAIApiKeyForProvider("openai", k), get: () => s.getAIApiKeyForProvider("openai") };
    },
  },
  {
    name: "the narration key",
    account: "narrationElevenLabsKey",
    async load() {
      const s = await import("./narrationSettings");
      return { init: s.initializeNarrationSettings, save: s.saveElevenLabsApiKey, get: s.getElevenLabsApiKey };
    },
  },
];

let host: FakeHostkit;
let secrets: Map<string, string>;

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.resetModules();
  host = installFakeHostkit();
  fakeStores(host, { "proselane-settings.json": {} });
  secrets = new Map();
  host
    .respond("plugin:credentials|get", ({ account }) => secrets.get(account as string) ?? null)
    .respond("plugin:credentials|delete", ({ account }) => secrets.delete(account as string));
});
afterEach(() => {
  uninstallFakeHostkit();
  vi.restoreAllMocks();
});

describe.each(keyed)("$name", ({ account, load }) => {
  it("is stored as last typed, one write at a time, whatever order the store would answer in", async () => {
    let inFlight = 0;
    let most = 0;
    host.respond("plugin:credentials|set", async ({ account: a, secret }) => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      // The shorter the key, the later its answer: written at once, the first would land last.
      await new Promise((r) => setTimeout(r, 12 - (secret as string).length * 2));
      secrets.set(a as string, secret as string);
      inFlight -= 1;
      return null;
    });
    const s = await load();
    await s.init();
    for (const key of ["s", "sk", "sk-", "sk-k", "sk-ke", "sk-key"]) s.save(key);
    await vi.waitFor(() => expect(host.calls.filter((c) => c.name === "plugin:credentials|set")).toHaveLength(6));
    await vi.waitFor(() => expect(inFlight).toBe(0));
    expect(secrets.get(account)).toBe("sk-key");
    expect(most).toBe(1);
  });

  it("keeps a key typed while the start-up read of the store still runs", async () => {
    secrets.set(account, "sk-old");
    let answer: (() => void) | undefined;
    host.respond("plugin:credentials|get", async ({ account: a }) => {
      const value = secrets.get(a as string) ?? null;
      if (a === account) await new Promise<void>((r) => (answer = r));
      return value;
    });
    host.respond("plugin:credentials|set", ({ account: a, secret }) => {
      secrets.set(a as string, secret as string);
      return null;
    });
    const s = await load();
    const started = s.init();
    await vi.waitFor(() => expect(answer).toBeDefined());
    s.save("sk-new");
    answer!();
    await started;
    expect(s.get()).toBe("sk-new");
    await vi.waitFor(() => expect(secrets.get(account)).toBe("sk-new"));
  });
});
