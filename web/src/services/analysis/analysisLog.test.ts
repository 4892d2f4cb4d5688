import { describe, expect, it, vi } from "vitest";

const disk = vi.hoisted(() => ({ files: new Map<string, string>(), failWrites: false }));
vi.mock("../project/fileSystem", () => ({
  isMissingError: (e: unknown) => e instanceof Error && /missing/.test(e.message),
  fileSystem: {
    readFile: async (handle: string, path: string) => {
      const text = disk.files.get(`${handle}/${path}`);
      if (text === undefined) throw new Error("missing");
      return text;
    },
    writeFile: async (handle: string, path: string, text: string) => {
      if (disk.failWrites) throw new Error("disk full");
      disk.files.set(`${handle}/${path}`, text);
    },
    ensureDirectory: async () => {},
  },
}));
vi.mock("../project/openProjectFolder", () => ({ openProjectFolder: () => "/book" }));

import { ANALYSIS_LOG_PATH, logAnalysisEvent } from "./analysisLog";

describe("analysis log", () => {
  it("keeps exactly the last 500 lines, with the fixed fields first", async () => {
    await Promise.all(Array.from({ length: 501 }, (_, i) => logAnalysisEvent("info", "test", `entry ${i}`, { n: i })));
    const lines = disk.files.get(`/book/${ANALYSIS_LOG_PATH}`)!.split("\n");
    expect(lines.at(-1)).toBe("");
    expect(lines).toHaveLength(501);
    const first = JSON.parse(lines[0]!);
    expect(Object.keys(first)).toEqual(["ts", "level", "source", "message", "n"]);
    expect([first.message, JSON.parse(lines[499]!).message]).toEqual(["entry 1", "entry 500"]);
  });

  it("drops the blank lines it finds, also those of white space only", async () => {
    disk.files.set(`/book/${ANALYSIS_LOG_PATH}`, '{"message":"old"}\n   \n\t\n\n');
    await logAnalysisEvent("warn", "test", "new");
    const lines = disk.files.get(`/book/${ANALYSIS_LOG_PATH}`)!.split("\n");
    expect(lines.map((l) => (l ? JSON.parse(l).message : l))).toEqual(["old", "new", ""]);
  });

  it("names the entry it could not write, and resolves all the same", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    disk.failWrites = true;
    await expect(logAnalysisEvent("error", "analyzeAll", "Pipeline failed")).resolves.toBeUndefined();
    disk.failWrites = false;
    expect(String(warn.mock.calls[0]?.[0])).toContain("[analyzeAll] Pipeline failed");
    warn.mockRestore();
  });
});
