import { chunkText, ELEVENLABS_MAX_CHARS, OPENAI_TTS_MAX_CHARS } from "@proselane/shared/services/narration";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { audioAnswer, type FakeService, startFakeService } from "../../../../tests/fakes/makerService.mjs";
import { cleanTextForSpeech } from "./speechText";
import { setAuthToken } from "../api/apiClient";

const ai = { mode: "byok", openaiKey: "" };
vi.mock("../aiSettings", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../aiSettings")>()),
  resolveEffectiveBillingMode: () => ai.mode,
  getAIApiKeyForProvider: (id: string) => (id === "openai" ? ai.openaiKey : ""),
}));

describe("cleanTextForSpeech", () => {
  it.each([
    ["a full stop between paragraphs", "<p>First line</p><p>Second line.</p>", "First line.\n\nSecond line."],
    ["no second stop after punctuation", "<p>Done!</p><p>Next…</p>", "Done!\n\nNext…"],
    ["nested blocks make one break", "<ul><li>One</li><li>Two</li></ul>", "One.\n\nTwo."],
    ["references decoded, blanks folded", "<p>Tom &amp;  Jerry&nbsp;ran</p>", "Tom & Jerry\u00a0ran."],
    ["only an image", '<p><img src="x.png"></p><p></p>', ""],
    ["plain selected text", "Alpha beta\r\n\r\nGamma", "Alpha beta.\n\nGamma"],
  ])("%s", (_n, html, spoken) => {
    expect(cleanTextForSpeech(html)).toBe(spoken);
  });
});

describe("chunkText", () => {
  it("keeps a text of the limit whole and cuts one code unit more", () => {
    const at = "a ".repeat(OPENAI_TTS_MAX_CHARS / 2);
    expect(chunkText(at, OPENAI_TTS_MAX_CHARS)).toHaveLength(1);
    expect(chunkText(`${at}b`, OPENAI_TTS_MAX_CHARS)).toHaveLength(2);
  });

  it("cuts at the latest sentence end past 40 %, else at the last space, else at the limit", () => {
    const early = `${"x".repeat(998)}. ${"word ".repeat(1000)}`;
    const pieces = chunkText(early, ELEVENLABS_MAX_CHARS);
    expect(pieces[0]!.length).toBeGreaterThan(4400);
    expect(pieces[0]!.endsWith("word")).toBe(true);
    const late = `${"y".repeat(3000)}\n\n${"z".repeat(500)}. ${"w".repeat(2000)}`;
    expect(chunkText(late, ELEVENLABS_MAX_CHARS)[0]).toBe(`${"y".repeat(3000)}\n\n${"z".repeat(500)}.`);
    const solid = "q".repeat(9000);
    expect(chunkText(solid, ELEVENLABS_MAX_CHARS).map((p) => p.length)).toEqual([4500, 4500]);
  });
});

let fake: FakeService;
let narration: typeof import("./narrationService");
let settings: typeof import("../narrationSettings");
let store: typeof import("../../stores/narrationStore");

beforeAll(async () => {
  fake = await startFakeService();
  const page = globalThis as unknown as { __PROSELANE_CONFIG__: unknown };
  page.__PROSELANE_CONFIG__ = { serviceBaseUrl: fake.url, aiProviderHosts: { openai: fake.url, elevenlabs: fake.url } };
  narration = await import("./narrationService");
  settings = await import("../narrationSettings");
  store = await import("../../stores/narrationStore");
});
afterAll(() => fake.close());
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  fake.requests.length = 0;
  Object.assign(ai, { mode: "byok", openaiKey: "" });
  settings.saveNarrationProvider("elevenlabs");
  settings.saveElevenLabsApiKey("");
  settings.saveNarrationSpeed(1);
  // Hosted narration is for a signed-in author.
  setAuthToken("token");
});

const bytes = async (blob: Blob) => Array.from(new Uint8Array(await blob.arrayBuffer()));

describe("generateNarration", () => {
  it("speaks with ElevenLabs piece by piece and joins the audio in order", async () => {
    settings.saveElevenLabsApiKey("xi-key");
    fake.route("POST", "/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM", [audioAnswer(new Uint8Array([1, 2])), audioAnswer(new Uint8Array([3]))]);
    const blob = await narration.generateNarration(`<p>${"Sentence here. ".repeat(400)}</p>`);
    expect(blob.type).toBe("audio/mpeg");
    expect(await bytes(blob)).toEqual([1, 2, 3]);
    const sent = fake.requestsTo("/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM");
    expect(sent).toHaveLength(2);
    expect(sent[0]!.headers["xi-api-key"]).toBe("xi-key");
    expect(sent[0]!.json).toMatchObject({ model_id: "eleven_multilingual_v2", voice_settings: { stability: 0.5, similarity_boost: 0.75 } });
    expect(sent[0]!.json).not.toHaveProperty("speed");
  });

  it("falls back to OpenAI speech with its first voice when the ElevenLabs voice is set but no ElevenLabs key", async () => {
    ai.openaiKey = "sk-open";
    settings.saveNarrationVoiceId("pNInz6obpgDQGcFmaJgB");
    settings.saveNarrationSpeed(1.25);
    expect(settings.resolveNarrationRoute()).toBe("openai");
    fake.route("POST", "/v1/audio/speech", audioAnswer(new Uint8Array([9])));
    await narration.generateNarration("<p>Hello there</p>");
    const sent = fake.requestsTo("/v1/audio/speech")[0]!;
    expect(sent.headers.authorization).toBe("Bearer sk-open");
    expect(sent.json).toEqual({ model: "tts-1-hd", input: "Hello there.", voice: "nova", speed: 1.25, response_format: "mp3" });
  });

  it("sends the whole text to the hosted service with an OpenAI voice when no key is held", async () => {
    ai.mode = "platform";
    fake.route("POST", "/api/v1/ai/narrate", audioAnswer(new Uint8Array([7, 7])));
    expect(await bytes(await narration.generateNarration("<p>One</p><p>Two</p>"))).toEqual([7, 7]);
    expect(fake.requestsTo("/api/v1/ai/narrate")[0]!.json).toEqual({ text: "One.\n\nTwo.", voice: "nova", speed: 1 });
  });

  it("without an account or a key says that signing in or a key is needed, and sends nothing", async () => {
    ai.mode = "platform";
    setAuthToken(null);
    await expect(narration.generateNarration("<p>One</p>")).rejects.toThrow(narration.NARRATION_SIGN_IN_NEEDED);
    expect(narration.NARRATION_SIGN_IN_NEEDED).toMatch(/sign in.*own OpenAI or ElevenLabs key/);
    expect(fake.requestsTo("/api/v1/ai/narrate")).toEqual([]);
  });

  it.each([
    ["ElevenLabs detail message", { detail: { message: "quota exceeded" } }, "quota exceeded"],
    ["ElevenLabs detail text", { detail: "bad voice" }, "bad voice"],
    ["ElevenLabs status", {}, "ElevenLabs error 500"],
  ])("reports %s", async (_n, json, message) => {
    settings.saveElevenLabsApiKey("xi-key");
    fake.route("POST", "/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM", { status: 500, json });
    await expect(narration.generateNarration("<p>Hi</p>")).rejects.toThrow(message);
  });

  it("reports OpenAI and hosted failures and an empty scene", async () => {
    ai.openaiKey = "sk-open";
    fake.route("POST", "/v1/audio/speech", { status: 400, json: { error: { message: "voice unknown" } } });
    await expect(narration.generateNarration("<p>Hi</p>")).rejects.toThrow("voice unknown");
    fake.route("POST", "/v1/audio/speech", { status: 503, body: "down" });
    await expect(narration.generateNarration("<p>Hi</p>")).rejects.toThrow("OpenAI TTS error 503");
    ai.mode = "platform";
    fake.route("POST", "/api/v1/ai/narrate", { status: 402, json: { error: { code: "quota", message: "Out of credits", retryable: false } } });
    await expect(narration.generateNarration("<p>Hi</p>")).rejects.toThrow("Out of credits");
    await expect(narration.generateNarration("<p><img src='a.png'></p>")).rejects.toThrow("The scene has no text content to narrate.");
  });
});

describe("useNarrationStore", () => {
  const s = () => store.useNarrationStore.getState();

  it("records what the audio was made from and tells scene, content and voice staleness apart", async () => {
    ai.mode = "platform";
    fake.route("POST", "/api/v1/ai/narrate", audioAnswer());
    await s().generate("s1", "<p>Text</p>", { voiceId: "nova", provider: "platform" });
    expect(s()).toMatchObject({ sceneId: "s1", contentFingerprint: "11:<p>Text</p>", voiceId: "nova", provider: "platform", isGenerating: false, error: null });
    expect(s().audioUrl).toMatch(/^blob:/);
    expect(s().isStaleFor("s1", "<p>Text</p>", { voiceId: "nova", provider: "platform" })).toBeNull();
    expect(s().isStaleFor("s2", "<p>Text</p>", {})).toBe("scene");
    expect(s().isStaleFor("s1", "<p>Text!</p>", {})).toBe("content");
    expect(s().isStaleFor("s1", "<p>Text</p>", { voiceId: "onyx" })).toBe("voice");
    expect(s().isStaleFor("s1", "<p>Text</p>", { provider: "openai" })).toBe("voice");
    s().clear();
    expect(s().audioUrl).toBeNull();
  });

  it("shows a failure, and a cancellation quietly, dropping the old audio either way", async () => {
    ai.mode = "platform";
    fake.route("POST", "/api/v1/ai/narrate", [audioAnswer(), { status: 500, json: { error: { code: "server_error", message: "Boom", retryable: true } } }, { stall: true }]);
    await s().generate("s1", "<p>A</p>", { voiceId: "nova", provider: "platform" });
    await s().generate("s1", "<p>A</p>", { voiceId: "nova", provider: "platform" });
    expect(s()).toMatchObject({ audioUrl: null, error: "Boom", isGenerating: false });
    void fake.nextRequest("/api/v1/ai/narrate").then(() => s().cancel());
    const running = s().generate("s1", "<p>A</p>", { voiceId: "nova", provider: "platform" });
    expect(s().isGenerating).toBe(true);
    await running;
    expect(s()).toMatchObject({ audioUrl: null, error: null, isGenerating: false, abortController: null });
  });
});
