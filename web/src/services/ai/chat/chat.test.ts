import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeService, openAIChatAnswer, startFakeService } from "../../../../../tests/fakes/makerService.mjs";

const settings = { key: "sk-test" as string | undefined, provider: "openai", model: "gpt-4o", mode: "byok" };
vi.mock("../../aiSettings", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../aiSettings")>()),
  getAIApiKey: () => settings.key,
  getAIProvider: () => settings.provider,
  getAIModel: () => settings.model,
  getAITopPForProvider: () => undefined,
  resolveEffectiveBillingMode: () => settings.mode,
  getAIApiKeyForProvider: () => settings.key ?? "",
}));
vi.mock("../../analysis/analysisLog", () => ({ logAnalysisEvent: async () => {} }));

let fake: FakeService;
let chat: typeof import("./chatService");
let prompt: typeof import("./chatPrompt");
let files: typeof import("../../../stores/projectHooks/registerChat");
let store: typeof import("../../../stores/chatStore");
let editor: typeof import("../../../stores/editorStore");

beforeAll(async () => {
  fake = await startFakeService();
  const page = globalThis as unknown as { __PROSELANE_CONFIG__: unknown };
  page.__PROSELANE_CONFIG__ = { serviceBaseUrl: fake.url, aiProviderHosts: { openai: fake.url } };
  chat = await import("./chatService");
  prompt = await import("./chatPrompt");
  files = await import("../../../stores/projectHooks/registerChat");
  store = await import("../../../stores/chatStore");
  editor = await import("../../../stores/editorStore");
});
afterAll(() => fake.close());

const passages: { text: string; score: number }[] = [];
let ready = false;
beforeEach(() => {
  fake.requests.length = 0;
  Object.assign(settings, { key: "sk-test", provider: "openai", model: "gpt-4o", mode: "byok" });
  passages.length = 0;
  ready = false;
  store.setChatRetriever({
    isIndexReady: () => ready,
    retrieve: async (_q, topK = 5, threshold = 0.25) => passages.filter((p) => p.score >= threshold).slice(0, topK),
  });
  store.useChatStore.getState().clearConversations();
});

const state = () => store.useChatStore.getState();
const sentBody = () => fake.requestsTo("/v1/chat/completions").at(-1)!.json as { messages: { role: string; content: string }[]; temperature: number; max_tokens: number };
const NO_MANUSCRIPT = "No manuscript is currently loaded. I can still help with general writing questions and app guidance.";

describe("sendChatMessage, own key", () => {
  it("sends the context exchange and the conversation, stores the answer and titles the conversation", async () => {
    fake.route("POST", "/v1/chat/completions", openAIChatAnswer("Your opening is strong."));
    const id = state().createConversation();
    const question = "How is my opening?";
    expect(await store.sendChatMessage({ conversationId: id, content: question })).toEqual({ ok: true, data: "Your opening is strong." });
    const body = sentBody();
    expect(body.temperature).toBe(0.5);
    expect(body.max_tokens).toBe(4096);
    expect(body.messages).toEqual([
      { role: "system", content: prompt.getChatSystemPrompt() },
      { role: "user", content: NO_MANUSCRIPT },
      { role: "assistant", content: chat.CONTEXT_ACK },
      { role: "user", content: question },
    ]);
    const c = state().getActiveConversation()!;
    expect(c.messages.map((m) => [m.role, m.content])).toEqual([["user", question], ["assistant", "Your opening is strong."]]);
    expect(c.title).toBe(question);
    expect(state().dirtyChatIds.has(id)).toBe(true);
  });

  it("prefixes the last question with passages at or above the threshold only", async () => {
    fake.route("POST", "/v1/chat/completions", openAIChatAnswer("ok"));
    const id = state().createConversation();
    state().addMessage(id, "user", "earlier");
    state().addMessage(id, "assistant", "earlier answer");
    ready = true;
    passages.push({ text: "[Chapter 1 — A]\nThe wolves.", score: 0.812 }, { text: "weak", score: 0.2 });
    await store.sendChatMessage({ conversationId: id, content: "Where are the wolves?" });
    const messages = sentBody().messages;
    expect(messages.slice(3, 5)).toEqual([{ role: "user", content: "earlier" }, { role: "assistant", content: "earlier answer" }]);
    expect(messages[5]!.content).toBe(
      "The following manuscript passages are relevant to the author's question. Use these to give a specific, evidence-based answer. Quote or reference the text directly when appropriate.\n\n" +
        "--- Passage 1 (relevance: 81%) ---\n[Chapter 1 — A]\nThe wolves.\n\nNow here is my question:\n\nWhere are the wolves?",
    );
    // The stored question stays as typed; four messages now, so no automatic title.
    expect(state().getActiveConversation()!.messages[2]!.content).toBe("Where are the wolves?");
    expect(state().getActiveConversation()!.title).toBe("New conversation");

    passages.length = 0;
    passages.push({ text: "weak", score: 0.24 });
    await store.sendChatMessage({ conversationId: id, content: "Again?" });
    expect(sentBody().messages.at(-1)).toEqual({ role: "user", content: "Again?" });
  });

  it.each([
    ["a fenced answer", "```markdown\nPlain answer.\n```  ", "Plain answer."],
    ["a bare answer", "  Fine.  ", "Fine."],
  ])("cleans %s", async (_n, raw, clean) => {
    fake.route("POST", "/v1/chat/completions", openAIChatAnswer(raw));
    const id = state().createConversation();
    expect(await store.sendChatMessage({ conversationId: id, content: "q" })).toEqual({ ok: true, data: clean });
  });

  it("titles with 47 characters and an ellipsis past 50, and keeps a title the author set", async () => {
    fake.route("POST", "/v1/chat/completions", openAIChatAnswer("a"));
    const long = "x".repeat(60);
    const id = state().createConversation();
    await store.sendChatMessage({ conversationId: id, content: long });
    expect(state().getActiveConversation()!.title).toBe(`${"x".repeat(47)}...`);
    const named = state().createConversation();
    state().updateConversationTitle(named, "Mine");
    await store.sendChatMessage({ conversationId: named, content: "short" });
    expect(state().getActiveConversation()!.title).toBe("Mine");
  });

  it("keeps the question and adds no answer on failure or cancellation", async () => {
    fake.route("POST", "/v1/chat/completions", { status: 401, json: { error: { message: "bad key" } } });
    const id = state().createConversation();
    expect(await store.sendChatMessage({ conversationId: id, content: "q" })).toEqual({ ok: false, error: "Invalid API key or insufficient permissions." });
    fake.route("POST", "/v1/chat/completions", { stall: true });
    const abort = new AbortController();
    void fake.nextRequest("/v1/chat/completions").then(() => abort.abort());
    const pending = store.sendChatMessage({ conversationId: id, content: "q2", signal: abort.signal });
    expect((await pending).ok).toBe(false);
    expect(state().getActiveConversation()!.messages.map((m) => m.role)).toEqual(["user", "user"]);
  });

  it("answers Conversation not found for a missing conversation and drops an answer for a deleted one", async () => {
    expect(await store.sendChatMessage({ conversationId: "nope", content: "q" })).toEqual({ ok: false, error: "Conversation not found." });
    const id = state().createConversation();
    fake.route("POST", "/v1/chat/completions", () => {
      state().deleteConversation(id);
      return openAIChatAnswer("late");
    });
    expect(await store.sendChatMessage({ conversationId: id, content: "q" })).toEqual({ ok: false, error: "Conversation not found." });
    expect(state().conversations).toEqual([]);
  });
});

describe("sendChatMessage, hosted", () => {
  it("without an account says that signing in or an own key is needed, and sends nothing", async () => {
    settings.mode = "platform";
    (await import("../../api/apiClient")).setAuthToken(null);
    const id = state().createConversation();
    expect(await store.sendChatMessage({ conversationId: id, content: "hello" })).toEqual({ ok: false, error: chat.CHAT_SIGN_IN_NEEDED });
    expect(chat.CHAT_SIGN_IN_NEEDED).toMatch(/sign in.*own AI provider key/);
    expect(fake.requestsTo("/api/v1/ai/analyze")).toEqual([]);
  });

  it("sends the analysis type chat without retrievalContext when nothing was found", async () => {
    settings.mode = "platform";
    (await import("../../api/apiClient")).setAuthToken("token");
    fake.route("POST", "/api/v1/ai/analyze", [{ json: { data: { answer: "Hosted answer" } } }, { json: { data: "Text answer" } }]);
    const id = state().createConversation();
    expect(await store.sendChatMessage({ conversationId: id, content: "hello" })).toEqual({ ok: true, data: "Hosted answer" });
    const sent = fake.requestsTo("/api/v1/ai/analyze")[0]!.json as { type: string; payload: Record<string, unknown> };
    expect(sent.type).toBe("chat");
    expect(sent.payload).toEqual({ messages: [{ role: "user", content: "hello" }], manuscriptContext: "" });
    ready = true;
    passages.push({ text: "p", score: 0.5 });
    expect(await store.sendChatMessage({ conversationId: id, content: "again" })).toEqual({ ok: true, data: "Text answer" });
    const second = fake.requestsTo("/api/v1/ai/analyze")[1]!.json as { payload: Record<string, unknown> };
    expect(second.payload.retrievalContext).toContain("--- Passage 1 (relevance: 50%) ---\np");
  });
});

describe("manuscript context", () => {
  it("describes chapters, scenes, totals, cast, places and insights", () => {
    const text = prompt.buildManuscriptContext({
      genre: "Fantasy",
      parts: [{ title: "One" }, { title: "Two" }],
      chapters: [{ id: "c1", title: "Dawn", synopsis: "s".repeat(200) }, { id: "c2", title: "" }],
      scenes: [
        { chapterId: "c1", title: "B", wordCount: 700, order: 1 },
        { chapterId: "c1", title: "", wordCount: 600, order: 0 },
      ],
      insights: { domains: { pacing: "Slow middle", voice: { description: "Distinct" }, empty: 3 } },
      characters: [{ name: "Ann" }, { name: "Bo" }],
      locations: [{ name: "Keep" }],
    });
    expect(text).toBe(
      [
        "Genre: Fantasy",
        "Parts: One, Two",
        "",
        "--- CHAPTERS (2) ---",
        `"Dawn" — 1300 words, 2 scene(s): Untitled, B\n  Synopsis: ${"s".repeat(150)}`,
        '"Untitled" — 0 words, 0 scene(s)',
        "",
        `Total manuscript words: ${(1300).toLocaleString()}`,
        "",
        "--- CHARACTERS (2) ---",
        "Ann, Bo",
        "",
        "--- LOCATIONS (1) ---",
        "Keep",
        "",
        "--- ANALYSIS INSIGHTS ---",
        "pacing: Slow middle",
        "voice: Distinct",
      ].join("\n"),
    );
    expect(prompt.buildContextMessage(text)).toMatch(/^Here is the current state of the author's manuscript for reference:\n\nGenre: Fantasy/);
    expect(prompt.buildContextMessage("")).toBe(NO_MANUSCRIPT);
  });
});

describe("chat store and conversation files", () => {
  it("loads newest first, saves dirty conversations under their names and deletes queued files", async () => {
    const disk = new Map<string, string>([
      ["knowledge/chat/chat-old.json", JSON.stringify({ id: "old", title: "Old", createdAt: "2026-01-01T00:00:00.000Z", modifiedAt: "2026-01-01T00:00:00.000Z", messages: [] })],
      ["knowledge/chat/chat-new.json", JSON.stringify({ id: "new", title: "New", createdAt: "2026-02-01T00:00:00.000Z", modifiedAt: "2026-02-01T00:00:00.000Z", messages: [{ id: "m", role: "user", content: "hi", timestamp: "2026-02-01T00:00:00.000Z" }] })],
      ["knowledge/chat/notes.txt", "not a conversation"],
    ]);
    const reader = {
      listFiles: async (folder: string) => [...disk.keys()].filter((k) => k.startsWith(`${folder}/`)).map((k) => k.slice(folder.length + 1)),
      readText: async (path: string) => disk.get(path)!,
    };
    await files.loadChatConversations(reader);
    expect(state().conversations.map((c) => [c.id, c._filename])).toEqual([["new", "chat-new.json"], ["old", "chat-old.json"]]);
    expect(state().activeConversationId).toBe("new");

    state().updateConversationTitle("old", "Renamed");
    state().deleteConversation("new");
    const fresh = state().createConversation();
    const apply = () => {
      for (const change of files.pendingChatFiles()) {
        if (change.text === undefined) disk.delete(change.path);
        else disk.set(change.path, change.text);
        change.done?.();
      }
    };
    apply();
    expect(disk.has("knowledge/chat/chat-new.json")).toBe(false);
    const renamed = JSON.parse(disk.get("knowledge/chat/chat-old.json")!);
    expect(Object.keys(renamed)).toEqual(["id", "title", "createdAt", "modifiedAt", "messages"]);
    expect(renamed.title).toBe("Renamed");
    expect(disk.get(`knowledge/chat/chat-${fresh.slice(0, 8)}.json`)).toContain('\n  "id": ');
    expect(state().getDirtyCount()).toBe(0);
    expect(state().getDeletedCount()).toBe(0);
    expect(files.pendingChatFiles()).toEqual([]);
    expect(state().conversations.find((c) => c.id === fresh)!._filename).toBe(`chat-${fresh.slice(0, 8)}.json`);
  });

  it("a broken file gives no conversations and is logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    state().createConversation();
    await files.loadChatConversations({ listFiles: async () => ["a.json"], readText: async () => "{broken" });
    expect(state().conversations).toEqual([]);
    expect(error).toHaveBeenCalledWith("Failed to load chat conversations:", expect.anything());
  });

  it("makes 21-character URL-safe ids and activates the next conversation after deleting the active one", () => {
    const a = state().createConversation();
    const b = state().createConversation();
    expect(b).toMatch(/^[A-Za-z0-9_-]{21}$/);
    expect(state().activeConversationId).toBe(b);
    state().deleteConversation(b);
    expect(state().activeConversationId).toBe(a);
    expect(state().deletedChatFilenames).toEqual([]);
  });
});

describe("editor-store context", () => {
  it("reads genre and chapters from the editor store", () => {
    editor.useEditorStore.setState({ projectGenre: "Noir" } as never);
    expect(prompt.buildManuscriptContext(store.chatManuscriptSource())).toContain("Genre: Noir");
    editor.useEditorStore.setState({ projectGenre: null } as never);
  });
});
