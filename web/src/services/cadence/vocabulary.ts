// The vocabulary of the emotional cadence engine and its shape validators.
import { validateResultShape } from "../analysis/findingRegistry";
import { type RewriteError, engineError } from "../analysis/rewriteError";

const values = <T extends object>(o: T) => Object.freeze(Object.values(o)) as readonly T[keyof T][];

export const EMOTIONAL_ANALYSIS_TYPE = Object.freeze({ SIGNAL_EXTRACTION: "signal_extraction", WAVEFORM_NORMALIZATION: "waveform_normalization", ARC_MODELING: "arc_modeling" } as const);
export const DIAGNOSTICS_ANALYSIS_TYPE = Object.freeze({ CADENCE_DIAGNOSTICS: "cadence_diagnostics", SHAPING_RECOMMENDATION: "shaping_recommendation" } as const);
export const ANALYSIS_DOMAIN = Object.freeze({ EMOTIONAL: "emotional", CADENCE: "cadence", ARC: "arc" } as const);
export const EMOTIONAL_TEXTURE = Object.freeze({ HOPEFUL: "hopeful", ANXIOUS: "anxious", MELANCHOLIC: "melancholic", TRIUMPHANT: "triumphant", IRONIC: "ironic", SOMBER: "somber", PLAYFUL: "playful" } as const);
export const CADENCE_PATTERN = Object.freeze({ RISE: "rise", FALL: "fall", PLATEAU: "plateau", OSCILLATION: "oscillation", PEAK: "peak", VALLEY: "valley" } as const);
export const ADVISORY_SEVERITY = Object.freeze({ CRITICAL: "critical", MAJOR: "major", MINOR: "minor", INFO: "info" } as const);
export const ADVISORY_STATUS = Object.freeze({ OPEN: "open", ACCEPTED: "accepted", REJECTED: "rejected", DEFERRED: "deferred", APPLIED: "applied", REVERTED: "reverted" } as const);
export const CONFIDENCE_LEVEL = Object.freeze({ HIGH: "high", MODERATE: "moderate", LOW: "low" } as const);
export const ANALYSIS_STATUS = Object.freeze({ PENDING: "pending", RUNNING: "running", COMPLETED: "completed", HALTED: "halted" } as const);
export const BATCH_STATUS = Object.freeze({ PENDING: "pending", EXECUTING: "executing", COMPLETED: "completed", HALTED: "halted", ROLLED_BACK: "rolled_back" } as const);
export const ANALYSIS_SCOPE = Object.freeze({ FULL_MANUSCRIPT: "full_manuscript", ACT: "act", PART: "part", CHAPTER: "chapter", SCENE: "scene", CUSTOM_RANGE: "custom_range" } as const);
export const FLAG_SEVERITY = Object.freeze({ ERROR: "error", WARNING: "warning", INFO: "info" } as const);
export const DIAGNOSTIC_ISSUE_TYPE = Object.freeze({
  EMOTIONAL_FLATLINE: "emotional_flatline",
  ABRUPT_TONAL_SHIFT: "abrupt_tonal_shift",
  EMOTIONAL_CONTRADICTION: "emotional_contradiction",
  OVERLONG_EMOTIONAL_STATE: "overlong_emotional_state",
  MISALIGNED_EMOTION_TENSION: "misaligned_emotion_tension",
} as const);

export const VALID_EMOTIONAL_ANALYSIS_TYPES = values(EMOTIONAL_ANALYSIS_TYPE);
export const VALID_DIAGNOSTICS_ANALYSIS_TYPES = values(DIAGNOSTICS_ANALYSIS_TYPE);
export const VALID_ANALYSIS_DOMAINS = values(ANALYSIS_DOMAIN);
export const VALID_EMOTIONAL_TEXTURES = values(EMOTIONAL_TEXTURE);
export const VALID_CADENCE_PATTERNS = values(CADENCE_PATTERN);
export const VALID_ADVISORY_SEVERITIES = values(ADVISORY_SEVERITY);
export const VALID_ADVISORY_STATUSES = values(ADVISORY_STATUS);
export const VALID_CONFIDENCE_LEVELS = values(CONFIDENCE_LEVEL);
export const VALID_ANALYSIS_STATUSES = values(ANALYSIS_STATUS);
export const VALID_BATCH_STATUSES = values(BATCH_STATUS);
export const VALID_ANALYSIS_SCOPES = values(ANALYSIS_SCOPE);
export const VALID_DIAGNOSTIC_ISSUE_TYPES = values(DIAGNOSTIC_ISSUE_TYPE);
const ALL_ANALYSIS_TYPES: readonly string[] = [...VALID_EMOTIONAL_ANALYSIS_TYPES, ...VALID_DIAGNOSTICS_ANALYSIS_TYPES];

type Validation = { valid: true; type?: string } | { valid: false; error: RewriteError };
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export function validateEmotionalAnalysisType(type: unknown): Validation {
  if ((VALID_EMOTIONAL_ANALYSIS_TYPES as readonly unknown[]).includes(type)) return { valid: true, type: type as string };
  return { valid: false, error: engineError("structural", `Invalid emotional analysis type: ${String(type)}`, "unrecognized_emotional_analysis_type") };
}

export function validateDiagnosticsAnalysisType(type: unknown): Validation {
  if ((VALID_DIAGNOSTICS_ANALYSIS_TYPES as readonly unknown[]).includes(type)) return { valid: true, type: type as string };
  return { valid: false, error: engineError("structural", `Invalid diagnostics analysis type: ${String(type)}`, "unrecognized_diagnostics_analysis_type") };
}

export function validateAnalysisRequestShape(request: unknown): Validation {
  if (!isRecord(request)) return { valid: false, error: engineError("missing_input", "Analysis request must be a non-null object", "invalid_request_shape") };
  if (!(VALID_ANALYSIS_SCOPES as readonly unknown[]).includes(request.scope)) return { valid: false, error: engineError("structural", "Analysis request must include a valid scope", "missing_or_invalid_scope") };
  if (!Array.isArray(request.analyses) || request.analyses.length === 0) {
    return { valid: false, error: engineError("missing_input", "Analysis request must include at least one analysis type", "missing_analyses") };
  }
  const bad = request.analyses.find((a) => !ALL_ANALYSIS_TYPES.includes(a as string));
  if (bad !== undefined) return { valid: false, error: engineError("structural", `Invalid analysis type in request: ${String(bad)}`, "unrecognized_analysis_type") };
  return { valid: true };
}

export const validateAnalysisResultShape = (result: unknown) => validateResultShape(result, VALID_ANALYSIS_STATUSES, "advisories");
