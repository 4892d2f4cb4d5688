// The vocabulary of consistency and continuity findings and the shape validators of the engine.
import { validateResultShape } from "../analysis/findingRegistry";
import { type RewriteError, engineError } from "../analysis/rewriteError";

export const CONSISTENCY_CHECK_TYPE = Object.freeze({ CHARACTER: "character", WORLD_SETTING: "world_setting", OBJECT_PROP: "object_prop", TERMINOLOGY_LEXICON: "terminology_lexicon" } as const);
export const CONTINUITY_CHECK_TYPE = Object.freeze({ TIMELINE: "timeline", PRESENCE_AVAILABILITY: "presence_availability", CAUSAL: "causal" } as const);
export const CHECK_DOMAIN = Object.freeze({ CONSISTENCY: "consistency", CONTINUITY: "continuity" } as const);
export const ISSUE_SEVERITY = Object.freeze({ CRITICAL: "critical", MAJOR: "major", MINOR: "minor", INFO: "info" } as const);
export const ISSUE_STATUS = Object.freeze({ OPEN: "open", ACCEPTED: "accepted", REJECTED: "rejected", DEFERRED: "deferred", APPLIED: "applied", REVERTED: "reverted" } as const);
export const CONFIDENCE_LEVEL = Object.freeze({ HIGH: "high", MODERATE: "moderate", LOW: "low" } as const);
export const ANALYSIS_STATUS = Object.freeze({ PENDING: "pending", RUNNING: "running", COMPLETED: "completed", HALTED: "halted" } as const);
export const BATCH_STATUS = Object.freeze({ PENDING: "pending", EXECUTING: "executing", COMPLETED: "completed", HALTED: "halted", ROLLED_BACK: "rolled_back" } as const);
export const ANALYSIS_SCOPE = Object.freeze({ FULL_MANUSCRIPT: "full_manuscript", ACT: "act", PART: "part", CHAPTER: "chapter", CUSTOM_RANGE: "custom_range" } as const);
export const FLAG_SEVERITY = Object.freeze({ ERROR: "error", WARNING: "warning", INFO: "info" } as const);

const values = <T extends object>(o: T) => Object.freeze(Object.values(o)) as readonly T[keyof T][];
export const VALID_CONSISTENCY_CHECK_TYPES = values(CONSISTENCY_CHECK_TYPE);
export const VALID_CONTINUITY_CHECK_TYPES = values(CONTINUITY_CHECK_TYPE);
export const VALID_CHECK_DOMAINS = values(CHECK_DOMAIN);
export const VALID_ISSUE_SEVERITIES = values(ISSUE_SEVERITY);
export const VALID_ISSUE_STATUSES = values(ISSUE_STATUS);
export const VALID_CONFIDENCE_LEVELS = values(CONFIDENCE_LEVEL);
export const VALID_ANALYSIS_STATUSES = values(ANALYSIS_STATUS);
export const VALID_BATCH_STATUSES = values(BATCH_STATUS);
export const VALID_ANALYSIS_SCOPES = values(ANALYSIS_SCOPE);
export const ALL_CHECK_TYPES: readonly string[] = Object.freeze([...VALID_CONSISTENCY_CHECK_TYPES, ...VALID_CONTINUITY_CHECK_TYPES]);

export const domainOfCheckType = (type: string): string => ((VALID_CONSISTENCY_CHECK_TYPES as readonly string[]).includes(type) ? "consistency" : "continuity");

type Validation = { valid: true; type?: string } | { valid: false; error: RewriteError; type?: unknown };
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export function validateConsistencyCheckType(type: unknown): Validation {
  if ((VALID_CONSISTENCY_CHECK_TYPES as readonly unknown[]).includes(type)) return { valid: true, type: type as string };
  return { valid: false, type, error: engineError("structural", `Invalid consistency check type: ${String(type)}`, "unrecognized_consistency_check_type") };
}

export function validateContinuityCheckType(type: unknown): Validation {
  if ((VALID_CONTINUITY_CHECK_TYPES as readonly unknown[]).includes(type)) return { valid: true, type: type as string };
  return { valid: false, type, error: engineError("structural", `Invalid continuity check type: ${String(type)}`, "unrecognized_continuity_check_type") };
}

export function validateAnalysisRequestShape(request: unknown): Validation {
  if (!isRecord(request)) return { valid: false, error: engineError("missing_input", "Analysis request must be a non-null object", "invalid_request_shape") };
  if (!(VALID_ANALYSIS_SCOPES as readonly unknown[]).includes(request.scope)) return { valid: false, error: engineError("structural", "Analysis request must include a valid scope", "missing_or_invalid_scope") };
  if (!Array.isArray(request.checks) || request.checks.length === 0) return { valid: false, error: engineError("missing_input", "Analysis request must include at least one check", "missing_checks") };
  const bad = request.checks.find((c) => !ALL_CHECK_TYPES.includes(c as string));
  if (bad !== undefined) return { valid: false, error: engineError("structural", `Invalid check type in request: ${String(bad)}`, "unrecognized_check_type") };
  return { valid: true };
}

export const validateAnalysisResultShape = (result: unknown) => validateResultShape(result, VALID_ANALYSIS_STATUSES, "issues");
