import { describe, expect, it } from "vitest";
import { applyConfig, resetConfig } from "./configuration";
import { executeStyleOperation, validateStyleRequest } from "./corePrinciples";
import { validateDriftReport, validatePresetDefinition, validateRewritePlan } from "./dataModel";
import * as rules from "./styleRules";
import { buildPresetStack, canUpdateESP, constructESP, resolveConflicts, detectConflicts, unfreezeESP, validateDriftRequest } from "./styleRules";

const base = { id: "x", version: "1" };
const preset = (id: string, priority: number, fields: object) => ({ id, name: id, priority, fields, version: "1.0.0" });
const messageOf = (r: { valid: boolean; error?: { message: string } }) => (r.valid ? null : r.error!.message);

describe("style requests", () => {
  it.each([
    [{ operation: "diagnostics", surface: "inline", context: {} }, null],
    [{ operation: "profile_modeling", surface: "inline", context: {} }, 'Operation "profile_modeling" is not allowed on the "inline" surface'],
    [{ operation: "suggestions", surface: "panel", context: {} }, "Style suggestions require explicit permission"],
    [{ operation: "extraction", surface: "panel", context: {}, crossScene: true }, "Cross-scene style reasoning requires explicit permission"],
    [{ operation: "extraction", surface: "side" }, "Surface must be one of: inline, panel, contextual"],
    [{ operation: "extraction", surface: "panel" }, "Style operations require explicit context"],
  ])("%j → %s", (request, message) => {
    expect(messageOf(validateStyleRequest(request))).toBe(message);
  });

  it("passes only the context on the inline surface", () => {
    expect(executeStyleOperation({ operation: "extraction", surface: "inline", context: { text: "t" }, dimensions: ["voice"] })).toMatchObject({ type: "prompt", inputs: { context: { text: "t" } } });
  });
});

describe("configuration", () => {
  it.each([
    [{ rewrite: { allowRewrites: true }, esp: { autoUpdate: true, freezeOnRewrite: false } }, "ESP must freeze during rewrites — enable freezeOnRewrite or disable autoUpdate"],
    [{ esp: { autoUpdate: true } }, null],
    [{ rewrite: { structuralRewritePermissions: true } }, "Structural rewrite permissions cannot be enabled without enabling rewrites"],
    [{ interactionSurface: { contextual: { allowedOperations: ["diagnostics"] } } }, "Contextual surface must not allow text-analysis operation: diagnostics"],
  ])("%j → %s", (config, message) => {
    expect(messageOf(applyConfig(config))).toBe(message);
  });

  it("resets one category under its key", () => {
    const reset = resetConfig("drift_detection");
    expect(reset.valid && Object.keys(reset.config as object)).toEqual(["driftDetection"]);
  });
});

describe("records", () => {
  it.each([
    [validateRewritePlan({ ...base, rewriteMode: "analysis_only", espVersion: "1", constraints: {}, safetyChecks: {}, planSteps: [], rewrittenText: "" }), "RewritePlan must not contain rewritten text — only plan steps"],
    [validateDriftReport({ ...base, driftLevel: "minor", affectedDimensions: ["figurativeLanguage"] }), "Invalid dimension in DriftReport: figurativeLanguage"],
    [validatePresetDefinition({ ...base, name: "n", priority: "1" }), "PresetDefinition must have a numeric priority"],
  ])("%#: %s", (result, message) => {
    expect(messageOf(result)).toBe(message);
  });
});

describe("presets and profiles", () => {
  it("lets the higher priority win, else the order of the mode", () => {
    const a = preset("a", 1, { voice: { x: 1 } });
    const b = preset("b", 5, { voice: { x: 2 } });
    expect(buildPresetStack([a, b])).toMatchObject({ valid: true, stack: { conflictLog: [{ resolution: { winner: "b", rule: "higher_priority_wins" } }] } });
    const same = detectConflicts([a, { ...b, priority: 1 }]).conflicts;
    expect(resolveConflicts(same, [], "override").resolved[0]!.resolution.winner).toBe("b");
    expect(resolveConflicts(same, [], "additive").resolved[0]!.resolution.winner).toBe("a");
  });

  it("builds strict profiles from the top preset only; additive equals override", () => {
    const dsp = { id: "dsp", version: "1", voiceProfile: { distance: "close" }, cohesionSummary: { level: "strong" } };
    const presets = [preset("low", 2, { voice: { formality: "sparse" } }), preset("high", 9, { tone: { dominant: "wry" } })];
    const strict = constructESP({ dsp, presets, stackingMode: "strict" });
    expect(strict).toMatchObject({ valid: true, esp: { voiceProfile: {}, toneProfile: { dominant: "wry" }, cohesionSummary: {}, profileContributions: { tone: "high", voice: "dsp" } } });
    const strip = (r: ReturnType<typeof constructESP>) => (r.valid ? { ...r.esp, id: "", lineage: { ...(r.esp.lineage as object), constructedAt: 0, stackingMode: "" }, presetOverrides: null } : r);
    expect(strip(constructESP({ dsp, presets, stackingMode: "additive" }))).toEqual(strip(constructESP({ dsp, presets, stackingMode: "override" })));
  });

  it("keeps the lifecycle rules", () => {
    expect(messageOf(canUpdateESP({ lifecycle: "freeze" }, "refresh"))).toBe("ESP is frozen and cannot be updated");
    expect(messageOf(canUpdateESP({ lifecycle: "creation" }, "whim"))).toBe("Update trigger must be one of: new_text, new_preset, user_request, dsp_update, preset_change, override_mode_change");
    expect(messageOf(unfreezeESP({ lifecycle: "unfreeze" }))).toBe("Only frozen ESPs can be unfrozen");
    expect(messageOf(validateDriftRequest({ context: {}, esp: { version: 2 } }))).toBe("ESP must have id and version");
  });
});

describe("the preset, construction and continuity tables", () => {
  it.each([
    ["PRESET_TYPE", ["voice", "tone", "diction", "syntax", "figurative", "structural"]],
    ["OVERRIDE_MODE", ["override", "merge", "strict_preset"]],
    ["CONFLICT_TYPE", ["direct", "indirect", "structural", "semantic_risk"]],
    ["ACTIVATION_STEP", ["interpret_intent", "load_preset", "validate_preset", "apply_to_dsp", "generate_esp", "apply_esp"]],
    ["ESP_CONSTRUCTION_STEP", ["interpret_intent", "load_inputs", "normalize_inputs", "resolve_conflicts", "construct_esp", "validate_esp", "finalize_esp"]],
    ["ESP_CONSTRUCTION_ORDER", ["interpret_intent", "load_inputs", "normalize_inputs", "resolve_conflicts", "construct_esp", "validate_esp", "finalize_esp"]],
    ["CONTINUITY_DIMENSION", ["voice_continuity", "tone_continuity", "diction_continuity", "syntax_continuity", "figurative_continuity", "structural_continuity"]],
    ["CONTINUITY_STEP", ["interpret_intent", "gather_context", "extract_signals", "compare_to_esp", "classify_drift", "generate_output", "validate_output"]],
    ["CONTINUITY_ORDER", ["interpret_intent", "gather_context", "extract_signals", "compare_to_esp", "classify_drift", "generate_output", "validate_output"]],
  ])("%s holds its values in order, frozen", (name, values) => {
    const table = (rules as unknown as Record<string, Record<string, string> | string[]>)[name];
    expect(table).toBeDefined();
    expect(Object.values(table!)).toEqual(values);
    expect(Object.isFrozen(table)).toBe(true);
  });
});
