import { describe, expect, it, vi } from "vitest";
import type { AIRequestResult } from "../ai/router/AIRequestRouter";
import { type AIRoads, SYSTEM_PROMPT, buildBatchText, extractStoryBible, mergeBatch, parseReply } from "./extraction";

const labels = { part: "Part", chapter: "Chapter", scene: "Scene" };

function manuscript(chapterCount: number, sceneText = (i: number) => `<p>Text of chapter ${i + 1}.</p>`) {
  const chapters = Array.from({ length: chapterCount }, (_, i) => ({ id: `c${i + 1}`, title: i === 2 ? "The Dark Forest" : "", chapterType: "chapter" }));
  const scenes = chapters.map((c, i) => ({ chapterId: c.id, order: 0, content: sceneText(i) }));
  return { chapters, scenes, labels };
}

/** Roads answering each request with the next reply; records what was sent. */
function roads(replies: (string | AIRequestResult)[], platform = false) {
  const sent: { system?: string; user?: string; options?: unknown; kind?: string; payload?: unknown }[] = [];
  const next = (): AIRequestResult => {
    const r = replies.shift() ?? '{"characters":[],"locations":[],"relationships":[]}';
    return typeof r === "string" ? { ok: true, data: r } : r;
  };
  const api: AIRoads = {
    isPlatformMode: () => platform,
    sendRequest: async (system, user, options) => (sent.push({ system, user, options }), next()),
    sendPlatformRequest: async (kind, payload) => (sent.push({ kind, payload }), next()),
  };
  return { api, sent };
}

describe("extractStoryBible", () => {
  it("sends 7 chapters as 3 batches and reports each", async () => {
    const { api, sent } = roads([]);
    const progress: string[] = [];
    const result = await extractStoryBible(manuscript(7), { roads: api, onProgress: (p) => progress.push(`Batch ${p.batchIndex} of ${p.totalBatches}`) });
    expect(result.ok).toBe(true);
    expect(sent).toHaveLength(3);
    expect(progress).toEqual(["Batch 1 of 3", "Batch 2 of 3", "Batch 3 of 3"]);
    expect(sent[0]!.system).toBe(SYSTEM_PROMPT);
    expect(sent[0]!.options).toMatchObject({ maxTokens: 8192, temperature: 0.1, responseFormat: { type: "json_object" } });
    expect(sent[0]!.user).toContain("=== Chapter 3: The Dark Forest ===\n\nText of chapter 3.\n\n");
    expect(sent[2]!.user).toContain("=== Chapter 7 ===");
    expect(sent[0]!.user!.startsWith("Extract all characters")).toBe(true);
    expect(sent[1]!.user!.startsWith("\nExtract all characters")).toBe(true);
  });

  it("cuts a scene of 10,000 characters to 6000 and '...'; empty scenes add only the heading", () => {
    const long = "a".repeat(10_000);
    const m = manuscript(2, (i) => (i === 0 ? `<p>${long}</p>` : "<p> </p>"));
    const text = buildBatchText(m.chapters, m);
    expect(text).toBe(`=== Chapter 1 ===\n\n${"a".repeat(6000)}...\n\n\n=== Chapter 2 ===\n\n`);
  });

  it("merges Anna and anna (alias Annie) into one Anna, and names earlier finds in later prompts", async () => {
    const first = JSON.stringify({ characters: [{ name: "Anna", description: "A baker.", role: "supporting" }], locations: [{ name: "Mill" }], relationships: [] });
    const second = "```JSON\n" + JSON.stringify({ characters: [{ name: "anna", aliases: ["Annie"], description: "A baker." }, { name: "Ben", role: "protagonist" }], locations: [{ name: "mill", description: "later" }], relationships: [] }) + "\n```";
    const { api, sent } = roads([first, second]);
    const result = await extractStoryBible(manuscript(6), { roads: api });
    if (!result.ok) throw new Error(result.error);
    expect(result.data.characters.map((c) => [c.name, c.aliases, c.description])).toEqual([
      ["Ben", undefined, undefined],
      ["Anna", ["Annie"], "A baker."],
    ]);
    expect(result.data.locations).toEqual([{ name: "Mill" }]);
    expect(sent[1]!.user).toMatch(/^Previously extracted characters \(do NOT re-extract these\): Anna\nPreviously extracted locations \(do NOT re-extract these\): Mill\n\n/);
  });

  it("counts unreadable batches instead of reporting a clean success", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { api } = roads(["Sorry, I cannot help with that.", '{"characters":[{"name":"Ivo"}],"locations":[],"relationships":[]}']);
    const result = await extractStoryBible(manuscript(4), { roads: api });
    expect(result).toMatchObject({ ok: true, data: { failedBatches: 1, totalBatches: 2, characters: [{ name: "Ivo" }] } });
  });

  it("stops at a failed request with its message, or says which batch failed", async () => {
    const message = { ok: false, error: { code: "no_api_key", message: "No API key configured. Set your key in Settings → AI.", retryable: false } };
    expect(await extractStoryBible(manuscript(2), { roads: roads([message]).api })).toEqual({ ok: false, error: "No API key configured. Set your key in Settings → AI." });
    const silent = { ok: false, error: { code: "x", message: "", retryable: false } };
    expect(await extractStoryBible(manuscript(5), { roads: roads(["{}", silent]).api })).toEqual({ ok: false, error: "Extraction failed on batch 2." });
    expect(await extractStoryBible(manuscript(0), { roads: roads([]).api })).toEqual({ ok: false, error: "No chapters in manuscript." });
  });

  it("on the hosted road sends the kind story_bible with the batch payload", async () => {
    const { api, sent } = roads([{ ok: true, data: { characters: [{ name: "Anna" }], locations: [], relationships: [] } } as AIRequestResult], true);
    const result = await extractStoryBible(manuscript(4), { roads: api });
    expect(result.ok).toBe(true);
    expect(sent.map((s) => s.kind)).toEqual(["story_bible", "story_bible"]);
    expect(sent[0]!.payload).toMatchObject({ previouslyExtracted: null, batchIndex: 1, totalBatches: 2 });
    expect(sent[1]!.payload).toMatchObject({ previouslyExtracted: { characters: [{ name: "Anna" }] }, batchIndex: 2 });
  });

  it("stops between batches once cancelled", async () => {
    const controller = new AbortController();
    const { api, sent } = roads([]);
    const result = await extractStoryBible(manuscript(7), { roads: api, signal: controller.signal, onProgress: () => controller.abort() });
    expect(result).toEqual({ ok: false, error: "Extraction cancelled." });
    expect(sent).toHaveLength(1);
  });
});

describe("replies and merging", () => {
  it.each([
    ["drops blank names and keeps the other items whole", { characters: [{ name: " " }, { name: "Ann", secret: 1, aliases: ["A", 3] }, "Bo"], locations: [{ name: "X", mood: "dark" }, { name: 4 }] }, { characters: [{ name: "Ann", secret: 1, aliases: ["A", 3] }], locations: [{ name: "X", mood: "dark" }], relationships: [] }],
    ["keeps a relationship's type as the model wrote it", { relationships: [{ characterA: "A", characterB: "B", type: "nemesis" }, { characterA: "A", characterB: "" }] }, { characters: [], locations: [], relationships: [{ characterA: "A", characterB: "B", type: "nemesis" }] }],
    ["reads a list that is not an array as empty", { characters: "Ann", locations: null, relationships: {} }, { characters: [], locations: [], relationships: [] }],
  ])("%s", (_, reply, expected) => {
    expect(parseReply(JSON.stringify(reply))).toEqual(expected);
  });

  it("keeps Anna–Ben and ben–anna of one type as two, and Anna–Ben found twice once", () => {
    const into = { characters: [], locations: [], relationships: [{ characterA: "Anna", characterB: "Ben", type: "family" }] };
    mergeBatch(into, { characters: [], locations: [], relationships: [{ characterA: "ben", characterB: "anna", type: "family" }, { characterA: "ANNA", characterB: "ben", type: "family" }] });
    expect(into.relationships).toHaveLength(2);
  });

  it("merges aliases of another kind as none", () => {
    const into = { characters: [{ name: "Anna", aliases: "Annie" as never }], locations: [], relationships: [] };
    mergeBatch(into, { characters: [{ name: "anna", aliases: ["Nan"], description: 5 as never }], locations: [], relationships: [] });
    expect(into.characters).toEqual([{ name: "Anna", aliases: ["Nan"] }]);
  });

  it("grows a description only by text it does not contain", () => {
    const into = { characters: [{ name: "Anna", description: "A baker." }], locations: [], relationships: [] };
    mergeBatch(into, { characters: [{ name: "anna", description: "baker" }, { name: "ANNA", description: "Has a dog." }], locations: [], relationships: [] });
    expect(into.characters).toEqual([{ name: "Anna", description: "A baker. Has a dog." }]);
  });
});
