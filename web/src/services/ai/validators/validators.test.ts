import { beforeEach, describe, expect, it, vi } from "vitest";
import { queuedEvents, resetEventsForTests, setUsageEventsEnabled } from "../../../analytics/events";
import { validateM3Response } from "./chapterAnalysis";
import { validateM4Response } from "./characterAnalysis";
import { validateConsistencyCheckResponse } from "./consistencyCheck";
import { validateContinuityVerificationResponse } from "./continuityVerification";
import { EXTRACT_FAILED } from "./extractReply";
import { validateInsightsSummaryResponse } from "./insightsSummary";
import { parsePassiveReply } from "./passiveMode";
import { validateM2Response } from "./sceneAnalysis";
import { validateVoiceEngineResponse } from "./voiceEngine";

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  resetEventsForTests();
  // The author has opted in to usage events.
  setUsageEventsEnabled(true);
});

const m2 = (over: Record<string, unknown> = {}) =>
  JSON.stringify({
    synopsis: "Mara finds the key.",
    characters_present: ["Mara"],
    pov_character: "Mara",
    scene_purpose: ["Introduction"],
    tension_level: 5,
    narrative_beats: ["finds key"],
    continuity_facts: [],
    inferred_location: null,
    inferred_date: null,
    inferred_timeline_position: null,
    ...over,
  });

describe("scene analysis reply", () => {
  it.each([7.5, 0, "7", 11])("refuses tension_level %j", (level) => {
    expect(validateM2Response(m2({ tension_level: level }))).toEqual({ ok: false, error: '"tension_level" must be an integer between 1 and 10.' });
  });

  it.each([1, 10])("takes tension_level %d", (level) => expect(validateM2Response(m2({ tension_level: level })).ok).toBe(true));

  it("needs every field as a key, null counting as present", () => {
    const { inferred_date: _, ...rest } = JSON.parse(m2());
    expect(validateM2Response(JSON.stringify(rest))).toEqual({ ok: false, error: 'Missing required field: "inferred_date".' });
    expect(validateM2Response(m2({ inferred_date: null })).ok).toBe(true);
  });

  it("reads a bare-string fact as a plot fact and drops extra fields", () => {
    const r = validateM2Response(m2({ continuity_facts: ["The door is red", { detail: "Key is brass", category: "" }], mood: "dark" }));
    expect(r.ok && r.data.continuity_facts).toEqual([
      { detail: "The door is red", category: "plot", evidence: "" },
      { detail: "Key is brass", category: "plot", evidence: "" },
    ]);
    expect(r.ok && "mood" in r.data).toBe(false);
  });

  it.each([
    [{ continuity_facts: [["x"]] }, '"continuity_facts" elements must be objects or strings.'],
    [{ continuity_facts: [{ category: "plot" }] }, '"continuity_facts[].detail" must be a string.'],
    [{ inferred_timeline_position: 3 }, '"inferred_timeline_position" must be a string or null.'],
    [{ characters_present: "Mara" }, '"characters_present" must be an array of strings.'],
  ])("reports %j", (over, error) => expect(validateM2Response(m2(over))).toEqual({ ok: false, error }));

  it("logs and counts a reply without JSON", () => {
    expect(validateM2Response("I cannot help with that.")).toEqual({ ok: false, error: EXTRACT_FAILED });
    const event = queuedEvents().at(-1)!;
    expect(event.event_name).toBe("analysis_error");
    expect(event.properties).toMatchObject({ validator: "M2", app_version: "0.1.0" });
    expect(validateM2Response("[1, 2]")).toEqual({ ok: false, error: "Response is not a JSON object." });
  });
});

const m3 = (over: Record<string, unknown> = {}) =>
  JSON.stringify({
    synopsis: "s",
    arc_summary: null,
    tension_curve: [3, 5],
    pacing: "moderate",
    continuity_facts: [],
    character_tracking: { Mara: { role: "protagonist", arc_contribution: "leaves" } },
    narrative_voice: null,
    tone: ["dark"],
    pacing_classification: null,
    style_consistency: true,
    anomalies: [],
    chapter_style_summary: null,
    ...over,
  });

describe("chapter analysis reply", () => {
  it.each([
    [{ pacing: "brisk" }, '"pacing" must be one of: slow, moderate, fast, variable.'],
    [{ tension_curve: [3, 11] }, '"tension_curve" must contain only integers between 1 and 10.'],
    [{ tension_curve: [4.5] }, '"tension_curve" must contain only integers between 1 and 10.'],
    [{ tension_curve: "5" }, '"tension_curve" must be an array of integers.'],
    [{ character_tracking: { Mara: [] } }, '"character_tracking.Mara" must be an object with "role" and "arc_contribution".'],
    [{ character_tracking: { Mara: { role: 1, arc_contribution: "" } } }, '"character_tracking.Mara.role" must be a string.'],
    [{ pacing_classification: "slow" }, '"pacing_classification" must be one of: staccato, flowing, mixed, varied.'],
    [{ style_consistency: "yes" }, '"style_consistency" must be a boolean or null.'],
  ])("reports %j", (over, error) => expect(validateM3Response(m3(over))).toEqual({ ok: false, error }));

  it("takes a null pacing and an empty tension curve", () => {
    const r = validateM3Response(m3({ pacing: null, tension_curve: [] }));
    expect(r.ok && r.data.tension_curve).toEqual([]);
  });
});

describe("character analysis reply", () => {
  const obs = (item: Record<string, unknown>) => ({ ai_summary: "She leads.", observations: { physical_traits: [item] } });
  it("drops malformed items without failing", () => {
    const r = validateM4Response(JSON.stringify({ ...obs({ trait: "tall", evidence: "x", confidence: "High" }), alias_evidence: [{ alias: "Cap", occurrences: "3", context: "c" }, { alias: "Boss", occurrences: 2, context: "c" }] }));
    expect(r.ok && r.data.observations.physical_traits).toEqual([]);
    expect(r.ok && r.data.alias_evidence).toEqual([{ alias: "Boss", occurrences: 2, context: "c" }]);
  });

  it("writes seven empty categories without observations and refuses a blank summary", () => {
    const r = validateM4Response(JSON.stringify({ ai_summary: "x" }));
    expect(r.ok && Object.values(r.data.observations).every((l) => l.length === 0) && Object.keys(r.data.observations).length).toBe(7);
    expect(validateM4Response(JSON.stringify({ ai_summary: "   " }))).toEqual({ ok: false, error: '"ai_summary" must be a non-empty string.' });
    expect(validateM4Response(JSON.stringify({ ai_summary: "x", observations: [] }))).toEqual({ ok: false, error: '"observations" must be a JSON object when present.' });
  });
});

describe("voice engine reply", () => {
  it("refuses a number among the tones", () => {
    const reply = { narrative_voice: "x", tone_classification: [1], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: null };
    expect(validateVoiceEngineResponse(JSON.stringify(reply))).toEqual({ ok: false, error: '"tone_classification" must be an array of strings.' });
  });
});

describe("continuity verification reply", () => {
  const conflict = (over: Record<string, unknown>) => JSON.stringify({ conflicts: [{ description: "Eyes differ", category: "character", chapterIndices: [1, 3], evidence: ["Ch 1: blue"], confidence: "high", ...over }] });
  it.each([
    [{ chapterIndices: [1] }, "conflicts[0].chapterIndices must be an array with at least 2 entries."],
    [{ chapterIndices: [0, 2] }, "conflicts[0].chapterIndices must contain positive integers."],
    [{ chapterIndices: [1.5, 2] }, "conflicts[0].chapterIndices must contain positive integers."],
    [{ evidence: [] }, "conflicts[0].evidence must be a non-empty array of strings."],
  ])("rejects the whole reply for %j", (over, error) => expect(validateContinuityVerificationResponse(conflict(over))).toEqual({ ok: false, error }));

  it("maps unknown categories to plot and confidences to low", () => {
    const r = validateContinuityVerificationResponse(conflict({ category: "weather", confidence: "certain", description: "  Eyes differ " }));
    expect(r.ok && r.data.conflicts[0]).toMatchObject({ category: "plot", confidence: "low", description: "Eyes differ" });
  });
});

describe("insights summary reply", () => {
  it("reads plain-string domains, cuts texts and keeps three valid cards", () => {
    const card = (title: string, extra: Record<string, unknown> = {}) => ({ title, description: "d", ...extra });
    const r = validateInsightsSummaryResponse(
      JSON.stringify({
        domains: { dashboard: "x".repeat(600), storyline: { description: " Flows. ", guidance: "" } },
        guidance: { dashboard: [card(""), card("A", { severity: "urgent" }), card("B", { chapterIndex: 0 }), card("C", { chapterIndex: 2.5 }), card("D", { chapterIndex: 2 })] },
      }),
    );
    expect(r.ok).toBe(true);
    if (!r.ok) return;
    expect(r.data.domains.dashboard).toEqual({ description: "x".repeat(500), guidance: null });
    expect(r.data.domains.storyline).toEqual({ description: "Flows.", guidance: null });
    expect(r.data.domains.tensionPlot).toEqual({ description: null, guidance: null });
    expect(r.data.guidance.dashboard).toEqual([
      { title: "A", description: "d", severity: "low" },
      { title: "B", description: "d", severity: "low" },
      { title: "C", description: "d", severity: "low" },
    ]);
  });
});

describe("background analysis reply", () => {
  it.each([
    ['```json\n{"tensionLevel": 7.5}\n```', 8],
    ['{"tensionLevel": 12}', 10],
    ['{"tensionLevel": "7"}', 5],
  ])("reads %s with tension %d", (reply, tension) => expect(parsePassiveReply(reply)?.tensionLevel).toBe(tension));

  it("clamps the dialogue ratio and refuses a list", () => {
    expect(parsePassiveReply('{"dialogueNarrationRatio": 1.4, "sceneType": "montage"}')).toMatchObject({ dialogueNarrationRatio: 1, sceneType: "montage", emotionalTone: "neutral" });
    expect(parsePassiveReply("[1]")).toBeNull();
  });
});

describe("consistency answer screen", () => {
  const claims = (a: unknown, b: unknown) => ({ checkType: "character", description: "d", claimA: { value: a }, claimB: { value: b } });
  it.each([
    [claims("Dr. Smith", "dr smith"), false],
    [claims("9 humans", "90 humans"), true],
    [claims("9,043 humans", "9043 humans."), false],
    [claims("", "x"), false],
    [{ checkType: "timeline", description: "The height is inconsistent, although chapter 3 confirms the same value" }, false],
    [{ checkType: "timeline", description: "The height differs between chapters 2 and 5" }, true],
    ["text", false],
  ])("screens %j (kept: %s)", (finding, kept) => {
    const r = validateConsistencyCheckResponse(JSON.stringify([finding]));
    expect(r.ok && r.data.issues.length).toBe(kept ? 1 : 0);
    expect(r.ok && r.data.filtered).toBe(kept ? 0 : 1);
  });

  it("reads an empty list, a fenced answer and refuses prose", () => {
    expect(validateConsistencyCheckResponse("[]")).toEqual({ ok: true, data: { issues: [], filtered: 0 } });
    expect(validateConsistencyCheckResponse('```json\n{"issues": [{"checkType": "causal", "description": "x"}]}\n```')).toMatchObject({ ok: true, data: { filtered: 0 } });
    expect(validateConsistencyCheckResponse("No issues.")).toEqual({ ok: false, error: "Failed to parse consistency response as JSON" });
  });
});
