import { beforeEach, describe, expect, it, vi } from "vitest";
import { router } from "../../test/fakeRouter";

vi.mock("../ai/router/AIRequestRouter", () => import("../../test/fakeRouter"));

import { hashAnalyzedContent, needsAnalysis } from "./freshness";
import { orchestrateChapterAnalysis } from "./chapterRuns";
import { writeM3Metadata } from "./chapterAnalysis";
import { askFollowUp, generateInsightsSummaries } from "./insightsSummary";
import { memoryPorts } from "./memoryPorts";
import { requestSceneAnalysis, writeM2Metadata } from "./sceneAnalysis";
import { buildProjectVoiceMetadata, runVoiceEngineAnalysis } from "./voiceEngine";
import { createChapterRecord } from "../project/manuscript";
import type { M2Result } from "../ai/validators/sceneAnalysis";
import type { M3Result } from "../ai/validators/chapterAnalysis";

const PROSE = "<p>Mara lifted the lantern and walked into the flooded hall without a word.</p>";
const m2: M2Result = {
  synopsis: "Mara enters the hall.",
  characters_present: ["mara ", "Cap", "Nobody"],
  pov_character: "Mara",
  scene_purpose: ["Introduction"],
  tension_level: 6,
  narrative_beats: ["enters"],
  continuity_facts: [],
  inferred_location: "The Hall",
  inferred_date: "",
  inferred_timeline_position: null,
};
const m3 = (over: Partial<M3Result>): M3Result => ({
  synopsis: "Chapter events.",
  arc_summary: null,
  tension_curve: [4, 6],
  pacing: "moderate",
  continuity_facts: [],
  character_tracking: {},
  narrative_voice: "third-person limited",
  tone: ["tense"],
  pacing_classification: null,
  style_consistency: true,
  anomalies: [],
  chapter_style_summary: null,
  ...over,
});

beforeEach(() => {
  router.platform = false;
  router.sendRequest.mockReset();
  router.sendPlatformRequest.mockReset();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("scene analysis write", () => {
  const setup = () =>
    memoryPorts({
      scenes: [{ id: "s1", chapterId: "c1", title: "The Hall", synopsis: "Mine.", content: PROSE }],
      characters: [
        { id: "m", name: "Mara" },
        { id: "c", name: "Captain", aliases: ["Cap"] },
      ],
      locations: [{ id: "l1", name: "the hall" }],
    });

  it("links names and aliases, keeps the author's synopsis and title, and leaves the scene fresh", () => {
    const { state, ports } = setup();
    writeM2Metadata("s1", m2, ports);
    const s = state.scenes[0]!;
    expect(s.characters).toEqual(["m", "c"]);
    expect([s.pov, s.synopsis, s.locationId, s.title, s.inferredDate]).toEqual(["m", "Mine.", "l1", "The Hall", null]);
    expect(s.modifiedAt).toBe(s.lastAnalyzedAt);
    expect(needsAnalysis(s)).toBe(false);
  });

  it("keeps a scene stale when its text changed while the request was out", () => {
    const { state, ports } = setup();
    const sent = { text: "Mara lifted the lantern.", at: new Date(Date.now() - 5000).toISOString() };
    writeM2Metadata("s1", m2, ports, sent);
    const s = state.scenes[0]!;
    expect(s.lastAnalyzedContentHash).toBe(hashAnalyzedContent(sent.text));
    expect(needsAnalysis(s)).toBe(true);
  });

  it("checks a hosted answer like an own-key reply", async () => {
    router.platform = true;
    router.sendPlatformRequest.mockResolvedValue({ ok: true, data: { ...m2, tension_level: 12 } });
    const { state, ports } = setup();
    const reply = await requestSceneAnalysis(state.scenes[0]!, "text", ports);
    expect(reply).toEqual({ ok: false, error: '"tension_level" must be an integer between 1 and 10.', refused: true });
    expect(router.sendPlatformRequest.mock.calls[0]![0]).toBe("m2_scene");
  });
});

describe("chapter analysis write", () => {
  const setup = () =>
    memoryPorts({
      chapters: [{ id: "c1", title: "One", synopsis: "" }],
      characters: [
        { id: "m", name: "Mara" },
        { id: "j", name: "Jon" },
      ],
    });

  it("writes the generic flag for an inconsistent chapter without anomalies", () => {
    const { state, ports } = setup();
    writeM3Metadata("c1", m3({ style_consistency: false }), ports);
    expect(state.chapters[0]).toMatchObject({ styleConsistency: false, anomalies: ["style consistency issue detected"], synopsis: "Chapter events.", previousAnalysis: null });
  });

  it.each([
    [true, ["An abrupt shift into the present tense"], false, ["An abrupt shift into the present tense"]],
    [null, ["  ", "Sudden genre shift "], false, ["Sudden genre shift "]],
    [false, [" "], false, ["style consistency issue detected"]],
    [true, ["The rain motif recurs"], true, ["The rain motif recurs"]],
    [null, [], null, []],
  ])("style consistency %j with anomalies %j is written as %j with %j", (consistency, anomalies, written, kept) => {
    const { state, ports } = setup();
    writeM3Metadata("c1", m3({ style_consistency: consistency, anomalies }), ports);
    expect([state.chapters[0]!.styleConsistency, state.chapters[0]!.anomalies]).toEqual([written, kept]);
  });

  it("resolves a mixed key to the known character and learns the other name", () => {
    const { state, ports } = setup();
    writeM3Metadata(
      "c1",
      m3({
        character_tracking: {
          "Mara/Cap": { role: "protagonist", arc_contribution: "leads" },
          Cap: { role: "supporting", arc_contribution: "leads" },
          "Mara & Jon": { role: "pair", arc_contribution: "x" },
        },
      }),
      ports,
    );
    expect(state.chapters[0]!.characterTracking).toEqual({
      Mara: { role: "protagonist; supporting", arc_contribution: "leads" },
      "Mara & Jon": { role: "pair", arc_contribution: "x" },
    });
    expect(state.characters[0]!.aiAliases).toEqual(["Cap"]);
  });

  it.each([
    ["a name and a nickname joined by ' and '", '{"Mara and Red": {"role": "lead", "arc_contribution": "x"}}', { Mara: { role: "lead", arc_contribution: "x" } }, ["Red"]],
    ["a key joined by tabs around 'and'", '{"Mara\\tand\\tRed": {"role": "lead", "arc_contribution": "x"}}', { "Mara\tand\tRed": { role: "lead", arc_contribution: "x" } }, []],
    ["an unknown name that is also an object's own word", '{"constructor": {"role": "mentioned", "arc_contribution": "y"}}', { constructor: { role: "mentioned", arc_contribution: "y" } }, []],
    ["the key __proto__", '{"__proto__": {"role": "mentioned", "arc_contribution": "y"}, "Mara": {"role": "lead", "arc_contribution": "x"}}', { ["__proto__"]: { role: "mentioned", arc_contribution: "y" }, Mara: { role: "lead", arc_contribution: "x" } }, []],
  ])("keeps the tracking of %s", (_, reply, tracking, learned) => {
    const { state, ports } = setup();
    writeM3Metadata("c1", m3({ character_tracking: JSON.parse(reply) }), ports);
    const written = state.chapters[0]!.characterTracking as Record<string, unknown>;
    expect(Object.entries(written)).toEqual(Object.entries(JSON.parse(JSON.stringify(tracking)) as Record<string, unknown>));
    expect(state.characters[0]!.aiAliases ?? []).toEqual(learned);
  });

  it("keeps the author's chapter synopsis and snapshots the previous analysis", () => {
    const { state, ports } = setup();
    writeM3Metadata("c1", m3({ pacing: "slow" }), ports);
    ports.updateChapter("c1", { synopsis: "The author's own." });
    writeM3Metadata("c1", m3({ pacing: "fast" }), ports);
    expect(state.chapters[0]!.synopsis).toBe("The author's own.");
    expect(state.chapters[0]!.previousAnalysis).toMatchObject({ pacing: "slow" });
  });
});

describe("project voice summary", () => {
  it("names the dominant voice and its variations", () => {
    const chapters = ["A", "A", "B"].map((v, i) => createChapterRecord({ id: `c${i}`, narrativeVoice: v }));
    expect(buildProjectVoiceMetadata(chapters).project_narrative_voice_summary).toBe("Dominant voice: A (2/3 : 67%). Variations: B (1/3 : 33%).");
    const same = ["third-person limited", "third-person limited", "third-person limited", "Third-person limited "].map((v, i) => createChapterRecord({ id: `c${i}`, narrativeVoice: v }));
    expect(buildProjectVoiceMetadata(same).project_narrative_voice_summary).toBe("Consistent third-person limited across all 4 analyzed chapters.");
    const eight = Array.from({ length: 8 }, (_, i) => createChapterRecord({ id: `c${i}`, title: `T${i}`, tone: ["dark"], styleConsistency: i !== 3 }));
    expect(buildProjectVoiceMetadata(eight).project_style_consistency_summary).toBe("7/8 (88%) chapters maintain consistent style. Chapters with inconsistencies: T3.");
  });

  it("rounds an exact half of a percentage up", () => {
    const forty = Array.from({ length: 40 }, (_, i) => createChapterRecord({ id: `c${i}`, title: `T${i}`, narrativeVoice: i < 23 ? "A" : "B", styleConsistency: i < 23 }));
    const summary = buildProjectVoiceMetadata(forty);
    expect(summary.project_narrative_voice_summary).toBe("Dominant voice: A (23/40 : 58%). Variations: B (17/40 : 43%).");
    expect(summary.project_style_consistency_summary).toMatch(/^23\/40 \(58%\) chapters maintain consistent style\./);
  });
});

describe("voice engine pass", () => {
  const setup = () => memoryPorts({ chapters: [{ id: "c1", title: "One" }], scenes: [{ id: "s1", chapterId: "c1", content: PROSE }] });
  const voice = { narrative_voice: "first-person intimate", tone_classification: ["dark", "tense"], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: "Spare." };

  it.each([
    ["a full hosted reply", voice, { ok: true }, { narrativeVoice: "first-person intimate", tone: ["dark", "tense"], chapterStyleSummary: "Spare.", styleConsistency: true }],
    ["a hosted reply without some keys", { tone_classification: ["dark"] }, { ok: true }, { narrativeVoice: null, tone: ["dark"], chapterStyleSummary: null, anomalies: [], styleConsistency: true }],
    ["a hosted reply of the wrong type", { ...voice, tone_classification: "dark" }, { ok: false, error: '"tone_classification" must be an array of strings.' }, { narrativeVoice: null, tone: [] }],
  ])("writes %s as the harmonizer leaves it", async (_, data, result, fields) => {
    router.platform = true;
    router.sendPlatformRequest.mockResolvedValue({ ok: true, data });
    const { state, ports } = setup();
    expect(await runVoiceEngineAnalysis("c1", ports)).toMatchObject(result);
    expect(state.chapters[0]).toMatchObject(fields);
    expect(router.sendPlatformRequest.mock.calls[0]![0]).toBe("voice_engine");
  });
});

describe("single-chapter orchestration", () => {
  const fresh = (content: string) => ({ chapterId: "c1", content, lastAnalyzedAt: "2026-01-01T00:00:00.000Z", modifiedAt: "2026-01-01T00:00:00.000Z" });
  it("skips a chapter whose scenes and data are fresh, and reports a forced short scene", async () => {
    const { ports } = memoryPorts({ chapters: [{ id: "c1", lastAnalyzedAt: "2026-01-02T00:00:00.000Z" }], scenes: [{ id: "s1", ...fresh("<p>tiny</p>") }] });
    expect(await orchestrateChapterAnalysis("c1", ports)).toMatchObject({ allSkipped: true, scenesSkipped: 1 });
    expect(router.sendRequest).not.toHaveBeenCalled();
    router.sendRequest.mockResolvedValue({ ok: false, error: { code: "x", message: "nope", retryable: false } });
    const forced = await orchestrateChapterAnalysis("c1", ports, { force: true });
    expect(forced.sceneErrors).toEqual([{ sceneId: "s1", error: "Scene has too little content to analyze." }]);
  });

  it("lets a scene request in flight at a cancel run to its end and be written, then stops before the next", async () => {
    const { state, ports } = memoryPorts({ chapters: [{ id: "c1" }], scenes: [{ id: "s1", chapterId: "c1", order: 0, content: PROSE }, { id: "s2", chapterId: "c1", order: 1, content: PROSE }] });
    const controller = new AbortController();
    router.sendRequest.mockImplementation(async (_system, _user, options) => {
      controller.abort();
      // No signal goes with the orchestration's requests.
      expect((options as { signal?: AbortSignal } | undefined)?.signal).toBeUndefined();
      return { ok: true, data: JSON.stringify(m2) };
    });
    const result = await orchestrateChapterAnalysis("c1", ports, { signal: controller.signal });
    expect(result).toMatchObject({ cancelled: true, scenesAnalyzed: 1, sceneErrors: [] });
    expect(router.sendRequest).toHaveBeenCalledTimes(1);
    expect([state.scenes[0]!.lastAnalyzedAt !== null, state.scenes[1]!.lastAnalyzedAt]).toEqual([true, null]);
  });

  it("runs a chapter step in flight at a cancel to its end and writes it", async () => {
    const { state, ports } = memoryPorts({ chapters: [{ id: "c1", title: "One" }], scenes: [{ id: "s1", chapterId: "c1", order: 0, content: PROSE, lastAnalyzedAt: "2026-01-01T00:00:00.000Z", modifiedAt: "2026-01-01T00:00:00.000Z" }] });
    const controller = new AbortController();
    router.sendRequest.mockImplementation(async () => {
      controller.abort();
      return { ok: false, error: { code: "x", message: "voice down", retryable: false } };
    });
    const chapterReply = router.sendRequest.getMockImplementation()!;
    router.sendRequest.mockImplementationOnce(async (...args) => {
      await chapterReply(...args);
      return { ok: true, data: JSON.stringify(m3({})) };
    });
    const result = await orchestrateChapterAnalysis("c1", ports, { signal: controller.signal });
    expect(result).toMatchObject({ cancelled: false, chapterAnalyzed: true });
    expect(state.chapters[0]!.lastAnalyzedAt).not.toBeNull();
  });
});

describe("insights summaries", () => {
  it("replaces the stored summary whole, its follow-up threads with it", async () => {
    const { state, ports } = memoryPorts({ chapters: [{ id: "c1", lastAnalyzedAt: "2026-01-01T00:00:00.000Z" }] });
    state.insights = { generatedAt: "x", domains: {}, followUps: { dashboard: [{ question: "q", answer: "a", generatedAt: "t" }] } };
    router.sendRequest.mockResolvedValue({ ok: true, data: JSON.stringify({ domains: { dashboard: "Healthy." } }) });
    expect(await generateInsightsSummaries(ports)).toEqual({ ok: true });
    expect(state.insights!.domains.dashboard).toEqual({ description: "Healthy.", guidance: null });
    expect(state.insights!.followUps).toBeUndefined();
  });

  const summary = { generatedAt: "x", domains: { tensionPlot: { description: "Flat middle.", guidance: "Raise it." } } };
  it.each([
    ["keeps the last ten entries of a thread, oldest dropped", false, 10, "Answer."],
    ["stores nothing when cancelled while the answer came in", true, 10, "Old answer 9"],
  ])("a follow-up %s", async (_, cancel, length, last) => {
    const { state, ports } = memoryPorts({ chapters: [{ id: "c1", lastAnalyzedAt: "2026-01-01T00:00:00.000Z" }] });
    const thread = Array.from({ length: 10 }, (_, i) => ({ question: `q${i}`, answer: `Old answer ${i}`, generatedAt: "t" }));
    state.insights = { ...summary, followUps: { tensionPlot: thread } };
    const controller = new AbortController();
    router.sendRequest.mockImplementation(async () => {
      if (cancel) controller.abort();
      return { ok: true, data: "```text\nAnswer.\n```  " };
    });
    const result = await askFollowUp(ports, "tensionPlot", "Why?", controller.signal);
    expect(result.ok).toBe(!cancel);
    const stored = state.insights!.followUps!.tensionPlot as { answer: string }[];
    expect([stored.length, stored.at(-1)!.answer]).toEqual([length, last]);
    expect(router.sendRequest.mock.calls[0]![1]).toContain("--- YOUR PREVIOUS SUMMARY ---\nFlat middle. Raise it.");
  });
});
