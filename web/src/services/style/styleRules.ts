// The style engine's presets and their conflicts, the profile lifecycle checks, the building of
// an effective profile from a measured one and presets, and drift classification with its prompt
// payloads. Failures are returned, never thrown.
import { buildPrompt, createTemplate, SURFACE, type TemplateDefinition } from "../ai/promptTemplate";
import { DRIFT_SENSITIVITY, REWRITE_MODE, STACKING_MODE } from "./configuration";
import { STYLE_DIMENSION } from "./corePrinciples";
import { isObject, ruleError, type RuleError, type RuleResult } from "./ruleErrors";

export type { RuleError, RuleResult };

const STYLE_DIMENSIONS: readonly string[] = Object.values(STYLE_DIMENSION);

export { DRIFT_SENSITIVITY, REWRITE_MODE, STACKING_MODE };
export type StackingMode = (typeof STACKING_MODE)[keyof typeof STACKING_MODE];

export const ESP_LIFECYCLE = Object.freeze({ CREATION: "creation", UPDATE: "update", FREEZE: "freeze", UNFREEZE: "unfreeze", RETIREMENT: "retirement" } as const);

export const ESP_UPDATE_TRIGGER = Object.freeze({
  NEW_TEXT: "new_text",
  NEW_PRESET: "new_preset",
  USER_REQUEST: "user_request",
  DSP_UPDATE: "dsp_update",
  PRESET_CHANGE: "preset_change",
  OVERRIDE_MODE_CHANGE: "override_mode_change",
} as const);

export const PRESET_TYPE = Object.freeze({
  VOICE: "voice",
  TONE: "tone",
  DICTION: "diction",
  SYNTAX: "syntax",
  FIGURATIVE: "figurative",
  STRUCTURAL: "structural",
} as const);

export const OVERRIDE_MODE = Object.freeze({ OVERRIDE: "override", MERGE: "merge", STRICT_PRESET: "strict_preset" } as const);

export const CONFLICT_TYPE = Object.freeze({ DIRECT: "direct", INDIRECT: "indirect", STRUCTURAL: "structural", SEMANTIC_RISK: "semantic_risk" } as const);

/** The steps of activating a preset, in order. */
export const ACTIVATION_STEP = Object.freeze({
  INTERPRET_INTENT: "interpret_intent",
  LOAD_PRESET: "load_preset",
  VALIDATE_PRESET: "validate_preset",
  APPLY_TO_DSP: "apply_to_dsp",
  GENERATE_ESP: "generate_esp",
  APPLY_ESP: "apply_esp",
} as const);

/** The steps of building an effective profile; `ESP_CONSTRUCTION_ORDER` lists them in order. */
export const ESP_CONSTRUCTION_STEP = Object.freeze({
  INTERPRET_INTENT: "interpret_intent",
  LOAD_INPUTS: "load_inputs",
  NORMALIZE_INPUTS: "normalize_inputs",
  RESOLVE_CONFLICTS: "resolve_conflicts",
  CONSTRUCT_ESP: "construct_esp",
  VALIDATE_ESP: "validate_esp",
  FINALIZE_ESP: "finalize_esp",
} as const);
export const ESP_CONSTRUCTION_ORDER = Object.freeze(Object.values(ESP_CONSTRUCTION_STEP));

export const CONTINUITY_DIMENSION = Object.freeze({
  VOICE: "voice_continuity",
  TONE: "tone_continuity",
  DICTION: "diction_continuity",
  SYNTAX: "syntax_continuity",
  FIGURATIVE: "figurative_continuity",
  STRUCTURAL: "structural_continuity",
} as const);

/** The steps of a continuity validation; `CONTINUITY_ORDER` lists them in order. */
export const CONTINUITY_STEP = Object.freeze({
  INTERPRET_INTENT: "interpret_intent",
  GATHER_CONTEXT: "gather_context",
  EXTRACT_SIGNALS: "extract_signals",
  COMPARE_TO_ESP: "compare_to_esp",
  CLASSIFY_DRIFT: "classify_drift",
  GENERATE_OUTPUT: "generate_output",
  VALIDATE_OUTPUT: "validate_output",
} as const);
export const CONTINUITY_ORDER = Object.freeze(Object.values(CONTINUITY_STEP));

export const DRIFT_CLASSIFICATION = Object.freeze({
  minor: Object.freeze({ description: "Small deviations in diction, syntax, or tone", altersIdentity: false, action: "inform_user" }),
  moderate: Object.freeze({ description: "Noticeable shifts in voice, tone, or structure", altersIdentity: false, indicatesUnintentional: true, action: "offer_suggestions" }),
  major: Object.freeze({ description: "Significant departure from ESP", altersIdentity: true, action: "block_without_confirmation" }),
  intentional: Object.freeze({ description: "User explicitly signals a stylistic shift", requiresConfirmation: true, action: "confirm_before_updating_esp" }),
});

const fail = (message: string, suggestedAction: string, errorType = "structural_mismatch"): RuleError => ruleError(errorType, message, suggestedAction);

export interface StylePreset {
  id: string;
  name: string;
  priority: number;
  fields: Record<string, Record<string, unknown>>;
  version?: string;
  label?: string;
}

const PRESET_ACTION = "Review preset configuration and retry";

export function validatePreset(preset: unknown): RuleResult {
  if (!isObject(preset)) return fail("Preset must be a non-null object", PRESET_ACTION);
  if (typeof preset.id !== "string") return fail("Preset must have a string id", PRESET_ACTION);
  if (typeof preset.name !== "string") return fail("Preset must have a string name", PRESET_ACTION);
  if (typeof preset.priority !== "number") return fail("Preset must have a numeric priority", PRESET_ACTION);
  if (!isObject(preset.fields)) return fail("Preset must have a fields object", PRESET_ACTION);
  for (const key of Object.keys(preset.fields)) {
    if (!STYLE_DIMENSIONS.includes(key)) return fail(`Invalid preset field dimension: ${key}`, PRESET_ACTION);
  }
  if ("narrativeInstructions" in preset) return fail("Presets must not contain narrative instructions", PRESET_ACTION);
  if ("authorizeRewrites" in preset) return fail("Presets must not implicitly authorize rewrites", PRESET_ACTION);
  return { valid: true };
}

export interface PresetConflict {
  type: typeof CONFLICT_TYPE.DIRECT;
  dimension: string;
  presetA: string;
  presetB: string;
  priorityA: number;
  priorityB: number;
}

export function detectConflicts(presets: unknown): { conflicts: readonly PresetConflict[]; hasConflicts: boolean } {
  const conflicts: PresetConflict[] = [];
  if (Array.isArray(presets) && presets.length >= 2) {
    for (let i = 0; i < presets.length; i++) {
      for (let j = i + 1; j < presets.length; j++) {
        const a = presets[i] as StylePreset;
        const b = presets[j] as StylePreset;
        if (!isObject(a?.fields) || !isObject(b?.fields)) continue;
        for (const dimension of STYLE_DIMENSIONS) {
          if (a.fields[dimension] && b.fields[dimension]) {
            conflicts.push({ type: CONFLICT_TYPE.DIRECT, dimension, presetA: a.id, presetB: b.id, priorityA: a.priority, priorityB: b.priority });
          }
        }
      }
    }
  }
  return { conflicts: Object.freeze(conflicts), hasConflicts: conflicts.length > 0 };
}

export function resolveConflicts(conflicts: readonly PresetConflict[], _presets: unknown, stackingMode: string) {
  const log = conflicts.map((conflict) => {
    let winner: string;
    let rule: string;
    if (conflict.priorityA !== conflict.priorityB) {
      winner = conflict.priorityA > conflict.priorityB ? conflict.presetA : conflict.presetB;
      rule = "higher_priority_wins";
    } else if (stackingMode === STACKING_MODE.STRICT) {
      [winner, rule] = [conflict.presetA, "strict_mode_first_wins"];
    } else if (stackingMode === STACKING_MODE.OVERRIDE) {
      [winner, rule] = [conflict.presetB, "override_mode_later_wins"];
    } else {
      [winner, rule] = [conflict.presetA, "deterministic_first_wins"];
    }
    return { conflict, resolution: { winner, rule }, stackingMode };
  });
  const frozen = Object.freeze(log);
  return { resolved: frozen, resolutionLog: frozen };
}

const ESP_ACTION = "Review ESP construction inputs and retry";
const TRIGGERS: readonly string[] = Object.values(ESP_UPDATE_TRIGGER);
type Profile = Record<string, unknown>;

export function canUpdateESP(currentESP: unknown, trigger: unknown): RuleResult {
  if (!isObject(currentESP)) return { valid: true };
  if (currentESP.lifecycle === ESP_LIFECYCLE.FREEZE) return fail("ESP is frozen and cannot be updated", ESP_ACTION);
  if (currentESP.lifecycle === ESP_LIFECYCLE.RETIREMENT) return fail("ESP is retired and cannot be updated", ESP_ACTION);
  if (typeof trigger !== "string" || (!TRIGGERS.includes(trigger) && trigger !== "initial" && trigger !== "refresh")) {
    return fail(`Update trigger must be one of: ${TRIGGERS.join(", ")}`, ESP_ACTION);
  }
  return { valid: true };
}

function withLifecycle(esp: unknown, lifecycle: string, nullMessage: string): RuleResult<{ esp: Readonly<Profile> }> {
  if (!isObject(esp)) return fail(nullMessage, ESP_ACTION);
  return { valid: true, esp: Object.freeze({ ...esp, lifecycle }) };
}

export const freezeESP = (esp: unknown) => withLifecycle(esp, ESP_LIFECYCLE.FREEZE, "Cannot freeze a null ESP");
export const retireESP = (esp: unknown) => withLifecycle(esp, ESP_LIFECYCLE.RETIREMENT, "Cannot retire a null ESP");
export function unfreezeESP(esp: unknown): RuleResult<{ esp: Readonly<Profile> }> {
  if (!isObject(esp)) return fail("Cannot unfreeze a null ESP", ESP_ACTION);
  if (esp.lifecycle !== ESP_LIFECYCLE.FREEZE) return fail("Only frozen ESPs can be unfrozen", ESP_ACTION);
  return withLifecycle(esp, ESP_LIFECYCLE.UNFREEZE, "");
}

const STACKING_MODES: readonly string[] = Object.values(STACKING_MODE);

export function buildPresetStack(presets: unknown, stackingMode: string = STACKING_MODE.ADDITIVE) {
  if (!Array.isArray(presets)) return fail("Presets must be an array", PRESET_ACTION);
  if (!STACKING_MODES.includes(stackingMode)) return fail(`Stacking mode must be one of: ${STACKING_MODES.join(", ")}`, PRESET_ACTION);
  for (const preset of presets) {
    const check = validatePreset(preset);
    if (!check.valid) return check;
  }
  const found = detectConflicts(presets);
  const conflictLog = found.hasConflicts ? resolveConflicts(found.conflicts, presets, stackingMode).resolutionLog : Object.freeze([]);
  const sorted = [...(presets as StylePreset[])].sort((a, b) => a.priority - b.priority);
  return { valid: true as const, stack: { id: `stack-${Date.now()}`, version: "1.0.0", stackingMode, presets: sorted, conflictLog } };
}

const PROFILE_KEYS = ["voice", "tone", "diction", "syntax", "figurative", "structural"].map((d) => [d, `${d}Profile`] as const);

export function validateESPRequest(request: unknown): RuleResult {
  if (!isObject(request)) return fail("ESP construction request must be a non-null object", ESP_ACTION);
  if (!isObject(request.dsp)) return fail("ESP construction requires a Dynamic Style Profile (DSP)", ESP_ACTION);
  if (!request.dsp.id || !request.dsp.version) return fail("DSP must have id and version", ESP_ACTION);
  if (request.stackingMode !== undefined && !STACKING_MODES.includes(request.stackingMode as string)) {
    return fail(`Stacking mode must be one of: ${STACKING_MODES.join(", ")}`, ESP_ACTION);
  }
  return { valid: true };
}

/** The effective profile: the measured profile overlaid by presets in ascending priority. */
export function constructESP(request: unknown): RuleResult<{ esp: Readonly<Profile> }> {
  const check = validateESPRequest(request);
  if (!check.valid) return check;
  const r = request as { dsp: Profile; presets?: StylePreset[]; stackingMode?: string; version?: string };
  const mode = r.stackingMode ?? STACKING_MODE.ADDITIVE;
  const presets = Array.isArray(r.presets) ? r.presets : [];
  const sorted = presets.map((p, i) => ({ p, i })).sort((a, b) => (a.p.priority ?? 0) - (b.p.priority ?? 0) || a.i - b.i).map((x) => x.p);
  const profile: Record<string, unknown> = {};
  for (const [, key] of PROFILE_KEYS) profile[key] = isObject(r.dsp[key]) ? r.dsp[key] : {};
  let cohesionSummary: unknown = isObject(r.dsp.cohesionSummary) ? r.dsp.cohesionSummary : {};
  const strict = mode === STACKING_MODE.STRICT && sorted.length > 0;
  if (strict) {
    const top = sorted[sorted.length - 1]!;
    for (const [dimension, key] of PROFILE_KEYS) profile[key] = isObject(top.fields?.[dimension]) ? top.fields[dimension] : {};
    cohesionSummary = {};
  } else {
    for (const preset of sorted) {
      for (const [dimension, key] of PROFILE_KEYS) {
        const field = preset.fields?.[dimension];
        if (field) profile[key] = { ...(profile[key] as object), ...field };
      }
    }
  }
  const contributions: Record<string, string> = {};
  const maxPriority = Math.max(...presets.map((p) => p.priority ?? 0));
  const topFirst = presets.find((p) => (p.priority ?? 0) === maxPriority);
  for (const [dimension] of PROFILE_KEYS) {
    if (strict) contributions[dimension] = topFirst?.fields?.[dimension] ? topFirst.id : "dsp";
    else contributions[dimension] = [...presets].reverse().find((p) => p.fields?.[dimension])?.id ?? "dsp";
  }
  const overrides: Record<string, unknown> = {};
  for (const preset of presets) {
    for (const [key, value] of Object.entries(preset.fields ?? {})) overrides[key] = { fromPresetId: preset.id, overrideValue: value, stackingMode: mode };
  }
  const now = Date.now();
  return {
    valid: true,
    esp: Object.freeze({
      id: `esp-${now}`,
      version: r.version ?? "1.0.0",
      lineage: { dspVersion: r.dsp.version, presetVersions: presets.map((p) => `${p.id}@${p.version}`), stackingMode: mode, constructedAt: now },
      lifecycle: ESP_LIFECYCLE.CREATION,
      ...profile,
      cohesionSummary,
      presetOverrides: overrides,
      profileContributions: contributions,
    }),
  };
}

const DRIFT_ACTION = "Provide the required context and ESP, then retry";
const PAYLOAD_SURFACES = {
  inline: { multiSectionOutput: false, responseStyle: "short_surgical", allowedInputs: ["context"] },
  panel: { multiSectionOutput: true, responseStyle: "full_reasoning" },
  contextual: { modifiesSceneText: false, responseStyle: "metadata_only" },
};
const PAYLOAD_ERRORS = { missingContext: "return_error", missingESP: "return_error" };

const DRIFT_TEMPLATE = createTemplate({
  id: "style-drift-detection",
  version: "1.0.0",
  minEngineVersion: "1.0.0",
  systemConstraints: { descriptiveOnly: true, noPrescription: true, noTextModification: true, deterministic: true },
  userIntentInterpretation: { allowed: ["detect_drift"], forbidden: ["modify", "rewrite", "correct"] },
  inputPayload: { required: ["context", "esp"], optional: ["dimensions", "sensitivity"], requiredPermissions: [] },
  outputRequirements: { sections: ["driftReport"], constraints: ["descriptiveOnly", "noCorrections"] },
  safetyRules: { noHallucination: true, noTextModification: true, noAutomaticCorrection: true, descriptiveOnly: true },
  errorHandling: PAYLOAD_ERRORS,
  surfaceAdaptation: PAYLOAD_SURFACES,
});

const CONTINUITY_TEMPLATE = createTemplate({
  id: "style-continuity-validation",
  version: "1.0.0",
  minEngineVersion: "1.0.0",
  systemConstraints: { noInvention: true, noModification: true, deterministic: true },
  userIntentInterpretation: { allowed: ["validate_continuity"], forbidden: ["modify", "rewrite"] },
  inputPayload: { required: ["context", "esp"], optional: ["dimensions"], requiredPermissions: [] },
  outputRequirements: {
    sections: ["continuityResults"],
    categories: [...Object.values(CONTINUITY_DIMENSION)],
  },
  safetyRules: { noHallucination: true, noInvention: true, noTextModification: true },
  errorHandling: PAYLOAD_ERRORS,
  surfaceAdaptation: PAYLOAD_SURFACES,
});

export function validateDriftRequest(request: unknown): RuleResult {
  const missing = (message: string) => fail(message, DRIFT_ACTION, "missing_context");
  if (!isObject(request)) return missing("Drift detection request must be a non-null object");
  if (!isObject(request.context)) return missing("Drift detection requires explicit context");
  if (!isObject(request.esp)) return missing("Drift detection requires an Effective Style Profile (ESP)");
  if (!request.esp.id || !request.esp.version) return missing("ESP must have id and version");
  return { valid: true };
}

interface DriftRequest {
  context: unknown;
  esp: unknown;
  dimensions?: unknown;
  sensitivity?: unknown;
  surface?: string;
  permissions?: Record<string, unknown>;
}

function payload(template: TemplateDefinition, request: unknown, extra: (r: DriftRequest) => Record<string, unknown>) {
  const check = validateDriftRequest(request);
  if (!check.valid) return check;
  const r = request as DriftRequest;
  const inputs = { context: r.context, esp: r.esp, ...extra(r) };
  return { valid: true as const, prompt: buildPrompt(template, inputs, r.surface ?? SURFACE.PANEL, r.permissions ?? {}) };
}

export const executeDriftDetection = (request: unknown) =>
  payload(DRIFT_TEMPLATE, request, (r) => ({ ...(r.dimensions !== undefined ? { dimensions: r.dimensions } : {}), ...(r.sensitivity !== undefined ? { sensitivity: r.sensitivity } : {}) }));
export const executeContinuityValidation = (request: unknown) => payload(CONTINUITY_TEMPLATE, request, (r) => (r.dimensions !== undefined ? { dimensions: r.dimensions } : {}));
