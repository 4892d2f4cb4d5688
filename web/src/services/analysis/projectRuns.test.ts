// The continuity verification and the character analysis over a faked router: what each sends,
// what it stores, and what it answers when there is nothing to send or the request fails.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { AIRequestResult } from "../ai/router/AIRequestRouter";
import { router } from "../../test/fakeRouter";

vi.mock("../ai/router/AIRequestRouter", () => import("../../test/fakeRouter"));

import { CONTINUITY_VERIFICATION_SCHEMA } from "../ai/schemas/analysisSchemas";
import { analyzeCharacter } from "./characterAnalysis";
import { runContinuityVerification } from "./continuityVerification";
import { generateInsightsSummaries } from "./insightsSummary";
import { memoryPorts } from "./memoryPorts";

beforeEach(() => {
  router.platform = false;
  router.sendRequest.mockReset();
  router.sendPlatformRequest.mockReset();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

const T = "2026-01-01T00:00:00.000Z";
const fact = (detail: string) => ({ detail, category: "character", evidence: "" });
const conflict = { description: "Eyes differ.", category: "character", chapterIndices: [1, 3], evidence: ["Ch 1: blue", "Ch 3: green"], confidence: "high" };
const earlier = { verifiedAt: T, conflicts: [], factCount: 9, chapterCount: 9 };

describe("continuity verification", () => {
  /** Chapters with their facts, the second one never analysed; scenes with their chapter and facts. */
  const manuscript = (chapterFacts: string[][], sceneFacts: [string | null, string[]][], analysed = (i: number) => i !== 1) =>
    memoryPorts({
      chapters: chapterFacts.map((facts, i) => ({ id: `c${i + 1}`, title: `Ch${i + 1}`, lastAnalyzedAt: analysed(i) ? T : null, continuityFacts: facts.map(fact) })),
      scenes: sceneFacts.map(([chapterId, facts], i) => ({ id: `s${i}`, chapterId, continuityFacts: facts.map(fact) })),
    });

  const cases: [string, (i: number) => boolean, AIRequestResult, string][] = [
    ["no chapter is analysed", () => false, { ok: true, data: '{"conflicts": []}' }, "No analyzed chapters available."],
    ["the request fails without a message", () => true, { ok: false, error: { code: "x", message: "", retryable: false } }, "AI request failed."],
    ["one conflict has a single chapter", () => true, { ok: true, data: JSON.stringify({ conflicts: [{ ...conflict, chapterIndices: [1] }] }) }, "conflicts[0].chapterIndices must be an array with at least 2 entries."],
  ];
  it.each(cases)("keeps the stored record when %s", async (_, analysed, answer, error) => {
    const { state, ports } = manuscript([["Eyes blue"]], [], analysed);
    state.continuity = earlier;
    router.sendRequest.mockResolvedValue(answer);
    expect(await runContinuityVerification(ports)).toEqual({ ok: false, error });
    expect(state.continuity).toBe(earlier);
  });

  it("stores an empty record without a request when no fact exists", async () => {
    const { state, ports } = manuscript([[], [], []], [["c1", []]]);
    expect(await runContinuityVerification(ports)).toEqual({ ok: true });
    expect(state.continuity).toMatchObject({ conflicts: [], factCount: 0, chapterCount: 2 });
    expect(router.sendRequest).not.toHaveBeenCalled();
  });

  it("counts facts of chapterless scenes, though no section shows them", async () => {
    const { state, ports } = manuscript([[]], [[null, ["Lamp is red", "Lamp is red"]]]);
    router.sendRequest.mockResolvedValue({ ok: true, data: '{"conflicts": []}' });
    expect(await runContinuityVerification(ports)).toEqual({ ok: true });
    expect(router.sendRequest.mock.calls[0]![1]).toBe("No continuity facts available for verification.");
    expect(state.continuity).toMatchObject({ conflicts: [], factCount: 2, chapterCount: 1 });
  });

  it("sends facts only, with its schema, and stores the verified conflicts", async () => {
    const { state, ports } = manuscript([["Eyes blue"], ["Hidden"], ["Eyes green"]], [["c2", ["Door red"]]]);
    router.sendRequest.mockResolvedValue({ ok: true, data: JSON.stringify({ conflicts: [conflict] }) });
    expect(await runContinuityVerification(ports)).toEqual({ ok: true });
    const [, user, options] = router.sendRequest.mock.calls[0]! as [string, string, Record<string, unknown>];
    expect(user).toMatch(/^--- CONTINUITY FACTS BY CHAPTER ---\n\nChapter 1: "Ch1"\n {2}- \[character\] Eyes blue\n\nChapter 3: "Ch3"\n {2}- \[character\] Eyes green\n\n--- END FACTS ---\n/);
    expect(options).toMatchObject({ maxTokens: 8192, responseFormat: { type: "json_object" }, schema: CONTINUITY_VERIFICATION_SCHEMA });
    // The unanalysed chapter's own facts are not counted; those of its scenes are.
    expect(state.continuity).toMatchObject({ conflicts: [conflict], factCount: 3, chapterCount: 2 });
  });

  it("hosted, sends the analysed chapters and every scene", async () => {
    router.platform = true;
    const { state, ports } = manuscript([["Eyes blue"], ["Hidden"]], [["c2", ["Door red"]], [null, []]]);
    router.sendPlatformRequest.mockResolvedValue({ ok: true, data: { conflicts: [] } });
    expect(await runContinuityVerification(ports)).toEqual({ ok: true });
    const [kind, payload] = router.sendPlatformRequest.mock.calls[0]! as [string, { chapters: { id: string }[]; scenes: unknown[] }];
    expect([kind, payload.chapters.map((c) => c.id), payload.scenes.length]).toEqual(["continuity_verification", ["c1"], 2]);
    expect(state.continuity).toMatchObject({ conflicts: [], factCount: 2, chapterCount: 1 });
  });
});

describe("character analysis", () => {
  const reply = JSON.stringify({ ai_summary: "She leads.", alias_evidence: [{ alias: "Red", occurrences: 2, context: "c" }] });
  const cast = (scenes: { content: string; characters: string[] }[], mara: Record<string, unknown> = {}) =>
    memoryPorts({
      chapters: [{ id: "c1", title: "" }],
      scenes: scenes.map((s, i) => ({ id: `s${i}`, chapterId: "c1", title: i === 0 ? "Dawn" : "", modifiedAt: T, ...s })),
      characters: [{ id: "mara", name: "Mara", aliases: ["M"], ...mara }],
    });

  it.each([
    ["an unknown character", "nobody", [{ content: "<p>Mara waits.</p>", characters: ["mara"] }], "Character not found."],
    ["a character no scene lists", "mara", [{ content: "<p>Mara waits.</p>", characters: [] }], "Character does not appear in any analyzed scenes."],
    ["a character whose scenes are blank", "mara", [{ content: "<p> </p>", characters: ["mara"] }], "No scene content available for analysis."],
  ])("fails for %s without a request", async (_, id, scenes, error) => {
    const { ports } = cast(scenes);
    expect(await analyzeCharacter(id, ports, { force: true })).toEqual({ ok: false, error });
    expect(router.sendRequest).not.toHaveBeenCalled();
  });

  it("skips a fresh character unless forced", async () => {
    const { ports } = cast([{ content: "<p>Mara waits.</p>", characters: ["mara"] }], { lastAnalyzedAt: "2026-02-01T00:00:00.000Z", modifiedAt: "2026-02-01T00:00:00.000Z" });
    expect(await analyzeCharacter("mara", ports)).toEqual({ ok: true, skipped: true });
    router.sendRequest.mockResolvedValue({ ok: true, data: reply });
    expect(await analyzeCharacter("mara", ports, { force: true })).toEqual({ ok: true });
  });

  it("cuts long scenes in its own prompt only, and learns the new alias", async () => {
    const long = `<p>${"a".repeat(3100)}</p>`;
    const { state, ports } = cast([{ content: long, characters: ["mara"] }, { content: "<p>Mara waits.</p>", characters: ["mara"] }]);
    router.sendRequest.mockResolvedValue({ ok: true, data: reply });
    expect(await analyzeCharacter("mara", ports)).toEqual({ ok: true });
    const [, user, options] = router.sendRequest.mock.calls[0]! as [string, string, Record<string, unknown>];
    expect(user).toContain(`--- SCENE: "Untitled / Dawn" ---\n${"a".repeat(3000)}\n[...truncated]\n--- END SCENE ---\n\n--- SCENE: "Untitled / Untitled" ---\nMara waits.\n`);
    expect(options).toMatchObject({ maxTokens: 8192, responseFormat: { type: "json_object" } });
    expect(options).not.toHaveProperty("schema");
    expect(state.characters[0]).toMatchObject({ aiSummary: "She leads.", aiAliases: ["Red"] });

    router.platform = true;
    router.sendPlatformRequest.mockResolvedValue({ ok: false, error: { code: "rate_limit", message: "", retryable: true } });
    expect(await analyzeCharacter("mara", ports, { force: true })).toEqual({ ok: false, error: "AI request failed.", code: "rate_limit" });
    const [kind, payload] = router.sendPlatformRequest.mock.calls[0]! as [string, { aliases: string[]; sceneTexts: { text: string }[] }];
    expect([kind, payload.aliases, payload.sceneTexts[0]!.text.length]).toEqual(["m4_character", ["M"], 3100]);
  });
});

describe("hosted replies", () => {
  const T2 = "2026-01-01T00:00:00.000Z";
  const book = () =>
    memoryPorts({
      chapters: [{ id: "c1", title: "One", lastAnalyzedAt: T2, continuityFacts: [fact("Eyes blue")] }],
      scenes: [{ id: "s1", chapterId: "c1", content: "<p>Mara waits by the door.</p>", characters: ["mara"] }],
      characters: [{ id: "mara", name: "Mara" }],
    });
  // What the service says is kept as it came, beyond what the own-key check would pass.
  const loose = {
    continuity: { conflicts: [{ description: "One chapter only.", chapterIndices: [1], confidence: "certain" }] },
    character: { ai_summary: "", observations: { physical_traits: [{ trait: "tall", confidence: "High" }] }, alias_evidence: [{ alias: " Red " }, { occurrences: 1 }] },
    insights: { domains: { dashboard: { description: "  Healthy.  ", extra: 1 } }, guidance: { dashboard: [{ title: "", description: "x" }] } },
  };
  const run = {
    continuity: (ports: ReturnType<typeof book>["ports"]) => runContinuityVerification(ports),
    character: (ports: ReturnType<typeof book>["ports"]) => analyzeCharacter("mara", ports, { force: true }),
    insights: (ports: ReturnType<typeof book>["ports"]) => generateInsightsSummaries(ports),
  };

  it("keeps each analysis's hosted reply as it comes", async () => {
    router.platform = true;
    const { state, ports } = book();
    for (const kind of ["continuity", "character", "insights"] as const) {
      router.sendPlatformRequest.mockResolvedValueOnce({ ok: true, data: loose[kind] });
      expect(await run[kind](ports)).toEqual({ ok: true });
    }
    expect(state.continuity!.conflicts).toEqual(loose.continuity.conflicts);
    expect(state.characters[0]).toMatchObject({ aiSummary: "", aiObservations: loose.character.observations, aiAliases: ["Red"] });
    expect(state.insights).toMatchObject({ domains: loose.insights.domains, guidance: loose.insights.guidance });
  });

  it.each([
    ["continuity", [], "Response is not a JSON object."],
    ["continuity", { conflicts: {} }, '"conflicts" must be an array.'],
    ["character", "She leads.", "Response is not a JSON object."],
    ["character", { ai_summary: "x", observations: [] }, '"observations" must be a JSON object when present.'],
    ["insights", null, "Response is not an object."],
    ["insights", { guidance: {} }, 'Response missing "domains" object.'],
  ] as const)("refuses a hosted %s reply %j that its view could not show", async (kind, data, error) => {
    router.platform = true;
    const { state, ports } = book();
    router.sendPlatformRequest.mockResolvedValueOnce({ ok: true, data });
    expect(await run[kind](ports)).toMatchObject({ ok: false, error });
    expect([state.continuity, state.insights, state.characters[0]!.aiSummary ?? null]).toEqual([null, null, null]);
  });
});
