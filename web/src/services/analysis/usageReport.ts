// The usage report a manuscript run appends to "reference/analysis-usage.json" at its end.
import { getUsageSummary } from "../usageTracker";
import { fileSystem, isMissingError } from "../project/fileSystem";
import { openProjectFolder } from "../project/openProjectFolder";

export const ANALYSIS_USAGE_PATH = "reference/analysis-usage.json";

export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.round(ms)}ms`;
  const s = Math.round(ms / 1000);
  return s >= 60 ? `${Math.floor(s / 60)}m ${s % 60}s` : `${s}s`;
}

interface Sums {
  calls: number;
  inputTokens: number;
  outputTokens: number;
  elapsedMs: number;
}

const row = (sums: Sums) => ({
  calls: sums.calls,
  inputTokens: sums.inputTokens,
  outputTokens: sums.outputTokens,
  totalTokens: sums.inputTokens + sums.outputTokens,
  elapsedMs: Math.round(sums.elapsedMs),
  elapsedFormatted: formatDuration(sums.elapsedMs),
});

export function buildUsageReport(wallClockMs: number | null, now = new Date()) {
  const { byLabel, totals } = getUsageSummary();
  if (totals.calls === 0) return null;
  return {
    timestamp: now.toISOString(),
    wallClockMs,
    wallClockFormatted: wallClockMs === null ? null : formatDuration(wallClockMs),
    passes: Object.entries(byLabel).map(([pass, sums]) => ({ pass, ...row(sums) })),
    totals: row(totals),
  };
}

/** Appends the run's report; never fails its caller. */
export async function logUsageSummary(wallClockMs: number | null = null): Promise<void> {
  const report = buildUsageReport(wallClockMs);
  if (!report) return;
  try {
    const fmt = (n: number) => n.toLocaleString();
    console.groupCollapsed?.("[Proselane] Analysis Usage Summary");
    console.table?.([
      ...report.passes.map((p) => ({ Pass: p.pass, Calls: fmt(p.calls), "Input Tokens": fmt(p.inputTokens), "Output Tokens": fmt(p.outputTokens), "Total Tokens": fmt(p.totalTokens), "AI Time": p.elapsedFormatted })),
      { Pass: "TOTAL", Calls: fmt(report.totals.calls), "Input Tokens": fmt(report.totals.inputTokens), "Output Tokens": fmt(report.totals.outputTokens), "Total Tokens": fmt(report.totals.totalTokens), "AI Time": report.totals.elapsedFormatted },
    ]);
    if (report.wallClockFormatted) console.log(`Wall-clock time: ${report.wallClockFormatted}`);
    console.groupEnd?.();
  } catch {
    // The console summary is a courtesy.
  }
  const handle = openProjectFolder();
  if (!handle) return;
  try {
    let list: unknown[] = [];
    try {
      const parsed: unknown = JSON.parse(await fileSystem.readFile(handle, ANALYSIS_USAGE_PATH));
      list = Array.isArray(parsed) ? parsed : [parsed];
    } catch (error) {
      if (isMissingError(error)) await fileSystem.ensureDirectory(handle, "reference");
    }
    list.push(report);
    await fileSystem.writeFile(handle, ANALYSIS_USAGE_PATH, JSON.stringify(list, null, 2));
  } catch (error) {
    console.warn("Failed to write the analysis usage report:", error);
  }
}
