// An insertion-ordered registry of immutable findings with ids of a fixed prefix and a counter:
// the shape shared by the consistency issues and the cadence advisories.
import { type RewriteError, engineError } from "./rewriteError";

export interface FindingRecord {
  readonly status: string;
  readonly batchId: string | null;
}

export interface RegistryNames {
  /** Id prefix, e.g. "m15-issue-". */
  prefix: string;
  /** The finding's id field, e.g. "issueId". */
  idField: string;
  /** Its name in messages, e.g. "Issue". */
  noun: string;
  statuses: readonly string[];
}

export type UpdateResult<T> =
  | { updated: true; previousStatus: string; newStatus: string; record: T }
  | { updated: false; error: RewriteError };

export function createFindingRegistry<T extends FindingRecord>(names: RegistryNames) {
  const records = new Map<string, T>();
  let counter = 0;
  const lookup = (id: unknown): T | null => (typeof id === "string" && id !== "" ? (records.get(id) ?? null) : null);

  return {
    nextId(): string {
      counter += 1;
      return `${names.prefix}${counter}`;
    },
    store(id: string, record: T): T {
      const frozen = Object.freeze(record);
      records.set(id, frozen);
      return frozen;
    },
    lookup,
    all: (): readonly T[] => Object.freeze([...records.values()]),
    count: () => records.size,
    filter(criteria: unknown, fields: readonly string[]): readonly T[] {
      const all = [...records.values()];
      if (typeof criteria !== "object" || criteria === null) return Object.freeze(all);
      const c = criteria as Record<string, unknown>;
      const active = fields.filter((f) => c[f] !== undefined && c[f] !== null && c[f] !== "");
      return Object.freeze(all.filter((r) => active.every((f) => (r as unknown as Record<string, unknown>)[f] === c[f])));
    },
    updateStatus(id: unknown, status: unknown): UpdateResult<T> {
      const current = lookup(id);
      if (!current) return { updated: false, error: engineError("missing_input", `${names.noun} not found: ${String(id)}`, `${names.noun.toLowerCase()}_not_found`) };
      if (typeof status !== "string" || !names.statuses.includes(status)) {
        return { updated: false, error: engineError("structural", `Invalid ${names.noun.toLowerCase()} status: ${String(status)}`, "invalid_status") };
      }
      const record = this.store(id as string, { ...current, status });
      return { updated: true, previousStatus: current.status, newStatus: status, record };
    },
    assignBatch(id: unknown, batchId: string): { updated: true; batchId: string } | { updated: false; error: string } {
      const current = lookup(id);
      if (!current) return { updated: false, error: `${names.noun} not found` };
      this.store(id as string, { ...current, batchId, status: "applied" });
      return { updated: true, batchId };
    },
    reset: () => records.clear(),
    resetCounter: () => {
      counter = 0;
    },
  };
}

/** The shape of an analysis result record whose findings are listed under `listField`. */
export function validateResultShape(result: unknown, validStatuses: readonly string[], listField: "issues" | "advisories"): { valid: true } | { valid: false; error: RewriteError } {
  const fail = (description: string, cause: string) => ({ valid: false as const, error: engineError("structural", description, cause) });
  if (typeof result !== "object" || result === null || Array.isArray(result)) return fail("Analysis result must be a non-null object", "invalid_result_shape");
  const r = result as Record<string, unknown>;
  if (typeof r.analysisId !== "string" || r.analysisId === "") return fail("Analysis result must include a valid analysisId", "missing_analysis_id");
  if (!validStatuses.includes(r.status as string)) return fail("Analysis result must include a valid status", "missing_or_invalid_status");
  if (!Array.isArray(r[listField])) return fail(`Analysis result must include an ${listField} array`, `missing_${listField}_array`);
  return { valid: true };
}
