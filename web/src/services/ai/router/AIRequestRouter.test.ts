// @vitest-environment node
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setAuthToken } from "../../api/apiClient";
import { type FakeService, startFakeService } from "../../../../../tests/fakes/makerService.mjs";

// The author's AI settings and the project log, as the router reads and writes them.
const settings = { key: "sk-test" as string | undefined, provider: "openai", model: "gpt-4o", topP: undefined as number | undefined, mode: "byok" };
vi.mock("../../aiSettings", () => ({
  getAIApiKey: () => settings.key,
  getAIProvider: () => settings.provider,
  getAIModel: () => settings.model,
  getAITopPForProvider: () => settings.topP,
  resolveEffectiveBillingMode: () => settings.mode,
}));
const log: { level: string; source: string; message: string; detail: Record<string, unknown> }[] = [];
vi.mock("../../analysis/analysisLog", () => ({
  logAnalysisEvent: async (level: string, source: string, message: string, detail: Record<string, unknown>) => {
    log.push({ level, source, message, detail });
  },
}));

let fake: FakeService;
let router: typeof import("./AIRequestRouter");

beforeAll(async () => {
  fake = await startFakeService();
  const hosts = Object.fromEntries(["anthropic", "google", "openai", "groq", "mistral", "openrouter", "together"].map((id) => [id, fake.url]));
  const page = globalThis as unknown as { window: unknown; __PROSELANE_CONFIG__: unknown };
  page.window = globalThis;
  page.__PROSELANE_CONFIG__ = { serviceBaseUrl: fake.url, aiProviderHosts: hosts, webSiteHost: "proselane.test" };
  router = await import("./AIRequestRouter");
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.requests.length = 0;
  log.length = 0;
  Object.assign(settings, { key: "sk-test", provider: "openai", model: "gpt-4o", topP: undefined, mode: "byok" });
});

const completion = (content: string) => ({ json: { choices: [{ message: { content } }], usage: { prompt_tokens: 11, completion_tokens: 7 } } });
const providerError = (status: number, message: string) => ({ status, json: { error: { message } } });
const bodies = (path: string) => fake.requestsTo(path).map((r) => r.json as Record<string, unknown>);

describe("own-key road", () => {
  it("answers no_api_key without a request or a log entry", async () => {
    settings.key = undefined;
    expect(await router.sendRequest("s", "u")).toEqual({
      ok: false,
      error: { code: "no_api_key", message: "No API key configured. Set your key in Settings → AI.", retryable: false },
    });
    settings.key = "k";
    settings.provider = "cohere";
    expect((await router.sendRequest("s", "u")).error).toEqual({ code: "unsupported_provider", message: 'Provider "cohere" is not yet supported.', retryable: false });
    expect(fake.requests).toHaveLength(0);
    expect(log).toHaveLength(0);
  });

  it("sends the chat-completions body with the bearer key and reads text and usage", async () => {
    fake.route("POST", "/v1/chat/completions", completion("Hello"));
    const result = await router.sendRequest("sys", "hi", { maxTokens: 100 });
    expect(result).toEqual({ ok: true, data: "Hello", usage: { inputTokens: 11, outputTokens: 7 } });
    const sent = fake.requestsTo("/v1/chat/completions")[0]!;
    expect(sent.headers.authorization).toBe("Bearer sk-test");
    expect(sent.json).toEqual({ model: "gpt-4o", max_tokens: 100, temperature: 0, messages: [{ role: "system", content: "sys" }, { role: "user", content: "hi" }] });
  });

  it("raises the token budget to the model's floor and takes the model's top-p when none is set", async () => {
    settings.provider = "together";
    settings.model = "moonshotai/Kimi-K2.5";
    fake.route("POST", "/v1/chat/completions", completion("{}"));
    await router.sendRequest("s", "u", { maxTokens: 1000 });
    expect(bodies("/v1/chat/completions")[0]).toMatchObject({ max_tokens: 16384, top_p: 0.95 });
    settings.model = "deepseek-ai/DeepSeek-V3";
    await router.sendRequest("s", "u");
    expect(bodies("/v1/chat/completions")[1]).not.toHaveProperty("top_p");
  });

  it("does not retry a 401; retries 429 three times and answers rate_limit", async () => {
    fake.route("POST", "/v1/chat/completions", providerError(401, "bad key"));
    expect((await router.sendRequest("s", "u")).error).toEqual({ code: "auth_error", message: "Invalid API key or insufficient permissions.", retryable: false });
    expect(fake.requestsTo("/v1/chat/completions")).toHaveLength(1);

    fake.requests.length = 0;
    fake.route("POST", "/v1/chat/completions", providerError(429, "slow down"));
    const started = Date.now();
    const result = await router.sendRequest("s", "u");
    expect(result.error).toMatchObject({ code: "rate_limit", retryable: true });
    expect(fake.requestsTo("/v1/chat/completions")).toHaveLength(3);
    // Two waits of 500 and 1000 ms; timers measured by the wall clock may end a few ms early.
    expect(Date.now() - started).toBeGreaterThanOrEqual(1500 - 20);
  });

  it("answers the second attempt after a 500 and logs start/error/start/ok", async () => {
    fake.route("POST", "/v1/chat/completions", [providerError(500, "boom"), completion("ok")]);
    const result = await router.sendRequest("s", "u");
    expect(result.data).toBe("ok");
    expect(log.map((e) => [e.message, e.detail.attempt])).toEqual([
      ["request.start", 0],
      ["request.error", 0],
      ["request.start", 1],
      ["request.ok", 1],
    ]);
    expect(log[1]!.detail).toMatchObject({ status: 500, code: "server_error", message: "Server error (500): boom", rawMessage: "boom" });
  });

  it("answers cancelled when the caller aborts during an attempt, with no error entry", async () => {
    fake.route("POST", "/v1/chat/completions", { stall: true });
    const controller = new AbortController();
    void fake.nextRequest("/v1/chat/completions").then(() => controller.abort());
    expect((await router.sendRequest("s", "u", { signal: controller.signal })).error).toMatchObject({ code: "cancelled" });
    expect(log.some((e) => e.message === "request.error")).toBe(false);
  });

  it("falls down the format ladder only on format refusals", async () => {
    const schema = { type: "object" };
    fake.route("POST", "/v1/chat/completions", [providerError(400, "response_format not supported"), providerError(400, "Invalid json mode"), completion("{}")]);
    await router.sendRequest("s", "u", { schema });
    const formats = bodies("/v1/chat/completions").map((b) => b.response_format ?? null);
    expect(formats).toEqual([{ type: "json_schema", json_schema: { name: "response", schema, strict: true } }, { type: "json_object" }, null]);
    expect(log.filter((e) => e.level === "warn").map((e) => e.message)).toEqual([
      'response_format "json_schema" rejected; falling back to "json_object"',
      'response_format "json_object" rejected; falling back to "none"',
    ]);

    fake.requests.length = 0;
    fake.route("POST", "/v1/chat/completions", providerError(400, "context too long"));
    expect((await router.sendRequest("s", "u", { schema })).error).toMatchObject({ code: "unknown", message: "context too long" });
    expect(fake.requestsTo("/v1/chat/completions")).toHaveLength(1);
  });

  it("puts the schema into Together's system prompt on every rung; Groq keeps a caller's format then none", async () => {
    settings.provider = "together";
    settings.model = "any";
    const schema = { type: "object", properties: { a: { type: "string" } } };
    fake.route("POST", "/v1/chat/completions", [providerError(422, "json_schema unsupported"), completion("{}")]);
    await router.sendRequest("Be brief.", "u", { schema });
    const systems = bodies("/v1/chat/completions").map((b) => (b.messages as { content: string }[])[0]!.content);
    const expected = `Be brief.\nRespond with valid JSON that conforms exactly to the following JSON Schema:\n\n${JSON.stringify(schema, null, 2)}\n\nReturn only the JSON object — no prose, no code fences.`;
    expect(systems).toEqual([expected, expected]);

    settings.provider = "groq";
    fake.route("POST", "/openai/v1/chat/completions", [providerError(400, "response_format bad"), completion("{}")]);
    await router.sendRequest("s", "u", { responseFormat: { type: "json_object" } });
    expect(bodies("/openai/v1/chat/completions").map((b) => b.response_format ?? null)).toEqual([{ type: "json_object" }, null]);
  });

  it("speaks the Anthropic and Gemini shapes; Gemini chat is flattened", async () => {
    settings.provider = "anthropic";
    settings.model = "claude-sonnet-4-6";
    fake.route("POST", "/v1/messages", { json: { content: [{ type: "text", text: "A" }, { type: "tool_use" }, { type: "text", text: "B" }], usage: { input_tokens: 3, output_tokens: 2 } } });
    expect(await router.sendRequest("sys", "u", { schema: { type: "object" } })).toEqual({ ok: true, data: "AB", usage: { inputTokens: 3, outputTokens: 2 } });
    const anthropic = fake.requestsTo("/v1/messages")[0]!;
    expect(anthropic.headers["x-api-key"]).toBe("sk-test");
    expect(anthropic.headers["anthropic-version"]).toBe("2023-06-01");
    expect(anthropic.json).toEqual({ model: "claude-sonnet-4-6", max_tokens: 4096, temperature: 0, system: "sys", messages: [{ role: "user", content: "u" }] });

    settings.provider = "google";
    settings.model = "gemini-2.0-flash";
    fake.route("POST", "/v1beta/models/gemini-2.0-flash:generateContent", {
      json: { candidates: [{ content: { parts: [{ text: "G" }] } }], usageMetadata: { promptTokenCount: 5, candidatesTokenCount: 1 } },
    });
    const chat = await router.sendChatMessages("sys", [
      { role: "user", content: "Hi" },
      { role: "assistant", content: "Hello" },
    ]);
    expect(chat).toEqual({ ok: true, data: "G", usage: { inputTokens: 5, outputTokens: 1 } });
    const gemini = fake.requestsTo("/v1beta/models/gemini-2.0-flash:generateContent")[0]!;
    expect(gemini.headers["x-goog-api-key"]).toBe("sk-test");
    expect(gemini.json).toEqual({
      systemInstruction: { parts: [{ text: "sys" }] },
      contents: [{ role: "user", parts: [{ text: "user: Hi\n\nassistant: Hello" }] }],
      generationConfig: { temperature: 0.5, maxOutputTokens: 4096 },
    });
  });

  it("reports an unreachable provider as a network error after three attempts", async () => {
    const gone = await startFakeService();
    const url = gone.url;
    await gone.close();
    const config = (globalThis as unknown as { __PROSELANE_CONFIG__: { aiProviderHosts: Record<string, string> } }).__PROSELANE_CONFIG__;
    const saved = config.aiProviderHosts.openai!;
    config.aiProviderHosts.openai = url;
    try {
      expect((await router.sendRequest("s", "u")).error).toMatchObject({ code: "network_error", retryable: true });
      expect(log.filter((e) => e.message === "request.start")).toHaveLength(3);
    } finally {
      config.aiProviderHosts.openai = saved;
    }
  });
});

describe("hosted road", () => {
  beforeEach(() => setAuthToken("token-1"));
  afterEach(() => setAuthToken(null));

  it("says that an account is needed, and sends nothing, while nobody is signed in", async () => {
    setAuthToken(null);
    const result = await router.sendPlatformRequest("m2_scene", {});
    expect(result.error).toMatchObject({ code: "sign_in_required", message: router.signInNeeded("This AI action") });
    expect(fake.requestsTo("/api/v1/ai/analyze")).toHaveLength(0);
  });

  it("posts type and payload and answers the service's record", async () => {
    fake.route("POST", "/api/v1/ai/analyze", { json: { data: { summary: "x" }, usage: { inputTokens: 1, outputTokens: 2 } } });
    expect(await router.sendPlatformRequest("m2_scene", { id: 1 })).toEqual({ ok: true, data: { summary: "x" }, usage: { inputTokens: 1, outputTokens: 2 } });
    expect(fake.requestsTo("/api/v1/ai/analyze")[0]!.json).toEqual({ type: "m2_scene", payload: { id: 1 } });
  });

  it("answers cancelled, not the client's time-out, when the caller aborts", async () => {
    fake.route("POST", "/api/v1/ai/analyze", { stall: true });
    const controller = new AbortController();
    void fake.nextRequest("/api/v1/ai/analyze").then(() => controller.abort());
    expect((await router.sendPlatformRequest("chat", {}, { signal: controller.signal })).error).toMatchObject({ code: "cancelled" });
  });

  it.each([
    ["chunks then done with a structured value", ['{"t":"chunk","d":"Hel"}\n{"t":"chunk","d":"lo"}\n', '{"t":"done","d":{"text":"final"}}\n'], { ok: true, data: { text: "final" } }],
    ["chunks and no done", ['{"t":"chunk","d":"partial"}\n'], { ok: false, error: { code: "stream_closed", message: "The stream ended before the response was complete.", retryable: true } }],
    ["an error event after a chunk", ['{"t":"chunk","d":"x"}\n{"t":"error","e":{"code":"overloaded","message":"Busy","retryable":true}}\n'], { ok: false, error: { code: "overloaded", message: "Busy", retryable: true } }],
  ])("a stream of %s", async (_name, chunks, expected) => {
    fake.route("POST", "/api/v1/ai/stream", { chunks });
    const seen: string[] = [];
    const result = await router.sendPlatformStreamingRequest("rewrite_scene", {}, {
      onChunk: (_delta, text) => {
        seen.push(text);
        throw new Error("a broken display callback");
      },
    });
    expect(result).toEqual(expected);
    expect(seen.length).toBeGreaterThan(0);
  });
});

describe("adapter deadlines", () => {
  it("a reply slower than the time-out fails with the time-out message and a late reply changes nothing", async () => {
    const { withAbortAndTimeout } = await import("./providers/Provider");
    let late: (value: string) => void = () => {};
    const pending = withAbortAndTimeout(() => new Promise<string>((resolve) => (late = resolve)), undefined, 20);
    await expect(pending).rejects.toThrow("Request timed out (timeout)");
    late("too late");
    await expect(pending).rejects.toThrow("Request timed out (timeout)");
    expect(router.normalizeError(new Error("Request timed out (timeout)"))).toEqual({ code: "timeout", message: "Request timed out.", retryable: true });
  });
});
