// A read-only projection of the issue registry for a dashboard: counts, labels, filters, actions.
import { filterIssues, getAllIssues, type ConsistencyIssue } from "./issueRegistry";
import { ALL_CHECK_TYPES, VALID_ANALYSIS_SCOPES, VALID_CHECK_DOMAINS, VALID_ISSUE_SEVERITIES, VALID_ISSUE_STATUSES, domainOfCheckType } from "./vocabulary";

const LABELS: Record<string, Record<string, string>> = {
  severity: { critical: "Critical", major: "Major", minor: "Minor", info: "Info" },
  status: { open: "Open", accepted: "Accepted", rejected: "Rejected", deferred: "Deferred", applied: "Applied", reverted: "Reverted" },
  checkType: {
    character: "Character Consistency",
    world_setting: "World & Setting Consistency",
    object_prop: "Object & Prop Consistency",
    terminology_lexicon: "Terminology & Lexicon Consistency",
    timeline: "Timeline Continuity",
    presence_availability: "Presence & Availability Continuity",
    causal: "Causal Continuity",
  },
  domain: { consistency: "Consistency", continuity: "Continuity" },
  analysisStatus: { pending: "Pending", running: "Running", completed: "Completed", halted: "Halted" },
  scope: { full_manuscript: "Full Manuscript", act: "Act", part: "Part", chapter: "Chapter", custom_range: "Custom Range" },
};

export const labelOf = (kind: keyof typeof LABELS, value: unknown): string =>
  value === null || value === undefined || value === "" ? "Unknown" : (LABELS[kind]![value as string] ?? String(value));

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const count = (issues: readonly ConsistencyIssue[], field: keyof ConsistencyIssue, values: readonly string[]) =>
  Object.fromEntries(values.map((v) => [v, issues.filter((i) => i[field] === v).length]));
const options = (kind: keyof typeof LABELS, values: readonly string[]) => values.map((value) => ({ value, label: labelOf(kind, value) }));

function listItem(issue: ConsistencyIssue) {
  const severityLabel = labelOf("severity", issue.severity);
  const checkTypeLabel = labelOf("checkType", issue.checkType);
  return {
    issueId: issue.issueId,
    checkType: issue.checkType,
    domain: issue.domain,
    severity: issue.severity,
    confidence: issue.confidence,
    status: issue.status,
    description: issue.description,
    proposedResolution: issue.proposedResolution,
    batchId: issue.batchId,
    displayLabel: `[${severityLabel}] ${checkTypeLabel}: ${issue.description}`,
    severityLabel,
    statusLabel: labelOf("status", issue.status),
    checkTypeLabel,
    domainLabel: labelOf("domain", issue.domain),
  };
}

function latestAnalysisOf(latest: unknown) {
  if (latest === undefined || latest === null) return null;
  if (!isRecord(latest)) return { available: false };
  const n = (v: unknown) => (typeof v === "number" ? v : 0);
  const timing = isRecord(latest.timing) ? latest.timing : null;
  return {
    available: true,
    analysisId: latest.analysisId ?? null,
    status: latest.status ?? null,
    statusLabel: labelOf("analysisStatus", latest.status),
    checksRequested: n(latest.checksRequested),
    checksExecuted: n(latest.checksExecuted),
    checksSkipped: n(latest.checksSkipped),
    totalIssueCount: n(latest.totalIssueCount),
    durationMs: timing ? (timing.durationMs ?? null) : null,
    hasErrors: latest.error !== undefined && latest.error !== null,
  };
}

export function buildDashboardState(opts: { filters?: Record<string, unknown>; latestAnalysis?: unknown } = {}) {
  const all = getAllIssues();
  const filtered = filterIssues(opts.filters);
  const latestAnalysis = latestAnalysisOf(opts.latestAnalysis);
  const running = isRecord(opts.latestAnalysis) && opts.latestAnalysis.status === "running";
  const byStatus = count(all, "status", VALID_ISSUE_STATUSES);
  return Object.freeze({
    totalIssueCount: all.length,
    filteredIssueCount: filtered.length,
    issues: filtered.map(listItem),
    summary: {
      total: all.length,
      bySeverity: count(all, "severity", VALID_ISSUE_SEVERITIES),
      byStatus,
      byDomain: count(all, "domain", VALID_CHECK_DOMAINS),
      byCheckType: count(all, "checkType", ALL_CHECK_TYPES),
      openCount: byStatus.open,
      acceptedCount: byStatus.accepted,
      rejectedCount: byStatus.rejected,
      deferredCount: byStatus.deferred,
      appliedCount: byStatus.applied,
      revertedCount: byStatus.reverted,
    },
    activeFilters: { ...(opts.filters ?? {}) },
    availableFilters: {
      domains: options("domain", VALID_CHECK_DOMAINS),
      checkTypes: ALL_CHECK_TYPES.map((value) => ({ value, label: labelOf("checkType", value), domain: domainOfCheckType(value) })),
      severities: options("severity", VALID_ISSUE_SEVERITIES),
      statuses: options("status", VALID_ISSUE_STATUSES),
    },
    latestAnalysis,
    controls: {
      analysisRunning: running,
      canRunAnalysis: !running,
      canClearFilters: true,
      canExportIssues: all.length > 0,
      availableScopes: options("scope", VALID_ANALYSIS_SCOPES),
      availableChecks: ALL_CHECK_TYPES.map((value) => ({ value, label: labelOf("checkType", value), domain: domainOfCheckType(value) })),
    },
  });
}

export type ConsistencyDashboardState = ReturnType<typeof buildDashboardState>;

const act = (action: string, label: string, targetStatus: string) => ({ action, label, targetStatus });
const ACTIONS: Record<string, ReturnType<typeof act>[]> = {
  open: [act("accept", "Accept", "accepted"), act("reject", "Reject", "rejected"), act("defer", "Defer", "deferred")],
  accepted: [act("apply", "Apply to Batch", "applied"), act("reject", "Reject", "rejected"), act("defer", "Defer", "deferred")],
  deferred: [act("accept", "Accept", "accepted"), act("reject", "Reject", "rejected")],
  applied: [act("revert", "Revert", "reverted")],
  rejected: [act("reopen", "Re-open", "open")],
  reverted: [act("reopen", "Re-open", "open")],
};

export function buildIssueActions(issue: unknown) {
  if (!isRecord(issue)) return { actions: [] };
  return { issueId: issue.issueId, currentStatus: issue.status, actions: ACTIONS[issue.status as string] ?? [] };
}
