// The style engine's dimensions and operations, the permissions and surfaces on which each
// operation may run, the request checks and the operation prompt templates.
import { buildPrompt, createTemplate, SURFACE, type TemplateDefinition } from "../ai/promptTemplate";
import { isObject, ruleError, type RuleError } from "./ruleErrors";

export const STYLE_DIMENSION = Object.freeze({ VOICE: "voice", TONE: "tone", DICTION: "diction", SYNTAX: "syntax", FIGURATIVE: "figurative", STRUCTURAL: "structural" } as const);
export const STYLE_OPERATION = Object.freeze({
  EXTRACTION: "extraction",
  PROFILE_MODELING: "profile_modeling",
  CONTINUITY_VALIDATION: "continuity_validation",
  DIAGNOSTICS: "diagnostics",
  SUGGESTIONS: "suggestions",
  REWRITES: "rewrites",
} as const);
export const STYLE_PERMISSION = Object.freeze({ SUGGESTIONS: "styleSuggestions", REWRITES: "styleRewrites", CROSS_SCENE: "crossSceneStyle" } as const);
export const STYLE_VALIDATION_LAYER = Object.freeze(["safety", "permission", "context_boundary", "determinism", "structural_format"] as const);
export const STYLE_WORKFLOW_STEP = Object.freeze(["interpret_intent", "gather_context", "extract_indicators", "model_profile", "validate_continuity", "generate_output", "validate_output"] as const);
export const STYLE_ERROR_TYPE = Object.freeze({
  FORBIDDEN_INFERENCE: "forbidden_inference",
  MISSING_CONTEXT: "missing_context",
  INSUFFICIENT_PERMISSIONS: "insufficient_permissions",
  BOUNDARY_VIOLATION: "boundary_violation",
  UNSUPPORTED_OPERATION: "unsupported_operation",
  STRUCTURAL_MISMATCH: "structural_mismatch",
  SURFACE_RESTRICTION: "surface_restriction",
} as const);

export const DIMENSION_RULES = Object.freeze({
  voice: Object.freeze({ noInventedVoice: true, noInferredAuthorIntent: true, noGenreBasedVoicePatterns: true }),
  tone: Object.freeze({ noInventedTone: true, noInferredTonalShifts: true, noTonalTemplates: true }),
  diction: Object.freeze({ noInventedVocabularyPatterns: true, noInferredDialect: true, noStylisticNorms: true }),
  syntax: Object.freeze({ noInventedSyntacticIdentity: true, noInferredStylisticIntent: true, noSyntacticTemplates: true }),
  figurative: Object.freeze({ noInventedFigurativePatterns: true, noInferredSymbolicMeaning: true, noImposedLiteraryDevices: true }),
  structural: Object.freeze({ noInventedStructuralStyle: true, noInferredMissingTransitions: true, noStructuralNorms: true }),
});

export const STYLE_FORBIDDEN_BEHAVIOR = Object.freeze({
  inventStylisticIdentity: true,
  inferAuthorGoals: true,
  createNewPatterns: true,
  rewriteWithoutPermission: true,
  modifyTextDuringAnalysis: true,
  collapseStyleAndNarrative: true,
  imposeGenreNorms: true,
  overrideUserPresets: true,
});

export const STYLE_SURFACE_RULES: Readonly<Record<string, Readonly<Record<string, boolean | string>>>> = Object.freeze({
  extraction: Object.freeze({ inline: true, panel: true, contextual: false }),
  profile_modeling: Object.freeze({ inline: false, panel: true, contextual: false }),
  continuity_validation: Object.freeze({ inline: false, panel: true, contextual: false }),
  diagnostics: Object.freeze({ inline: "minimal", panel: true, contextual: false }),
  suggestions: Object.freeze({ inline: false, panel: "permission_required", contextual: false }),
  rewrites: Object.freeze({ inline: false, panel: "permission_required", contextual: false }),
});

const ACTIONS: Record<string, string> = {
  structural_mismatch: "Ensure the request matches the required format",
  missing_context: "Provide the required context and retry",
  insufficient_permissions: "Enable the required style permission and retry",
  boundary_violation: "Enable cross-scene style permission or limit scope to current scene",
  surface_restriction: "Use a different interaction surface for this operation",
  forbidden_inference: "Ensure the operation does not infer beyond provided text",
  unsupported_operation: "Use a supported style operation",
};
const fail = (type: string, message: string) => ruleError(type, message, ACTIONS[type] ?? "Review the error details and retry");

const SURFACES = {
  inline: { multiSectionOutput: false, responseStyle: "short_surgical", allowedInputs: ["context"] },
  panel: { multiSectionOutput: true, responseStyle: "full_reasoning" },
  contextual: { modifiesSceneText: false, responseStyle: "metadata_only" },
};
const ERRORS = { missingContext: "return_error", insufficientPermission: "return_error", forbiddenInference: "return_error" };

function template(id: string, system: string[], allowed: string[], forbidden: string[], optional: string[], permission: string | null, output: string[], safety: string[], explicit = false): TemplateDefinition {
  const flags = (names: string[]) => Object.fromEntries(names.map((n) => [n, true]));
  return createTemplate({
    id,
    version: "1.0.0",
    minEngineVersion: "1.0.0",
    systemConstraints: flags(system),
    userIntentInterpretation: { allowed, forbidden, ...(explicit ? { requiresExplicitPermission: true } : {}) },
    inputPayload: { required: ["context"], optional, requiredPermissions: permission ? [permission] : [] },
    outputRequirements: { sections: [output[0]!], constraints: output.slice(1) },
    safetyRules: flags(safety),
    errorHandling: ERRORS,
    surfaceAdaptation: SURFACES,
  });
}

const TEMPLATES: Record<string, TemplateDefinition> = {
  extraction: template("style-extraction", ["evidenceBased", "noInference", "noGenerativeExpansion", "deterministic"], ["extract"], ["modify", "generate", "rewrite"], ["dimensions", "scope"], null, ["extractedSignals", "noNewDetails", "noInvention"], ["noHallucination", "noInference", "noInvention", "noTextModification"]),
  profile_modeling: template("style-profile-modeling", ["evidenceBased", "descriptiveOnly", "noInventedPatterns", "deterministic"], ["model"], ["modify", "generate", "rewrite"], ["dimensions", "scope", "styleProfile"], null, ["styleProfile", "descriptiveOnly", "noInventedPatterns"], ["noHallucination", "noInventedPatterns", "noInferredAuthorIntent", "noTextModification"]),
  continuity_validation: template("style-continuity-validation", ["noInvention", "noModification", "deterministic"], ["validate"], ["modify", "generate", "rewrite"], ["styleProfile", "dimensions", "scope"], null, ["continuityResults", "voiceConsistency", "toneStability", "dictionContinuity", "syntaxContinuity"], ["noHallucination", "noInvention", "noTextModification"]),
  diagnostics: template("style-diagnostics", ["descriptiveOnly", "noPrescription", "deterministic"], ["diagnose"], ["modify", "generate", "rewrite"], ["styleProfile", "dimensions", "scope"], null, ["diagnostics", "descriptiveOnly", "noFixProposals"], ["noHallucination", "noFixProposals", "descriptiveOnly", "noTextModification"]),
  suggestions: template("style-suggestions", ["optional", "nonBinding", "noAutoModify", "deterministic"], ["suggest"], ["modify", "rewrite"], ["styleProfile", "dimensions", "scope"], STYLE_PERMISSION.SUGGESTIONS, ["suggestions", "nonBinding", "noAutoApply"], ["noHallucination", "noAutoModify", "respectPermissions", "noTextModification"], true),
  rewrites: template("style-rewrites", ["preserveMeaning", "noNewContent", "noStructuralChangesBeyondStyle", "noNarrativeBoundaryViolation", "deterministic"], ["rewrite"], ["generate"], ["styleProfile", "dimensions", "scope", "rewriteConstraints"], STYLE_PERMISSION.REWRITES, ["rewrittenText", "preserveMeaning", "noNewContent"], ["noHallucination", "preserveMeaning", "noNewContent", "noStructuralChanges", "respectPermissions"], true),
};

const OPERATIONS: readonly string[] = Object.values(STYLE_OPERATION);
const SURFACE_VALUES: readonly string[] = Object.values(SURFACE);
const E = STYLE_ERROR_TYPE;

export function validateStyleRequest(request: unknown): { valid: true } | RuleError {
  if (!isObject(request)) return fail(E.STRUCTURAL_MISMATCH, "Request must be a non-null object");
  if (!OPERATIONS.includes(request.operation as string)) return fail(E.STRUCTURAL_MISMATCH, `Operation must be one of: ${OPERATIONS.join(", ")}`);
  if (!SURFACE_VALUES.includes(request.surface as string)) return fail(E.STRUCTURAL_MISMATCH, `Surface must be one of: ${SURFACE_VALUES.join(", ")}`);
  if (!isObject(request.context)) return fail(E.MISSING_CONTEXT, "Style operations require explicit context");
  const permissions = isObject(request.permissions) ? request.permissions : {};
  if (request.operation === STYLE_OPERATION.SUGGESTIONS && !permissions[STYLE_PERMISSION.SUGGESTIONS]) return fail(E.INSUFFICIENT_PERMISSIONS, "Style suggestions require explicit permission");
  if (request.operation === STYLE_OPERATION.REWRITES && !permissions[STYLE_PERMISSION.REWRITES]) return fail(E.INSUFFICIENT_PERMISSIONS, "Style rewrites require explicit permission");
  if (request.crossScene && !permissions[STYLE_PERMISSION.CROSS_SCENE]) return fail(E.BOUNDARY_VIOLATION, "Cross-scene style reasoning requires explicit permission");
  const operation = request.operation as string;
  const surface = request.surface as string;
  if (STYLE_SURFACE_RULES[operation]![surface] === false) return fail(E.SURFACE_RESTRICTION, `Operation "${operation}" is not allowed on the "${surface}" surface`);
  return { valid: true };
}

export function executeStyleOperation(request: unknown) {
  const check = validateStyleRequest(request);
  if (!check.valid) return check.error;
  const r = request as Record<string, unknown>;
  const chosen = TEMPLATES[r.operation as string];
  if (!chosen) return fail(E.UNSUPPORTED_OPERATION, `No template for operation: ${r.operation}`).error;
  const inputs: Record<string, unknown> = { context: r.context };
  for (const key of ["dimensions", "scope", "styleProfile", "presets", "rewriteConstraints"]) if (r[key] !== undefined) inputs[key] = r[key];
  return buildPrompt(chosen, inputs, r.surface as string, isObject(r.permissions) ? r.permissions : {});
}
