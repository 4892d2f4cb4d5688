// The project's analysis log: one JSON line per entry in "reference/analysis-log.jsonl",
// the last 500 lines kept. Best effort: failures go to the console, never to the caller.
import { fileSystem, isMissingError } from "../project/fileSystem";
import { openProjectFolder } from "../project/openProjectFolder";

export type LogLevel = "info" | "warn" | "error";
export const ANALYSIS_LOG_PATH = "reference/analysis-log.jsonl";
export const ANALYSIS_LOG_MAX_LINES = 500;

// Appends of one project run one after another, so concurrent entries never lose each other.
let queue: Promise<void> = Promise.resolve();

export function logAnalysisEvent(level: LogLevel, source: string, message: string, detail: Record<string, unknown> = {}): Promise<void> {
  const handle = openProjectFolder();
  if (!handle) {
    console.warn(`[${source}] ${message} (no project open; not logged)`);
    return Promise.resolve();
  }
  const line = JSON.stringify({ ts: new Date().toISOString(), level, source, message, ...detail });
  const write = queue.then(async () => {
    try {
      let existing = "";
      try {
        existing = await fileSystem.readFile(handle, ANALYSIS_LOG_PATH);
      } catch (error) {
        if (!isMissingError(error)) throw error;
        await fileSystem.ensureDirectory(handle, "reference");
      }
      const lines = existing.split("\n").filter((l) => l.trim() !== "");
      lines.push(line);
      await fileSystem.writeFile(handle, ANALYSIS_LOG_PATH, `${lines.slice(-ANALYSIS_LOG_MAX_LINES).join("\n")}\n`);
    } catch (error) {
      console.warn(`Failed to write the analysis log entry [${source}] ${message}:`, error);
    }
  });
  queue = write;
  return write;
}
