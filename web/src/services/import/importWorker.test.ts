// The import's parsing behind its worker protocol, and the mapping that hands the thread back.
import { describe, expect, it } from "vitest";

import { type ImportAnswer, handleImportRequest } from "../../workers/importProtocol";
import { type ImportWorkerLike, importManuscriptFiles, inThreadImportWorker, workerParsing } from "./importService";
import { finishImportedData, importTextToRawHtml, mapToProjectData, normalizeStructure } from "./mapping";
import { parseStructure } from "./structure";

const bytesFs = (files: Record<string, string>) => ({ readFile: async (p: string) => new TextEncoder().encode(files[p]!) });
const BOOK = Array.from({ length: 30 }, (_, i) => `# Chapter ${i + 1}\n\nScene one of ${i + 1}.\n\n* * *\n\nScene two of ${i + 1}.`).join("\n\n");

/** Records without their drawn identifiers and times. */
const shape = (data: ReturnType<typeof mapToProjectData>) => ({
  chapters: data.chapters.map((c) => c.title),
  scenes: data.scenes.map((s) => [data.chapters.findIndex((c) => c.id === s.chapterId), s.order, s.content, s.wordCount]),
  warnings: data.warnings,
});

describe("the import worker", () => {
  it("answers with the stages and the records, their HTML not yet sanitised", () => {
    const answers: ImportAnswer[] = [];
    handleImportRequest({ id: 7, filename: "a.md", extension: "md", content: "# Chapter 1\n\nIt was--late..." }, (a) => answers.push(a));
    expect(answers.map((a) => a.type)).toEqual(["progress", "progress", "progress", "result"]);
    const result = answers[3] as Extract<ImportAnswer, { type: "result" }>;
    expect(result).toMatchObject({ id: 7, format: "markdown" });
    expect(result.data.chapters[0]!.title).toBe("Chapter 1");
    expect(result.data.scenes[0]!.content).toBe("<p>It was—late…</p>");
  });

  it("gives the same import as parsing on the page, and a worker that fails to start gives way", async () => {
    const files = bytesFs({ "/b.md": BOOK });
    const direct = mapToProjectData(normalizeStructure(parseStructure(BOOK, "markdown"), "markdown"), "markdown");
    const broken = (): ImportWorkerLike => {
      const w: ImportWorkerLike = {
        onmessage: null,
        onerror: null,
        postMessage: () => setTimeout(() => w.onerror?.(new Event("error")), 0),
        terminate: () => {},
      };
      return w;
    };
    for (const start of [inThreadImportWorker, broken]) {
      const result = await importManuscriptFiles(["/b.md"], files, () => workerParsing(start));
      expect(result.chapters).toHaveLength(30);
      expect(result.scenes.filter((s) => s.chapterId === result.chapters[0]!.id).map((s) => s.content)).toEqual(
        direct.scenes.slice(0, 2).map((s) => s.content),
      );
    }
  });

  it("sanitising on the page in slices hands the thread back and gives the records of the one-thread import", async () => {
    const text = `${BOOK}\n\n# Chapter 31\n\nA <span style="color:red" onclick="x()">styled</span> word.`;
    const structure = normalizeStructure(parseStructure(text, "markdown"), "markdown");
    let pauses = 0;
    const finished = await finishImportedData(mapToProjectData(structure, "markdown", importTextToRawHtml), async () => void pauses++, 0);
    expect(pauses).toBeGreaterThanOrEqual(61);
    expect(shape(finished)).toEqual(shape(mapToProjectData(structure, "markdown")));
    expect(finished.scenes.at(-1)!.content).not.toContain("style=");
  });
});
