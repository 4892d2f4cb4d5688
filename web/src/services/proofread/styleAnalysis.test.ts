import { beforeEach, describe, expect, it, vi } from "vitest";

const ai = vi.hoisted(() => ({ platform: false, key: "sk-test" as string | undefined, reply: null as unknown, sent: [] as unknown[][] }));
vi.mock("../ai/router/AIRequestRouter", () => ({
  isPlatformMode: () => ai.platform,
  sendRequest: vi.fn(async (...args: unknown[]) => (ai.sent.push(args), ai.reply)),
  sendPlatformRequest: vi.fn(async (...args: unknown[]) => (ai.sent.push(args), ai.reply)),
}));
vi.mock("../aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => ai.key }));

import { runStyleAnalysis } from "./styleAnalysis";

const LONG = "<p>" + "The rain fell on the quiet harbour and the boats rocked. ".repeat(4) + "</p>";

beforeEach(() => {
  ai.platform = false;
  ai.key = "sk-test";
  ai.sent = [];
  ai.reply = { ok: true, data: '{"issues": []}' };
});

describe("runStyleAnalysis", () => {
  it("refuses a 99-character selection even in a long scene", async () => {
    expect(await runStyleAnalysis({ content: LONG }, { selectionText: "x".repeat(99) })).toEqual({ ok: false, issues: [], error: "Scene too short for style analysis." });
    expect(ai.sent).toEqual([]);
  });

  it("sends the scene with its context, and a hosted selection with its payload", async () => {
    expect(await runStyleAnalysis({ content: LONG, pov: null, purpose: [] })).toEqual({ ok: true, issues: [] });
    const user = ai.sent[0]![1] as string;
    expect(user.startsWith("## Scene Context\n\n## Scene Text\n<<<SCENE_START>>>\nThe rain fell")).toBe(true);
    ai.platform = true;
    const selection = "y".repeat(120);
    await runStyleAnalysis({ content: LONG, pov: "Mara", purpose: ["Setup"] }, { selectionText: selection });
    expect(ai.sent[1]!.slice(0, 2)).toEqual(["proofread", { sceneText: selection, selectionText: selection, sceneMetadata: { pov: "Mara", purpose: ["Setup"] }, espData: null }]);
  });

  it.each([
    [undefined, false, { content: LONG }, "No API key configured."],
    ["sk", false, null, "Scene not found."],
  ])("key %s: fails with %s", async (key, platform, scene, error) => {
    ai.key = key;
    ai.platform = platform;
    expect(await runStyleAnalysis(scene)).toEqual({ ok: false, issues: [], error });
  });
});
