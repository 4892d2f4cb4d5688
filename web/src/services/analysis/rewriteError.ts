// The one error record the deterministic analysis engines hand back instead of throwing, with
// the error vocabulary of the rewriting engines.

export const REWRITE_ERROR_CATEGORY = Object.freeze({
  STRUCTURAL: "structural",
  SAFETY: "safety",
  PERMISSION: "permission",
  BOUNDARY: "boundary",
  MEANING: "meaning",
  VOICE: "voice",
  DETERMINISM: "determinism",
  MISSING_INPUT: "missing_input",
  AMBIGUITY: "ambiguity",
} as const);
export type RewriteErrorCategory = (typeof REWRITE_ERROR_CATEGORY)[keyof typeof REWRITE_ERROR_CATEGORY];
const CATEGORIES = new Set<string>(Object.values(REWRITE_ERROR_CATEGORY));

export interface RewriteError {
  readonly errorType: RewriteErrorCategory;
  readonly description: string;
  readonly cause: string;
  readonly requiredConditions: readonly string[];
  readonly safeNextSteps: readonly string[];
}

export const ERROR_COMPONENT = Object.freeze({
  ERROR_TYPE: "error_type",
  DESCRIPTION: "description",
  CAUSE: "cause",
  REQUIRED_CONDITIONS: "required_conditions",
  SAFE_NEXT_STEPS: "safe_next_steps",
} as const);
export const ERROR_COMPONENT_ORDER = Object.freeze(Object.values(ERROR_COMPONENT));

export const ERROR_PRINCIPLE = Object.freeze({
  SAFETY_FIRST: true,
  NON_DESTRUCTIVE: true,
  DETERMINISTIC: true,
  CLARITY: true,
  GUIDANCE: true,
  SURFACE_APPROPRIATE: true,
} as const);

export const ERROR_CONSTRAINT = Object.freeze([
  "must_not_perform_any_action",
  "must_not_modify_text",
  "must_not_infer_missing_context",
  "must_not_escalate_permissions",
  "must_not_provide_generative_content",
] as const);

const trigger = (priority: number, action: string, category: RewriteErrorCategory) => Object.freeze({ priority, action, category });
export const ERROR_TRIGGER = Object.freeze({
  SAFETY_VIOLATION: trigger(1, "abort_immediately", "safety"),
  PERMISSION_VIOLATION: trigger(2, "identify_missing_permission", "permission"),
  BOUNDARY_VIOLATION: trigger(3, "identify_boundary", "boundary"),
  MEANING_PRESERVATION_FAILURE: trigger(4, "abort_rewrite", "meaning"),
  STRUCTURAL_FAILURE: trigger(5, "return_structural_error", "structural"),
  AMBIGUOUS_REQUEST: trigger(6, "return_ambiguity_error", "ambiguity"),
});
export const ERROR_TRIGGER_ORDER = Object.freeze(Object.keys(ERROR_TRIGGER) as (keyof typeof ERROR_TRIGGER)[]);

export const ERROR_MESSAGING = Object.freeze({
  MUST: Object.freeze(["use_plain_language", "be_concise", "be_actionable"]),
  MUST_NOT: Object.freeze([
    "include_generative_content",
    "include_rewritten_text",
    "include_speculative_reasoning",
    "include_invented_details",
    "reveal_prompt_templates",
    "reference_internal_model_behavior",
    "use_technical_jargon",
  ]),
});

export interface RewriteErrorOptions {
  description?: string;
  cause?: string;
  requiredConditions?: readonly string[];
  safeNextSteps?: readonly string[];
}

export function buildRewriteError(category: unknown, options: RewriteErrorOptions = {}): RewriteError | null {
  if (typeof category !== "string" || !CATEGORIES.has(category)) return null;
  return Object.freeze({
    errorType: category as RewriteErrorCategory,
    description: options.description || "An error occurred in the Rewrite Engine",
    cause: options.cause || "unknown",
    requiredConditions: Object.freeze([...(options.requiredConditions ?? [])]),
    safeNextSteps: Object.freeze([...(options.safeNextSteps ?? [])]),
  });
}

/** The engines' own errors: always one of the nine categories, so never null. */
export const engineError = (category: "structural" | "missing_input", description: string, cause: string): RewriteError =>
  buildRewriteError(category, { description, cause })!;

const RULES: [string[], RewriteErrorCategory][] = [
  [["hallucination", "unsafeOutput"], "safety"],
  [["missingPermission", "exceededPermission"], "permission"],
  [["outsideBoundary", "outOfScope"], "boundary"],
  [["meaningAltered", "contentModified"], "meaning"],
  [["voiceDrift", "styleInconsistency"], "voice"],
  [["nonDeterministic", "hiddenState"], "determinism"],
  [["malformedOutput", "missingSection"], "structural"],
  [["missingInput", "incompleteContext"], "missing_input"],
  [["ambiguousRequest", "unclearIntent"], "ambiguity"],
];

export function classifyRewriteError(report: unknown): RewriteErrorCategory | null {
  if (typeof report !== "object" || report === null || Array.isArray(report)) return null;
  const flags = report as Record<string, unknown>;
  return RULES.find(([names]) => names.some((n) => flags[n] === true))?.[1] ?? null;
}
