// Every HTML that import produces passes the sanitiser before it reaches the page.
import { describe, expect, it, vi } from "vitest";

vi.mock("../project/markdown", async (original) => {
  const real = await original<typeof import("../project/markdown")>();
  return { ...real, sanitizeHtml: (html: string) => `<!--clean-->${real.sanitizeHtml(html)}` };
});

const { importIngestedFile, importManuscriptFiles, inThreadImportWorker, workerParsing } = await import("./importService");

describe("sanitising imported HTML", () => {
  it.each([
    ["md", "# Dedication\nFor you.\n# Chapter 1\nOne.\n\n---\n\nTwo.\n# Notes\nA note."],
    ["txt", "CHAPTER ONE\n\nPlain <b>text</b>."],
  ])("sanitises every scene and section of a .%s file", (extension, content) => {
    const { data } = importIngestedFile({ path: `/m.${extension}`, filename: `m.${extension}`, extension, content, warnings: [] });
    const html = [...data.scenes, ...data.frontMatter, ...data.backMatter].map((r) => r.content);
    expect(html.length).toBeGreaterThan(0);
    for (const h of html) expect(h.startsWith("<!--clean-->")).toBe(true);
  });
});

describe("sanitising what the import worker made", () => {
  it("every scene and section is sanitised on the page", async () => {
    const fs = { readFile: async () => new TextEncoder().encode("# Dedication\nFor you.\n# Chapter 1\nOne.\n\n---\n\nTwo.\n# Notes\nA note.") };
    const result = await importManuscriptFiles(["/m.md"], fs, () => workerParsing(inThreadImportWorker));
    const html = [...result.scenes, ...result.frontMatter, ...result.backMatter].map((r) => r.content);
    expect(html).toHaveLength(4);
    for (const h of html) expect(h.startsWith("<!--clean-->")).toBe(true);
  });
});
