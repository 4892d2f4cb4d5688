// The registry of consistency findings: deterministic ids, lookup, filters and status changes.
import { createFindingRegistry } from "../analysis/findingRegistry";
import { type RewriteError, engineError } from "../analysis/rewriteError";
import { ALL_CHECK_TYPES, VALID_CONFIDENCE_LEVELS, VALID_ISSUE_SEVERITIES, VALID_ISSUE_STATUSES, domainOfCheckType } from "./vocabulary";

export type Evidence = string | Readonly<Record<string, unknown>>;

export interface ConsistencyIssue {
  readonly issueId: string;
  readonly checkType: string;
  readonly domain: string;
  readonly severity: string;
  readonly confidence: string;
  readonly status: string;
  readonly description: string;
  readonly evidence: readonly Evidence[];
  readonly proposedResolution: string | null;
  readonly analysisId: string | null;
  readonly batchId: string | null;
  readonly createdAt: number;
  /** A fix the batch apply can make: replace `span` in the scene's content by `replacement`. */
  readonly sceneId?: string;
  readonly span?: string;
  readonly replacement?: string;
}

const registry = createFindingRegistry<ConsistencyIssue>({ prefix: "m15-issue-", idField: "issueId", noun: "Issue", statuses: VALID_ISSUE_STATUSES });
const FILTER_FIELDS = ["domain", "checkType", "severity", "status", "analysisId"] as const;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const oneOf = (v: unknown, list: readonly string[], fallback: string) => (typeof v === "string" && list.includes(v) ? v : fallback);
const textOrNull = (v: unknown) => (typeof v === "string" ? v : null);

export const copyEvidence = (list: unknown): Evidence[] =>
  Array.isArray(list) ? list.map((e) => (isRecord(e) ? Object.freeze({ ...e }) : (e as string))) : [];

export type RegisterResult = { registered: true; issueId: string; issue: ConsistencyIssue } | { registered: false; error: RewriteError };

export function registerIssue(options: unknown): RegisterResult {
  if (!isRecord(options)) return { registered: false, error: engineError("missing_input", "Issue options must be a non-null object", "invalid_issue_options") };
  const checkType = options.checkType;
  if (typeof checkType !== "string" || !ALL_CHECK_TYPES.includes(checkType)) {
    return { registered: false, error: engineError("structural", `Invalid check type: ${String(checkType)}`, "unrecognized_check_type") };
  }
  if (typeof options.description !== "string" || options.description === "") {
    return { registered: false, error: engineError("missing_input", "Issue must include a description", "missing_description") };
  }
  const issueId = registry.nextId();
  const fix =
    typeof options.sceneId === "string" && typeof options.span === "string" && options.span !== "" && typeof options.replacement === "string"
      ? { sceneId: options.sceneId, span: options.span, replacement: options.replacement }
      : {};
  const issue = registry.store(issueId, {
    issueId,
    checkType,
    domain: domainOfCheckType(checkType),
    severity: oneOf(options.severity, VALID_ISSUE_SEVERITIES, "minor"),
    confidence: oneOf(options.confidence, VALID_CONFIDENCE_LEVELS, "moderate"),
    status: "open",
    description: options.description,
    evidence: Object.freeze(copyEvidence(options.evidence)),
    proposedResolution: textOrNull(options.proposedResolution),
    analysisId: textOrNull(options.analysisId),
    batchId: null,
    createdAt: Date.now(),
    ...fix,
  });
  return { registered: true, issueId, issue };
}

export const lookupIssue = (issueId: unknown): ConsistencyIssue | null => registry.lookup(issueId);
export const getAllIssues = (): readonly ConsistencyIssue[] => registry.all();
export const getIssueCount = (): number => registry.count();
export const filterIssues = (criteria?: unknown): readonly ConsistencyIssue[] => registry.filter(criteria, FILTER_FIELDS);

export function updateIssueStatus(issueId: unknown, newStatus: unknown) {
  const r = registry.updateStatus(issueId, newStatus);
  if (!r.updated) return r;
  return { updated: true as const, issueId: issueId as string, previousStatus: r.previousStatus, newStatus: r.newStatus, issue: r.record };
}

export function assignBatchToIssue(issueId: unknown, batchId: string) {
  const r = registry.assignBatch(issueId, batchId);
  return r.updated ? { updated: true as const, issueId: issueId as string, batchId } : r;
}

export function validateIssueShape(issue: unknown): { valid: true } | { valid: false; error: string } {
  if (!isRecord(issue)) return { valid: false, error: "Issue must be a non-null object" };
  if (typeof issue.issueId !== "string") return { valid: false, error: "Issue must have a valid issueId" };
  if (!issue.checkType) return { valid: false, error: "Issue must have a checkType" };
  if (typeof issue.description !== "string") return { valid: false, error: "Issue must have a description" };
  if (!(VALID_ISSUE_STATUSES as readonly unknown[]).includes(issue.status)) return { valid: false, error: "Issue must have a valid status" };
  return { valid: true };
}

export const resetIssueStore = (): void => registry.reset();
export const resetIssueIdCounter = (): void => registry.resetCounter();
