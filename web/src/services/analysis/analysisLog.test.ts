import { describe, expect, it, vi } from "vitest";

const disk = vi.hoisted(() => ({ files: new Map<string, string>() }));
vi.mock("../project/fileSystem", () => ({
  isMissingError: (e: unknown) => e instanceof Error && /missing/.test(e.message),
  fileSystem: {
    readFile: async (handle: string, path: string) => {
      const text = disk.files.get(`${handle}/${path}`);
      if (text === undefined) throw new Error("missing");
      return text;
    },
    writeFile: async (handle: string, path: string, text: string) => void disk.files.set(`${handle}/${path}`, text),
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
});
