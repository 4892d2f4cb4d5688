// The cadence analyses' registry, the execution of a list of analyses over one input, and the
// registry of the advisories they produce.
import { createFindingRegistry } from "../analysis/findingRegistry";
import { type RewriteError, engineError } from "../analysis/rewriteError";
import type { ResolvedAnalysisScope } from "./scopeManager";
import { VALID_ADVISORY_STATUSES } from "./vocabulary";

export interface AnalysisFlag {
  severity: "error" | "warning" | "info";
  code: string;
  message: string;
}

export interface Finding {
  severity?: string;
  confidence?: string;
  description: string;
  evidence?: unknown;
  proposedAdjustment?: string | null;
  impactSummary?: string | null;
  domain?: string;
  analysisType?: string;
}

export interface CadenceAnalysisInput {
  analysisType: string;
  analysisId: string;
  resolvedScope: ResolvedAnalysisScope;
  manuscriptData: unknown;
  narrativeMetadata: { scenes?: unknown } | null;
  styleMetadata: unknown;
  ecm: unknown;
}

export interface AnalysisOutcome {
  status: string;
  advisories: Finding[];
  flags: AnalysisFlag[];
}

export type AnalysisFunction = (input: CadenceAnalysisInput | unknown) => AnalysisOutcome;

export interface CadenceAdvisory {
  readonly advisoryId: string;
  readonly analysisType: string | null;
  readonly domain: string;
  readonly severity: string;
  readonly confidence: string;
  readonly status: string;
  readonly description: string;
  readonly evidence: readonly Readonly<Record<string, unknown>>[];
  readonly proposedAdjustment: string | null;
  readonly impactSummary: string | null;
  readonly analysisId: string | null;
  readonly batchId: string | null;
  readonly createdAt: number;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

// Analyses by type, in first-registration order.
const analyses = new Map<string, { analysisType: string; label: unknown; executeFn: AnalysisFunction }>();
let analysisCounter = 0;

export function registerAnalysis(entry: unknown): { registered: true; analysisType: string } | { registered: false; error: string } {
  if (!isRecord(entry)) return { registered: false, error: "Entry must be a non-null object" };
  if (typeof entry.analysisType !== "string" || entry.analysisType === "") return { registered: false, error: "Entry must have a valid analysisType" };
  if (typeof entry.executeFn !== "function") return { registered: false, error: "Entry must have an executeFn" };
  analyses.set(entry.analysisType, { analysisType: entry.analysisType, label: entry.label, executeFn: entry.executeFn as AnalysisFunction });
  return { registered: true, analysisType: entry.analysisType };
}
export const lookupAnalysis = (analysisType: string) => analyses.get(analysisType) ?? null;
export const getRegisteredAnalysisTypes = (): string[] => [...analyses.keys()];
export const resetAnalysisRegistry = (): void => analyses.clear();
export const resetAnalysisIdCounter = (): void => {
  analysisCounter = 0;
};

// Advisories.
const advisories = createFindingRegistry<CadenceAdvisory>({ prefix: "m18-advisory-", idField: "advisoryId", noun: "Advisory", statuses: VALID_ADVISORY_STATUSES });
const domainOf = (type: unknown) => (type === "arc_modeling" ? "arc" : type === "cadence_diagnostics" || type === "shaping_recommendation" ? "cadence" : "emotional");

export type RegisterAdvisoryResult = { registered: true; advisoryId: string; advisory: CadenceAdvisory } | { registered: false; error: RewriteError };

export function registerAdvisory(options: unknown): RegisterAdvisoryResult {
  if (!isRecord(options)) return { registered: false, error: engineError("missing_input", "Advisory options must be a non-null object", "invalid_advisory_options") };
  if (typeof options.description !== "string" || options.description === "") {
    return { registered: false, error: engineError("missing_input", "Advisory must include a description", "missing_description") };
  }
  const advisoryId = advisories.nextId();
  const text = (v: unknown) => (typeof v === "string" ? v : null);
  const evidence = (Array.isArray(options.evidence) ? options.evidence : isRecord(options.evidence) ? [options.evidence] : [])
    .filter(isRecord)
    .map((e) => Object.freeze({ ...e }));
  const advisory = advisories.store(advisoryId, {
    advisoryId,
    analysisType: text(options.analysisType),
    domain: domainOf(options.analysisType),
    severity: typeof options.severity === "string" && options.severity ? options.severity : "minor",
    confidence: typeof options.confidence === "string" && options.confidence ? options.confidence : "moderate",
    status: "open",
    description: options.description,
    evidence: Object.freeze(evidence),
    proposedAdjustment: text(options.proposedAdjustment),
    impactSummary: text(options.impactSummary),
    analysisId: text(options.analysisId),
    batchId: null,
    createdAt: Date.now(),
  });
  return { registered: true, advisoryId, advisory };
}

export const lookupAdvisory = (id: unknown) => advisories.lookup(id);
export const getAllAdvisories = () => advisories.all();
export const getAdvisoryCount = () => advisories.count();
export const filterAdvisories = (criteria?: unknown) => advisories.filter(criteria, ["domain", "analysisType", "severity", "status", "analysisId"]);
export function updateAdvisoryStatus(advisoryId: unknown, newStatus: unknown) {
  const r = advisories.updateStatus(advisoryId, newStatus);
  if (!r.updated) return r;
  return { updated: true as const, advisoryId: advisoryId as string, previousStatus: r.previousStatus, newStatus: r.newStatus, advisory: r.record };
}
export function assignBatchToAdvisory(advisoryId: unknown, batchId: string) {
  const r = advisories.assignBatch(advisoryId, batchId);
  return r.updated ? { updated: true as const, advisoryId: advisoryId as string, batchId } : r;
}
export const resetAdvisoryStore = (): void => advisories.reset();
export const resetAdvisoryIdCounter = (): void => advisories.resetCounter();

// Execution.
export function validateAnalysisRequest(request: unknown): { valid: true } | { valid: false; error: RewriteError } {
  if (!isRecord(request)) return { valid: false, error: engineError("missing_input", "Analysis request must be a non-null object", "invalid_request") };
  if (!isRecord(request.resolvedScope) || request.resolvedScope.resolved !== true) {
    return { valid: false, error: engineError("missing_input", "Analysis request must include a resolved scope", "missing_resolved_scope") };
  }
  if (!Array.isArray(request.analyses) || request.analyses.length === 0) {
    return { valid: false, error: engineError("missing_input", "Analysis request must include at least one analysis type", "missing_analyses") };
  }
  return { valid: true };
}

export interface AnalysisRunEntry {
  analysisType: string;
  status: string;
  advisoryCount: number;
  flags?: AnalysisFlag[];
  reason?: string;
}

export function executeAnalysis(request: unknown) {
  const check = validateAnalysisRequest(request);
  if (!check.valid) return { analysisId: null, status: "halted", advisories: [], analysisResults: [], error: check.error };
  const r = request as Record<string, unknown>;
  analysisCounter += 1;
  const analysisId = `m18-analysis-${analysisCounter}`;
  const startTime = Date.now();
  const registered: CadenceAdvisory[] = [];
  const analysisResults: AnalysisRunEntry[] = [];
  for (const analysisType of r.analyses as string[]) {
    const entry = analyses.get(analysisType);
    if (!entry) {
      analysisResults.push({ analysisType, status: "skipped", reason: `Analysis type not registered: ${analysisType}`, advisoryCount: 0 });
      continue;
    }
    const input: CadenceAnalysisInput = {
      analysisType,
      analysisId,
      resolvedScope: r.resolvedScope as ResolvedAnalysisScope,
      manuscriptData: r.manuscriptData ?? null,
      narrativeMetadata: (r.narrativeMetadata as CadenceAnalysisInput["narrativeMetadata"]) ?? null,
      styleMetadata: r.styleMetadata ?? null,
      ecm: r.ecm ?? null,
    };
    const outcome = entry.executeFn(input);
    let count = 0;
    for (const finding of Array.isArray(outcome?.advisories) ? outcome.advisories : []) {
      const done = registerAdvisory({ ...finding, analysisType, analysisId });
      if (done.registered) {
        registered.push(done.advisory);
        count += 1;
      }
    }
    analysisResults.push({ analysisType, status: outcome?.status ?? "completed", advisoryCount: count, flags: outcome?.flags ?? [] });
  }
  const endTime = Date.now();
  const skipped = analysisResults.filter((e) => e.status === "skipped").length;
  return {
    analysisId,
    status: "completed",
    scope: r.resolvedScope,
    analysesRequested: (r.analyses as string[]).length,
    analysesExecuted: analysisResults.length - skipped,
    analysesSkipped: skipped,
    totalAdvisoryCount: registered.length,
    advisories: registered,
    analysisResults,
    timing: { startTime, endTime, durationMs: endTime - startTime },
    error: null,
  };
}

export function validateAnalysisOutput(result: unknown): { valid: true } | { valid: false; error: string } {
  if (!isRecord(result)) return { valid: false, error: "Result must be a non-null object" };
  if (!result.analysisId) return { valid: false, error: "Result must have an analysisId" };
  if (!result.status) return { valid: false, error: "Result must have a status" };
  if (!Array.isArray(result.advisories)) return { valid: false, error: "Result must have an advisories array" };
  return { valid: true };
}

export function buildAnalysisDiagnostics(result: unknown) {
  if (!isRecord(result)) return { available: false };
  const n = (v: unknown) => (typeof v === "number" ? v : 0);
  const timing = isRecord(result.timing) ? result.timing : null;
  return {
    available: true,
    analysisId: result.analysisId,
    status: result.status,
    analysesRequested: n(result.analysesRequested),
    analysesExecuted: n(result.analysesExecuted),
    analysesSkipped: n(result.analysesSkipped),
    totalAdvisoryCount: n(result.totalAdvisoryCount),
    durationMs: timing ? (timing.durationMs ?? null) : null,
    hasErrors: result.error !== undefined && result.error !== null,
  };
}
