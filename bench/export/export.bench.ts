// EPUB and DOCX export of a generated 150,000-word, 60-chapter book. Prints the time of each
// writer and the longest stretch the page's event loop was held, as seen by a 10 ms ticker.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { expect, it } from "vitest";

import { generateEpub } from "../../web/src/services/export/epub";
import { generateDocx } from "../../web/src/services/export/docx/writer";
import { markdownToHtml } from "../../web/src/services/project/markdown";
import type { ExportRequest } from "../../web/src/services/export/types";
import { currentBookDesign } from "../../web/src/stores/bookExport";

const WORDS = 150_000;
const CHAPTERS = 60;

function book(): ExportRequest {
  const out = path.join(mkdtempSync(path.join(os.tmpdir(), "proselane-bench-")), "corpus.md");
  execFileSync("python3", [path.resolve(__dirname, "../../../shared/bench/corpus.py"), String(WORDS), out]);
  const paragraphs = readFileSync(out, "utf8").split(/\n\s*\n/).map((p) => p.trim()).filter((p) => p && !p.startsWith("#"));
  const per = Math.ceil(paragraphs.length / CHAPTERS);
  const chapters = Array.from({ length: CHAPTERS }, (_, i) => {
    const text = paragraphs.slice(i * per, (i + 1) * per);
    const half = Math.ceil(text.length / 2);
    const content = markdownToHtml(text.slice(0, half).join("\n\n")) + '<hr class="scene-break">' + markdownToHtml(text.slice(half).join("\n\n"));
    return {
      id: `c${i}`,
      title: `Chapter ${i + 1}`,
      headingLabel: `Chapter ${i + 1}`,
      headingTitle: "",
      headingLayout: "inline",
      headingSeparator: "",
      headingTitlePage: "off",
      subtitle: "",
      partId: null,
      ornamentOverrides: null,
      content,
    };
  });
  return { title: "Bench Novel", author: "Ada Bench", trimSize: "6x9", chapters, parts: [], frontMatter: [], backMatter: [], design: currentBookDesign() };
}

async function timed(name: string, run: () => Promise<Blob>) {
  let last = performance.now();
  let longest = 0;
  const ticker = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 10);
  const start = performance.now();
  const blob = await run();
  const ms = performance.now() - start;
  clearInterval(ticker);
  console.log(`${name}: ${ms.toFixed(0)} ms, ${(blob.size / 1024).toFixed(0)} KiB, longest event-loop hold ${longest.toFixed(0)} ms`);
  return blob;
}

it("exports a 150,000-word book", async () => {
  const request = book();
  expect((await timed("EPUB", () => generateEpub(request))).size).toBeGreaterThan(0);
  expect((await timed("DOCX", () => generateDocx(request))).size).toBeGreaterThan(0);
});
