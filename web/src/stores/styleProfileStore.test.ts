import { beforeEach, describe, expect, it, vi } from "vitest";

const ai = vi.hoisted(() => ({ platform: false, key: "sk-test" as string | undefined, reply: null as unknown, sent: [] as unknown[][] }));
vi.mock("../services/ai/router/AIRequestRouter", () => ({
  isPlatformMode: () => ai.platform,
  sendRequest: vi.fn(async (...args: unknown[]) => (ai.sent.push(args), ai.reply)),
  sendPlatformRequest: vi.fn(async (...args: unknown[]) => (ai.sent.push(args), ai.reply)),
}));
vi.mock("../services/aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => ai.key }));

import { createSceneRecord } from "../services/project/manuscript";
import { useEditorStore } from "./editorStore";
import { useStyleProfileStore } from "./styleProfileStore";
import { registerFlush } from "./unsavedWork";

const PROFILE = { voice: { summary: "Close third." }, tone: { dominant: "wry" } };
const scenes = (...contents: string[]) => contents.map((content, i) => createSceneRecord({ id: `s${i}`, chapterId: "c1", order: i, content }));
const s = () => useStyleProfileStore.getState();

beforeEach(() => {
  s().resetStyleProfile();
  ai.platform = false;
  ai.key = "sk-test";
  ai.sent = [];
  ai.reply = { ok: true, data: "```json\n" + JSON.stringify(PROFILE) + "\n```" };
  useEditorStore.setState({ scenes: scenes("<p>One.</p>", "", "<p>Two.</p>") });
});

describe("the style profile's versions", () => {
  it("counts up, refuses a frozen profile and continues after unfreezing", async () => {
    await s().generateESP("initial");
    expect(s().currentESP).toMatchObject({ ...PROFILE, version: 1, lifecycle: "creation" });
    expect(ai.sent[0]![1]).toBe("Generate a comprehensive style profile from the following manuscript sample.\n\n--- MANUSCRIPT TEXT ---\nOne.\n\n---\n\nTwo.\n--- END MANUSCRIPT TEXT ---");
    await s().generateESP("refresh");
    expect(s().espVersion).toBe(2);
    s().freezeCurrentESP();
    await s().generateESP("refresh");
    expect(s().espError).toBe("ESP is frozen and cannot be updated");
    expect(s().espVersion).toBe(2);
    s().unfreezeCurrentESP();
    expect(s().espLifecycle).toBe("unfreeze");
    await s().generateESP("refresh");
    expect(s()).toMatchObject({ espVersion: 3, espLifecycle: "creation", espError: null });
  });

  it.each([
    ["empty scenes", () => useEditorStore.setState({ scenes: scenes("", "<p> </p>") }), "No manuscript text available"],
    ["a bare string", () => (ai.reply = { ok: true, data: '"just words"' }), "ESP response must be a JSON object"],
    ["prose", () => (ai.reply = { ok: true, data: "Your style is lovely." }), "Failed to parse ESP response as JSON"],
    ["a hosted list", () => ((ai.platform = true), (ai.reply = { ok: true, data: [1, 2] })), "ESP response must be a JSON object"],
  ])("fails on %s", async (_what, arrange, message) => {
    arrange();
    await s().generateESP("initial");
    expect(s().espError).toBe(message);
    expect(s().currentESP).toBeNull();
  });

  it("reads a drift report with drift_level and needs a profile first", async () => {
    await s().detectDrift("s0");
    expect(s().driftError).toBe("No ESP generated — generate one first");
    await s().generateESP("initial");
    ai.reply = { ok: true, data: JSON.stringify({ drift_level: "moderate", deviations: "none" }) };
    await s().detectDrift("s0");
    expect(s().driftReport).toEqual({ driftLevel: "moderate", summary: "", deviations: [] });
    expect(s().driftLevel).toBe("moderate");
  });

  it("takes the hosted profile and reports as they come", async () => {
    ai.platform = true;
    ai.reply = { ok: true, data: { voice: "plain", version: 9, extra: [1] } };
    await s().generateESP("initial");
    expect(s().currentESP).toMatchObject({ voice: "plain", extra: [1], version: 1, lifecycle: "creation" });
    ai.reply = { ok: true, data: { drift_level: "major", deviations: "none" } };
    await s().detectDrift("s0");
    expect([s().driftReport, s().driftLevel]).toEqual([{ drift_level: "major", deviations: "none" }, null]);
    ai.reply = { ok: true, data: "Reads like the profile." };
    await s().detectDrift("s0");
    expect([s().driftReport, s().driftLevel, s().driftError]).toEqual(["Reads like the profile.", null, null]);
  });

  it("records a conflict when two presets set the same dimension; ignores invalid ones", () => {
    s().addPreset({ id: "a", name: "A", priority: 1, fields: { voice: { formality: "sparse" } } });
    s().addPreset({ id: "bad", name: "Bad", priority: 1, fields: { plot: {} } } as never);
    s().addPreset({ id: "b", name: "B", priority: 5, fields: { voice: { formality: "lyrical" } } });
    expect(s().activePresets.map((p) => p.id)).toEqual(["a", "b"]);
    expect(s().presetConflicts).toEqual([{ type: "direct", dimension: "voice", presetA: "a", presetB: "b", priorityA: 1, priorityB: 5 }]);
  });
});

describe("typing the editor still holds", () => {
  it("reaches the profile and the drift requests", async () => {
    const unregister = registerFlush(() => useEditorStore.getState().updateSceneContent("s0", "<p>The last words typed.</p>", 4));
    try {
      await s().generateESP("initial");
      expect(JSON.stringify(ai.sent.at(-1))).toContain("The last words typed.");
      useEditorStore.getState().updateSceneContent("s0", "<p>One.</p>", 1);
      ai.reply = { ok: true, data: JSON.stringify({ driftLevel: "low", findings: [] }) };
      await s().detectDrift("s0");
      expect(JSON.stringify(ai.sent.at(-1))).toContain("The last words typed.");
    } finally {
      unregister();
    }
  });
});
