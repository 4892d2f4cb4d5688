// The generated novel of the web benchmarks: 120 chapters, 600 scenes, 150,000 words of the
// shared corpus, as manuscript records.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { markdownToHtml } from "../web/src/services/project/markdown";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../web/src/services/project/manuscript";

export const CHAPTERS = 120;
export const SCENES = 600;
export const WORDS = 150_000;

export function corpusParagraphs(): string[] {
  const out = path.join(mkdtempSync(path.join(os.tmpdir(), "proselane-bench-")), "corpus.md");
  execFileSync("python3", [path.resolve(__dirname, "../../shared/bench/corpus.py"), String(WORDS), out]);
  const paragraphs = readFileSync(out, "utf8").split(/\n\s*\n/).map((p) => p.trim()).filter((p) => p && !p.startsWith("#"));
  const kept: string[] = [];
  let words = 0;
  for (const p of paragraphs) {
    if (words >= WORDS) break;
    kept.push(p);
    words += p.split(/\s+/).length;
  }
  return kept;
}

/** One part, the chapters and their scenes, the paragraphs spread evenly over the scenes. */
export function novelRecords(paragraphs: string[]) {
  const part = createPartRecord({ title: "Book One" });
  const chapters = Array.from({ length: CHAPTERS }, (_, i) => createChapterRecord({ title: `Chapter ${i + 1}`, partId: part.id }));
  const perScene = Math.ceil(paragraphs.length / SCENES);
  const scenes = Array.from({ length: SCENES }, (_, i) => {
    const text = paragraphs.slice(i * perScene, (i + 1) * perScene).join("\n\n");
    const chapter = chapters[Math.floor(i / (SCENES / CHAPTERS))]!;
    return createSceneRecord({
      chapterId: chapter.id,
      order: i % (SCENES / CHAPTERS),
      title: `Scene ${i + 1}`,
      content: markdownToHtml(text),
      wordCount: text.split(/\s+/).length,
    });
  });
  return { parts: [part], chapters, scenes };
}
