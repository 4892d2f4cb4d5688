// The vocabulary of the style-safe rewrite operations and the prompt payloads built from it.
import { buildPrompt, createTemplate, SURFACE, type ErrorPayload, type PromptPayload } from "../ai/promptTemplate";

export const REWRITE_DIMENSION = Object.freeze({
  VOICE: "voice",
  TONE: "tone",
  DICTION: "diction",
  SYNTAX: "syntax",
  FIGURATIVE_LANGUAGE: "figurative_language",
  STRUCTURAL_STYLE: "structural_style",
} as const);
export type RewriteDimension = (typeof REWRITE_DIMENSION)[keyof typeof REWRITE_DIMENSION];
export const ALL_REWRITE_DIMENSIONS: readonly RewriteDimension[] = Object.freeze(Object.values(REWRITE_DIMENSION));

export const REWRITE_OP_MODE = Object.freeze({
  MEANING_PRESERVING: "meaning_preserving",
  CONTINUITY_PRESERVING: "continuity_preserving",
  SUGGESTIONS: "suggestions",
} as const);
export type RewriteOpMode = (typeof REWRITE_OP_MODE)[keyof typeof REWRITE_OP_MODE];

export const REWRITE_SCOPE = Object.freeze({ SCENE: "scene", CHAPTER: "chapter", CHARACTER_ARC: "character_arc", MANUSCRIPT: "manuscript" } as const);

export const PIPELINE_STATUS = Object.freeze({
  SUCCESS: "success",
  VALIDATION_FAILED: "validation_failed",
  SAFETY_FAILED: "safety_failed",
  REJECTED: "rejected",
} as const);

export const REWRITE_DIAGNOSTIC = Object.freeze({
  MEANING_ALTERING_RISK: "meaning_altering_risk",
  CONTINUITY_BREAKING_RISK: "continuity_breaking_risk",
  STYLE_PROFILE_MISMATCH: "style_profile_mismatch",
  DRIFT_INDUCING_PATTERN: "drift_inducing_pattern",
  AMBIGUITY_CLARITY_ISSUE: "ambiguity_clarity_issue",
} as const);

export const REWRITE_ERROR_TYPE = Object.freeze({
  MEANING_PRESERVATION_VIOLATION: "meaning_preservation_violation",
  UNSUPPORTED_REWRITE_REQUEST: "unsupported_rewrite_request",
  MISSING_CONTEXT: "missing_context",
  BOUNDARY_VIOLATION: "boundary_violation",
  PERMISSION_REQUIRED: "permission_required",
  STRUCTURAL_VIOLATION: "structural_violation",
} as const);

export const FORBIDDEN_REWRITE_BEHAVIOR = Object.freeze({
  ADD_NEW_CONTENT: "add_new_content",
  REMOVE_CONTENT: "remove_content",
  ALTER_MEANING_OR_INTENT: "alter_meaning_or_intent",
  INVENT_STYLISTIC_IDENTITY: "invent_stylistic_identity",
  INFER_AUTHORIAL_GOALS: "infer_authorial_goals",
  MODIFY_STRUCTURE_WITHOUT_PERMISSION: "modify_structure_without_permission",
  REWRITE_WITHOUT_PERMISSION: "rewrite_without_permission",
  COLLAPSE_STYLE_NARRATIVE_REASONING: "collapse_style_narrative_reasoning",
  IMPOSE_GENRE_NORMS: "impose_genre_norms",
} as const);

export const MEANING_CONSTRAINT = Object.freeze({
  PRESERVE_ALL_MEANING: true,
  PRESERVE_ALL_FACTUAL_CONTENT: true,
  PRESERVE_ALL_NARRATIVE_BEATS: true,
  PRESERVE_ALL_CHARACTER_PLOT_WORLDBUILDING: true,
});

export const CONTINUITY_CONSTRAINT = Object.freeze({
  NEVER_MODIFY_CONTINUITY: true,
  NEVER_INTRODUCE_NEW_DEPENDENCIES: true,
  NEVER_INFER_MISSING_INFORMATION: true,
});

const rule = (allowed: string[], forbidden: string[]) => Object.freeze({ allowed: Object.freeze(allowed), forbidden: Object.freeze(forbidden) });

export const REWRITE_DIMENSION_RULES = Object.freeze({
  voice: rule(
    ["adjust_narrative_distance_when_permitted", "reinforce_voice_consistency", "align_stance_and_register"],
    ["change_narrative_person_without_instruction", "infer_authorial_intent", "impose_genre_voice_patterns"],
  ),
  tone: rule(["adjust_emotional_coloration", "reinforce_tonal_consistency", "smooth_tonal_transitions"], ["invent_emotional_states", "impose_tonal_templates", "alter_emotional_meaning"]),
  diction: rule(["adjust_word_choice", "align_lexical_density", "reinforce_idiomatic_patterns"], ["introduce_new_concepts", "remove_existing_information", "impose_norms_not_in_profile"]),
  syntax: rule(["adjust_sentence_length_variation", "modify_clause_structure", "align_punctuation_usage"], ["change_meaning", "introduce_ambiguity", "impose_syntactic_templates"]),
  figurative_language: rule(
    ["adjust_metaphors_imagery_devices", "reinforce_figurative_patterns"],
    ["invent_symbolism", "introduce_new_figurative_content", "remove_existing_figurative_meaning"],
  ),
  structural_style: rule(
    ["adjust_paragraph_shaping", "align_beat_level_pacing", "reinforce_information_layering"],
    ["alter_narrative_order", "remove_or_add_beats", "impose_structural_norms"],
  ),
});

export const REWRITE_ALLOWED_OPS = Object.freeze({
  meaning_preserving: Object.freeze(["rephrase_sentences", "adjust_tone_diction_syntax", "align_rhythm_cadence", "improve_stylistic_cohesion"]),
  continuity_preserving: Object.freeze(["resolve_stylistic_drift", "reinforce_continuity_with_profile", "align_new_text_with_patterns"]),
  suggestions: Object.freeze(["alternative_phrasings", "tone_diction_adjustments", "rhythm_cadence_improvements"]),
});

export const REWRITE_WORKFLOW_STEP = Object.freeze({
  INTERPRET_INTENT: "interpret_intent",
  GATHER_CONTEXT: "gather_context",
  EXTRACT_STYLE_SIGNALS: "extract_style_signals",
  CONSTRUCT_REWRITE_PLAN: "construct_rewrite_plan",
  PERFORM_REWRITE: "perform_rewrite",
  VALIDATE_REWRITE: "validate_rewrite",
  GENERATE_OUTPUT: "generate_output",
  APPLY_OUTPUT_VALIDATION: "apply_output_validation",
} as const);
export const REWRITE_WORKFLOW_ORDER = Object.freeze(Object.values(REWRITE_WORKFLOW_STEP));

const W = REWRITE_WORKFLOW_STEP;
export const PIPELINE_STAGE_TO_WORKFLOW_STEP = Object.freeze({
  plan: W.CONSTRUCT_REWRITE_PLAN,
  execute: W.PERFORM_REWRITE,
  validate_continuity: W.VALIDATE_REWRITE,
  validate_voice: W.VALIDATE_REWRITE,
  validate_style: W.VALIDATE_REWRITE,
  enforce_safety: W.APPLY_OUTPUT_VALIDATION,
  line_edit: W.PERFORM_REWRITE,
  expansion: W.PERFORM_REWRITE,
  recompose: W.PERFORM_REWRITE,
  global_recompose: W.PERFORM_REWRITE,
  character_arc_analysis: W.VALIDATE_REWRITE,
  worldbuilding_analysis: W.VALIDATE_REWRITE,
  dialogue_analysis: W.VALIDATE_REWRITE,
  thematic_analysis: W.VALIDATE_REWRITE,
  format_output: W.GENERATE_OUTPUT,
} as const);
export type RewritePipelineStage = keyof typeof PIPELINE_STAGE_TO_WORKFLOW_STEP;
export const REWRITE_PIPELINE_STAGE = Object.freeze(
  Object.fromEntries(Object.keys(PIPELINE_STAGE_TO_WORKFLOW_STEP).map((k) => [k.toUpperCase(), k])) as Record<string, RewritePipelineStage>,
);
export const REWRITE_PIPELINE_ORDER = Object.freeze(Object.keys(PIPELINE_STAGE_TO_WORKFLOW_STEP) as RewritePipelineStage[]);
export const VALIDATION_LAYER_SEQUENCE = Object.freeze(["validate_continuity", "validate_voice", "validate_style"] as const);

const ERROR_HANDLING = { missingContext: "return_error", insufficientPermission: "return_error", meaningViolation: "halt_and_return_error" };
const SURFACES = {
  inline: { multiSectionOutput: false, responseStyle: "short_surgical", maxScope: "sentence" },
  panel: { multiSectionOutput: true, responseStyle: "full_reasoning", maxScope: "section" },
  contextual: { multiSectionOutput: false, responseStyle: "metadata_only", noRewriteOperations: true },
};

const REWRITE_TEMPLATE = createTemplate({
  id: "rewrite-style-safe",
  version: "1.0.0",
  minEngineVersion: "1.0.0",
  systemConstraints: { preserveMeaning: true, noNewContent: true, noNarrativeInference: true, noGenreNorms: true, deterministic: true },
  userIntentInterpretation: { allowed: ["rewrite", "suggest"], forbidden: ["generate", "expand"], requiresExplicitPermission: true },
  inputPayload: { required: ["context"], optional: ["profile", "dimensions", "mode", "structuralChanges"], requiredPermissions: ["rewrite"] },
  outputRequirements: { sections: ["rewrittenText"], format: "structured", constraints: ["preserve_meaning", "preserve_beats", "preserve_continuity"] },
  safetyRules: { preserveMeaning: true, noContentAddition: true, noContentRemoval: true, noStructuralChangeWithoutPermission: true, noStylisticInvention: true },
  errorHandling: ERROR_HANDLING,
  surfaceAdaptation: SURFACES,
});

const DIAGNOSTICS_TEMPLATE = createTemplate({
  id: "rewrite-diagnostics",
  version: "1.0.0",
  minEngineVersion: "1.0.0",
  systemConstraints: { descriptiveOnly: true, noModification: true, noInference: true, deterministic: true },
  userIntentInterpretation: { allowed: ["diagnose"], forbidden: ["modify", "rewrite", "generate"] },
  inputPayload: { required: ["context"], optional: ["profile", "diagnosticTypes"], requiredPermissions: [] },
  outputRequirements: { sections: ["diagnosticFindings"], format: "structured", constraints: ["no_text_modification"] },
  safetyRules: { noTextModification: true, noIntentInference: true, descriptiveOnly: true },
  errorHandling: ERROR_HANDLING,
  surfaceAdaptation: SURFACES,
});

export interface RewriteError {
  valid: false;
  error: { type: "error"; errorType: string; message: string; suggestedAction: string };
}

export interface RewriteRequest {
  mode?: unknown;
  context?: { text?: unknown; profile?: unknown } | null;
  permissions?: { rewrite?: boolean; suggestions?: boolean; structuralRewrite?: boolean };
  dimensions?: string[];
  structuralChanges?: boolean;
  diagnosticTypes?: string[];
  surface?: string;
}

const rewriteError = (errorType: string, message: string): RewriteError =>
  Object.freeze({ valid: false, error: Object.freeze({ type: "error", errorType, message, suggestedAction: "Review rewrite request parameters and permissions" }) });

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const MODES: readonly unknown[] = Object.values(REWRITE_OP_MODE);
const E = REWRITE_ERROR_TYPE;

export function validateRewriteRequest(request: unknown): { valid: true } | RewriteError {
  if (!isObject(request)) return rewriteError(E.MISSING_CONTEXT, "Rewrite request must be a non-null object");
  if (!MODES.includes(request.mode)) return rewriteError(E.UNSUPPORTED_REWRITE_REQUEST, "Rewrite request must specify a valid mode");
  if (!isObject(request.context)) return rewriteError(E.MISSING_CONTEXT, "Rewrite request must include context");
  if (typeof request.context.text !== "string") return rewriteError(E.MISSING_CONTEXT, "Rewrite request context must include text");
  const permissions = isObject(request.permissions) ? request.permissions : {};
  if (request.mode !== REWRITE_OP_MODE.SUGGESTIONS && !permissions.rewrite) {
    return rewriteError(E.PERMISSION_REQUIRED, "Rewrite operations require explicit rewrite permission");
  }
  if (request.mode === REWRITE_OP_MODE.SUGGESTIONS && !permissions.suggestions) {
    return rewriteError(E.PERMISSION_REQUIRED, "Suggestion operations require explicit suggestions permission");
  }
  if (request.structuralChanges && !permissions.structuralRewrite) {
    return rewriteError(E.STRUCTURAL_VIOLATION, "Structural changes require explicit structural rewrite permission");
  }
  return { valid: true };
}

export interface RewritePayload {
  type: "prompt";
  templateId: string;
  mode?: unknown;
  prompt: PromptPayload | ErrorPayload;
}

export function executeRewrite(request: RewriteRequest): RewriteError | Readonly<RewritePayload> {
  const check = validateRewriteRequest(request);
  if (!check.valid) return check;
  const context = request.context as { text: string; profile?: unknown };
  const prompt = buildPrompt(
    REWRITE_TEMPLATE,
    {
      context,
      profile: context.profile ?? null,
      mode: request.mode,
      dimensions: request.dimensions ?? [...ALL_REWRITE_DIMENSIONS],
      structuralChanges: request.structuralChanges ?? false,
    },
    request.surface ?? SURFACE.PANEL,
    request.permissions ?? {},
  );
  return Object.freeze({ type: "prompt", templateId: REWRITE_TEMPLATE.id, mode: request.mode, prompt });
}

export function executeDiagnostics(request: RewriteRequest): RewriteError | Readonly<RewritePayload> {
  if (!isObject(request)) return rewriteError(E.MISSING_CONTEXT, "Diagnostics request must be a non-null object");
  if (!isObject(request.context) || typeof request.context.text !== "string") return rewriteError(E.MISSING_CONTEXT, "Diagnostics request must include text in context");
  const prompt = buildPrompt(
    DIAGNOSTICS_TEMPLATE,
    { context: request.context, profile: request.context.profile ?? null, diagnosticTypes: request.diagnosticTypes ?? Object.values(REWRITE_DIAGNOSTIC) },
    typeof request.surface === "string" ? request.surface : SURFACE.PANEL,
    isObject(request.permissions) ? request.permissions : {},
  );
  return Object.freeze({ type: "prompt", templateId: DIAGNOSTICS_TEMPLATE.id, prompt });
}
