// The style engine's record kinds: enumerations, schema checks and factories of frozen records.
import { isObject, ruleError, type RuleError, type RuleResult } from "./ruleErrors";
import { REWRITE_MODE, STACKING_MODE } from "./configuration";
import { STYLE_DIMENSION } from "./corePrinciples";

export const SOURCE_SCOPE = Object.freeze(["sentence", "paragraph", "section", "full_text"] as const);
export const REWRITE_SCOPE_LEVEL = SOURCE_SCOPE;
export const DRIFT_LEVEL = Object.freeze(["minor", "moderate", "major", "intentional"] as const);
export const REWRITE_STEP_TYPE = Object.freeze(["diction_adjustment", "syntax_variation", "rhythm_shift", "tone_alignment", "voice_alignment", "figurative_adjustment"] as const);
export const SAFETY_CHECK_STATUS = Object.freeze(["passed", "failed", "inconclusive"] as const);
export const COHESION_LEVEL = Object.freeze(["strong", "moderate", "weak"] as const);
export { ESP_LIFECYCLE } from "./styleRules";

type Data = Record<string, unknown>;
const fail = (message: string): RuleError => ruleError("structural_mismatch", message, "Ensure the data object conforms to the required schema");
const oneOf = (name: string, field: string, values: readonly string[], value: unknown) => (values.includes(value as string) ? null : fail(`${name} ${field} must be one of: ${values.join(", ")}`));

function record(name: string, checks: (r: Data) => RuleError | null): (value: unknown) => RuleResult {
  return (value) => {
    if (!isObject(value)) return fail(`${name} must be a non-null object`);
    if (typeof value.id !== "string") return fail(`${name} must have a string id`);
    if (typeof value.version !== "string") return fail(`${name} must have a string version`);
    return checks(value) ?? { valid: true };
  };
}

const lineage = (name: string) => (r: Data) => (isObject(r.lineage) ? null : fail(`${name} must have lineage metadata`));

export const validateStyleSignalSet = record("StyleSignalSet", (r) => {
  const scope = oneOf("StyleSignalSet", "sourceScope", SOURCE_SCOPE, r.sourceScope);
  if (scope) return scope;
  return isObject(r.extractionMetadata) && r.extractionMetadata.containsInvention === true ? fail("StyleSignalSet must not contain invented signals") : null;
});
export const validateDynamicStyleProfile = record("DynamicStyleProfile", lineage("DynamicStyleProfile"));
export const validatePresetDefinition = record("PresetDefinition", (r) => {
  if (typeof r.name !== "string") return fail("PresetDefinition must have a string name");
  if (typeof r.priority !== "number") return fail("PresetDefinition must have a numeric priority");
  return isObject(r.fields) ? null : fail("PresetDefinition must have a fields object");
});
export const validatePresetStack = record("PresetStack", (r) => {
  const mode = oneOf("PresetStack", "stackingMode", Object.values(STACKING_MODE), r.stackingMode);
  if (mode) return mode;
  if (!Array.isArray(r.presets)) return fail("PresetStack must have a presets array");
  for (const preset of r.presets) {
    const check = validatePresetDefinition(preset);
    if (!check.valid) return check;
  }
  return null;
});
export const validateEffectiveStyleProfile = record("EffectiveStyleProfile", lineage("EffectiveStyleProfile"));
const DIMENSIONS: readonly string[] = Object.values(STYLE_DIMENSION);
export const validateDriftReport = record("DriftReport", (r) => {
  const level = oneOf("DriftReport", "driftLevel", DRIFT_LEVEL, r.driftLevel);
  if (level) return level;
  if (!Array.isArray(r.affectedDimensions)) return fail("DriftReport must have an affectedDimensions array");
  const bad = r.affectedDimensions.find((d) => !DIMENSIONS.includes(d as string));
  if (bad !== undefined) return fail(`Invalid dimension in DriftReport: ${bad}`);
  return isObject(r.metadata) && r.metadata.containsPrescriptions === true ? fail("DriftReport must not contain prescriptions") : null;
});
export const validateRewritePlan = record("RewritePlan", (r) => {
  const mode = oneOf("RewritePlan", "rewriteMode", Object.values(REWRITE_MODE), r.rewriteMode);
  if (mode) return mode;
  if (typeof r.espVersion !== "string") return fail("RewritePlan must reference an ESP version");
  if (!isObject(r.constraints)) return fail("RewritePlan must have constraints");
  if (r.constraints.preserveMeaning === false) return fail("RewritePlan must preserve meaning");
  if (!isObject(r.safetyChecks)) return fail("RewritePlan must have safety checks");
  if ("rewrittenText" in r) return fail("RewritePlan must not contain rewritten text — only plan steps");
  return Array.isArray(r.planSteps) ? null : fail("RewritePlan must have a planSteps array");
});
export const validateStyleEngineConfig = record("StyleEngineConfig", () => null);
export const validateStyleEngineState = record("StyleEngineState", (r) => ("userText" in r ? fail("StyleEngineState must not store user text") : null));

function factory<K extends string>(validate: (v: unknown) => RuleResult, key: K) {
  return (value: unknown): RuleResult<Record<K, Readonly<Data>>> => {
    const check = validate(value);
    if (!check.valid) return check;
    return { valid: true, [key]: Object.freeze({ ...(value as Data) }) } as { valid: true } & Record<K, Readonly<Data>>;
  };
}

export const createStyleSignalSet = factory(validateStyleSignalSet, "signalSet");
export const createDynamicStyleProfile = factory(validateDynamicStyleProfile, "profile");
export const createPresetDefinition = factory(validatePresetDefinition, "preset");
export const createPresetStack = factory(validatePresetStack, "stack");
export const createEffectiveStyleProfile = factory(validateEffectiveStyleProfile, "esp");
export const createDriftReport = factory(validateDriftReport, "report");
export const createRewritePlan = factory(validateRewritePlan, "plan");
