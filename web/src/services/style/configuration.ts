// The style engine's preference categories, its default configuration and the checks that keep
// a configuration safe, with merge and reset.
import { isObject, ruleError, type RuleResult } from "./ruleErrors";

export const PREFERENCE_CATEGORY = Object.freeze({
  STYLE_BEHAVIOR: "style_behavior",
  PRESET: "preset",
  ESP: "esp",
  REWRITE: "rewrite",
  DRIFT_DETECTION: "drift_detection",
  INTERACTION_SURFACE: "interaction_surface",
} as const);
export const REWRITE_MODE = Object.freeze({ ANALYSIS_ONLY: "analysis_only", MEANING_PRESERVING: "meaning_preserving", STYLE_ALIGNED: "style_aligned" } as const);
export const STACKING_MODE = Object.freeze({ ADDITIVE: "additive", OVERRIDE: "override", STRICT: "strict", MERGE_HYBRID: "merge_hybrid" } as const);
export const DRIFT_SENSITIVITY = Object.freeze({ LOW: "low", MEDIUM: "medium", HIGH: "high" } as const);
export const VERBOSITY = Object.freeze({ MINIMAL: "minimal", STANDARD: "standard", VERBOSE: "verbose" } as const);
export const MEANING_ENFORCEMENT = Object.freeze({ STRICT: "strict", MODERATE: "moderate", RELAXED: "relaxed" } as const);
export const PREFERENCE_CONFLICT_TYPE = Object.freeze({ DIRECT: "direct", INDIRECT: "indirect", STRUCTURAL: "structural", SEMANTIC_RISK: "semantic_risk", ESP: "esp", PRESET: "preset" } as const);
export const RESOLUTION_PRIORITY = Object.freeze(["user_intent", "safety", "specific_over_general", "preset_over_dsp", "esp_over_preset_when_safe"] as const);
export const CONFIG_ERROR_TYPE = Object.freeze({
  UNSAFE_REWRITE_DEFAULT: "unsafe_rewrite_default",
  MEANING_ALTERING_DEFAULT: "meaning_altering_default",
  STRUCTURAL_REWRITE_DEFAULT: "structural_rewrite_default",
  PRESET_CONFLICT: "preset_conflict",
  ESP_CONTRADICTION: "esp_contradiction",
  NONDETERMINISTIC: "nondeterministic",
  INVALID_CATEGORY: "invalid_category",
  INVALID_FIELD: "invalid_field",
} as const);

const STYLE_OPERATIONS = ["extraction", "profile_modeling", "continuity_validation", "diagnostics", "suggestions", "rewrites"];

export const DEFAULT_CONFIG = Object.freeze({
  styleBehavior: Object.freeze({ defaultRewriteMode: "analysis_only", defaultSuggestionBehavior: false, defaultDriftSensitivity: "medium", structuralRewritePermissions: false, defaultStackingMode: "additive" }),
  preset: Object.freeze({ defaultPriorityOrder: Object.freeze([]), defaultOverrideMode: false, defaultMergeMode: false, defaultStrictMode: false, autoActivationRules: Object.freeze([]) }),
  esp: Object.freeze({ autoUpdate: false, freezeOnRewrite: true, versionRetentionCount: 10, allowRollback: true }),
  rewrite: Object.freeze({ allowRewrites: false, allowedModes: Object.freeze([]), allowedScopes: Object.freeze([]), structuralRewritePermissions: false, meaningPreservationLevel: "strict" }),
  driftDetection: Object.freeze({ sensitivity: "medium", reportingVerbosity: "standard", autoCorrection: false }),
  interactionSurface: Object.freeze({
    inline: Object.freeze({ verbosity: "minimal", allowedOperations: Object.freeze(["extraction", "diagnostics"]) }),
    panel: Object.freeze({ verbosity: "standard", allowedOperations: Object.freeze([...STYLE_OPERATIONS]) }),
    contextual: Object.freeze({ verbosity: "minimal", allowedOperations: Object.freeze([]) }),
  }),
});
type Config = typeof DEFAULT_CONFIG;
type CategoryKey = keyof Config;

const ACTIONS: Record<string, string> = {
  unsafe_rewrite_default: "Remove the unsafe rewrite default and retry",
  meaning_altering_default: "Ensure meaning preservation is enabled",
  structural_rewrite_default: "Enable rewrites before enabling structural rewrite permissions",
  preset_conflict: "Resolve preset conflicts before applying configuration",
  esp_contradiction: "Resolve ESP configuration contradictions",
  nondeterministic: "Ensure all preferences produce deterministic behavior",
  invalid_category: "Use a valid preference category",
  invalid_field: "Provide a valid value for the field",
};
const fail = (type: string, message: string) => ruleError(type, message, ACTIONS[type] ?? "Review the error details and retry");
const T = CONFIG_ERROR_TYPE;
const oneOf = (values: Record<string, string>) => Object.values(values) as string[];

export function validateConfig(config: unknown): RuleResult {
  if (!isObject(config)) return fail(T.INVALID_CATEGORY, "Configuration must be a non-null object");
  const rewrite = isObject(config.rewrite) ? config.rewrite : {};
  if (rewrite.structuralRewritePermissions && !rewrite.allowRewrites) return fail(T.STRUCTURAL_REWRITE_DEFAULT, "Structural rewrite permissions cannot be enabled without enabling rewrites");
  if (rewrite.meaningPreservationLevel === "none") return fail(T.MEANING_ALTERING_DEFAULT, "Meaning preservation cannot be disabled");
  const drift = isObject(config.driftDetection) ? config.driftDetection : {};
  if (drift.autoCorrection) return fail(T.UNSAFE_REWRITE_DEFAULT, "Drift auto-correction is forbidden");
  if (drift.sensitivity !== undefined && !oneOf(DRIFT_SENSITIVITY).includes(drift.sensitivity as string)) {
    return fail(T.INVALID_FIELD, `Drift sensitivity must be one of: ${oneOf(DRIFT_SENSITIVITY).join(", ")}`);
  }
  const esp = isObject(config.esp) ? config.esp : {};
  if (esp.versionRetentionCount !== undefined && typeof esp.versionRetentionCount !== "number") return fail(T.INVALID_FIELD, "ESP version retention count must be a number");
  const behavior = isObject(config.styleBehavior) ? config.styleBehavior : {};
  if (behavior.defaultStackingMode !== undefined && !oneOf(STACKING_MODE).includes(behavior.defaultStackingMode as string)) {
    return fail(T.INVALID_FIELD, `Stacking mode must be one of: ${oneOf(STACKING_MODE).join(", ")}`);
  }
  const surfaces = isObject(config.interactionSurface) ? config.interactionSurface : {};
  const contextual = isObject(surfaces.contextual) ? surfaces.contextual : {};
  const allowed = Array.isArray(contextual.allowedOperations) ? contextual.allowedOperations : [];
  const analysing = allowed.find((op) => STYLE_OPERATIONS.includes(op as string));
  if (analysing !== undefined) return fail(T.UNSAFE_REWRITE_DEFAULT, `Contextual surface must not allow text-analysis operation: ${analysing}`);
  return { valid: true };
}

export function applyConfig(userConfig: unknown): RuleResult<{ config: Readonly<Record<CategoryKey, unknown>> }> {
  const check = validateConfig(userConfig);
  if (!check.valid) return check;
  const user = userConfig as Record<string, unknown>;
  const merged = {} as Record<CategoryKey, Record<string, unknown>>;
  for (const key of Object.keys(DEFAULT_CONFIG) as CategoryKey[]) {
    const own = isObject(user[key]) ? (user[key] as Record<string, unknown>) : {};
    merged[key] = { ...(DEFAULT_CONFIG[key] as Record<string, unknown>), ...own };
  }
  const drift = merged.driftDetection;
  if (drift.autoCorrection) return fail(T.UNSAFE_REWRITE_DEFAULT, "Drift auto-correction is forbidden and cannot be enabled");
  if (merged.rewrite.allowRewrites && merged.esp.autoUpdate && !merged.esp.freezeOnRewrite) {
    return fail(T.ESP_CONTRADICTION, "ESP must freeze during rewrites — enable freezeOnRewrite or disable autoUpdate");
  }
  return { valid: true, config: Object.freeze(merged) };
}

const CATEGORY_KEYS: Record<string, CategoryKey> = {
  style_behavior: "styleBehavior",
  preset: "preset",
  esp: "esp",
  rewrite: "rewrite",
  drift_detection: "driftDetection",
  interaction_surface: "interactionSurface",
};

export function resetConfig(category?: string): RuleResult<{ config: unknown }> {
  if (category === undefined) return { valid: true, config: DEFAULT_CONFIG };
  const key = CATEGORY_KEYS[category];
  if (!key) return fail(T.INVALID_CATEGORY, `Unknown preference category: ${category}`);
  return { valid: true, config: Object.freeze({ [key]: DEFAULT_CONFIG[key] }) };
}
