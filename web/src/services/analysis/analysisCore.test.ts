import { describe, expect, it, vi } from "vitest";
import { classifyAIError, friendlyError } from "./friendlyError";
import { buildRewriteError, classifyRewriteError } from "./rewriteError";
import { UNIFIED_CONSISTENCY_FLAG, harmonize, isStyleAnomaly, isStyleShift } from "./styleVocabulary";
import { formatDuration } from "./usageReport";

describe("friendly error texts", () => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  it.each([
    [{ code: "rate_limited", message: "anything" }, "chapter_analysis", "Too many requests sent too quickly. Wait a moment, then try again."],
    ["Chapter has too little content to analyze.", "chapter_analysis", "This chapter does not have enough content to analyze yet."],
    ["Request was cancelled.", "scene_analysis", "Something went wrong analyzing this scene. Try again."],
    [{ code: "cancelled", message: "Request timed out." }, "character_analysis", "Something went wrong analyzing this character. Try again."],
    ["Character does not appear in any analyzed scenes.", "character_analysis", "This character was not found in any analyzed scenes. Run scene analysis first, then try again."],
    ["Failed to extract JSON from response.", "unknown_kind", "The AI returned an unexpected response. Try analyzing this scene again."],
    [null, "chapter_analysis", "Something went wrong analyzing this chapter. Try again."],
  ])("%j for %s", (error, op, text) => expect(friendlyError(error, op)).toBe(text));

  it("tests the code before the message", () => {
    expect(classifyAIError({ code: "timeout", message: "invalid JSON" })).toBe("timeout");
    expect(classifyAIError({ code: "other", message: "HTTP 429" })).toBe("rate_limit");
  });
});

describe("durations", () => {
  it.each([
    [135000, "2m 15s"],
    [4200, "4s"],
    [999.6, "1000ms"],
    [12, "12ms"],
  ])("%d ms reads %s", (ms, text) => expect(formatDuration(ms)).toBe(text));
});

describe("style vocabulary", () => {
  it("classifies findings by their patterns", () => {
    expect(isStyleShift("an unexpected shift in focus")).toBe(true);
    expect(isStyleShift("POV")).toBe(true);
    expect(isStyleAnomaly("sudden rain")).toBe(true);
    for (const v of ["", null, 3]) expect(isStyleShift(v) || isStyleAnomaly(v)).toBe(false);
  });

  it.each([
    ["clean voice, consistent chapter", {}, { styleConsistency: true, anomalies: [] }, true, []],
    ["one voice flag only", { style_consistency_flags: ["tense drift in scene 2"] }, {}, false, ["tense drift in scene 2"]],
    ["chapter inconsistent without findings", {}, { styleConsistency: false, anomalies: [] }, false, [UNIFIED_CONSISTENCY_FLAG]],
    ["a chapter anomaly matching no pattern", {}, { styleConsistency: true, anomalies: ["The tone is warm"] }, false, ["The tone is warm"]],
    ["the same anomaly from both sides", { stylistic_anomalies: ["Tone  drift in scene 3"] }, { anomalies: ["tone drift in scene 3"] }, false, ["Tone drift in scene 3"]],
  ])("harmonizes %s", (_, voice, chapter, consistent, anomalies) => {
    const out = harmonize(voice, chapter);
    expect(out.styleConsistency).toBe(consistent);
    expect(out.anomalies).toEqual(anomalies);
  });

  it("lets the voice engine's null clear the chapter's voice", () => {
    expect(harmonize({ narrative_voice: null, tone_classification: [] }, null).narrativeVoice).toBeNull();
  });
});

describe("engine error record", () => {
  it("fills defaults and refuses unknown categories", () => {
    expect(buildRewriteError("structural")).toEqual({ errorType: "structural", description: "An error occurred in the Rewrite Engine", cause: "unknown", requiredConditions: [], safeNextSteps: [] });
    expect(buildRewriteError("fatal")).toBeNull();
    expect(buildRewriteError(undefined)).toBeNull();
    const e = buildRewriteError("missing_input", { description: "No scope", cause: "missing_scope" })!;
    expect([e.description, e.cause]).toEqual(["No scope", "missing_scope"]);
    expect(Object.isFrozen(e)).toBe(true);
    expect([e.requiredConditions, e.safeNextSteps]).toEqual([[], []]);
  });

  it("takes the defaults for an empty description or cause and keeps its own copies of the lists", () => {
    const steps = ["choose a scope"];
    const e = buildRewriteError("ambiguity", { description: "", cause: "", requiredConditions: ["a scope"], safeNextSteps: steps })!;
    expect([e.description, e.cause]).toEqual(["An error occurred in the Rewrite Engine", "unknown"]);
    steps.push("later");
    expect(e.safeNextSteps).toEqual(["choose a scope"]);
    expect(Object.isFrozen(e.requiredConditions) && Object.isFrozen(e.safeNextSteps)).toBe(true);
  });

  it.each([
    [{ hallucination: true, missingInput: true }, "safety"],
    [{ missingSection: true }, "structural"],
    [{ unclearIntent: true }, "ambiguity"],
    [{}, null],
    [{ voiceDrift: false }, null],
    ["text", null],
    [null, null],
    [{ unsafeOutput: "yes", outOfScope: true }, "boundary"],
  ])("classifies %j as %s", (report, category) => expect(classifyRewriteError(report)).toBe(category));
});
