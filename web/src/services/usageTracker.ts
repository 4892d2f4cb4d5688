// Token usage and time of the AI calls of one analysis run, in memory from one reset to the next.

export interface UsageEntry {
  label: string;
  inputTokens: number;
  outputTokens: number;
  elapsedMs: number;
}

export interface UsageSums {
  calls: number;
  inputTokens: number;
  outputTokens: number;
  elapsedMs: number;
}

let entries: UsageEntry[] = [];
const num = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export function resetUsage(): void {
  entries = [];
}

export function recordUsage(label: string, usage: { inputTokens?: number; outputTokens?: number } | null | undefined, elapsedMs?: number): void {
  if (!usage) return;
  entries.push({ label, inputTokens: num(usage.inputTokens), outputTokens: num(usage.outputTokens), elapsedMs: num(elapsedMs) });
}

export function getUsageSummary(): { byLabel: Record<string, UsageSums>; totals: UsageSums } {
  const byLabel: Record<string, UsageSums> = {};
  const totals: UsageSums = { calls: 0, inputTokens: 0, outputTokens: 0, elapsedMs: 0 };
  for (const entry of entries) {
    const sums = (byLabel[entry.label] ??= { calls: 0, inputTokens: 0, outputTokens: 0, elapsedMs: 0 });
    for (const target of [sums, totals]) {
      target.calls += 1;
      target.inputTokens += entry.inputTokens;
      target.outputTokens += entry.outputTokens;
      target.elapsedMs += entry.elapsedMs;
    }
  }
  return { byLabel, totals };
}
