import { describe, expect, it, vi } from "vitest";

const state = vi.hoisted(() => ({ platform: true, token: null as string | null, key: undefined as string | undefined }));
vi.mock("./router/AIRequestRouter", async (original) => ({ ...(await original<object>()), isPlatformMode: () => state.platform }));
vi.mock("../api/apiClient", async (original) => ({ ...(await original<object>()), getAuthToken: () => state.token }));
vi.mock("../aiSettings", async (original) => ({ ...(await original<object>()), getAIApiKey: () => state.key }));

import { aiAccessMissing } from "./aiAccess";

describe("what an AI feature lacks", () => {
  it.each([
    ["hosted, signed out", true, null, undefined, /^Proofread needs a Proselane account: sign in to use it, or add your own AI provider key/],
    ["hosted, signed in", true, "t-1", undefined, null],
    ["own key, none set", false, "t-1", undefined, /^Proofread needs your AI provider key: add it in Settings → AI Writing/],
    ["own key, set", false, null, "sk-1", null],
  ])("%s", (_, platform, token, key, expected) => {
    Object.assign(state, { platform, token, key });
    const missing = aiAccessMissing("Proofread");
    if (expected === null) expect(missing).toBeNull();
    else expect(missing).toMatch(expected as RegExp);
  });
});
