// Open and incremental save of a generated 120-chapter, 600-scene, 150,000-word project
// on the in-memory file system. Prints the figures; asserts only what was written.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { useEditorStore } from "../../web/src/stores/editorStore";
import { createFakeFs } from "../../web/src/services/project/fakeFs";
import { createFileSystem } from "../../web/src/services/project/fileSystem";
import { markdownCodec, markdownToHtml } from "../../web/src/services/project/markdown";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../web/src/services/project/manuscript";
import { type ImportResult, createPersistenceStore } from "../../web/src/services/project/persistence";
import { createProjectDirectories } from "../../web/src/services/project/projectDirectories";

const CHAPTERS = 120;
const SCENES = 600;
const WORDS = 150_000;
const P = "/bench/novel";

function corpusParagraphs(): string[] {
  const out = path.join(mkdtempSync(path.join(os.tmpdir(), "proselane-bench-")), "corpus.md");
  execFileSync("python3", [path.resolve(__dirname, "../../../shared/bench/corpus.py"), String(WORDS), out]);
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

function manuscript(paragraphs: string[]): ImportResult {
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
  return { parts: [part], chapters, scenes, frontMatter: [], backMatter: [], warnings: [] };
}

function harness(fake: ReturnType<typeof createFakeFs>) {
  const fs = createFileSystem(fake);
  const settings = new Map<string, unknown>();
  const dirs = createProjectDirectories(fs, { get: async <T,>(k: string) => settings.get(k) as T, set: async (k, v) => void settings.set(k, v) }, async () => null);
  return createPersistenceStore({ fs, dirs, codec: markdownCodec, stores: () => ({}) });
}

test("project store: open and incremental save", async () => {
  const log = console.log;
  console.log = () => {};
  const fake = createFakeFs();
  fake.dirs.add("/bench");
  await harness(fake).getState().createProjectFromImport(manuscript(corpusParagraphs()), "Bench Novel", P);
  const words = useEditorStore.getState().getTotalWordCount();
  useEditorStore.getState().reset();

  const store = harness(fake);
  let start = performance.now();
  if (!(await store.getState().reopenProject(P))) throw new Error("the project did not open");
  const openMs = performance.now() - start;
  const { chapters, scenes } = useEditorStore.getState();
  // The open's timing report is written in the background; let it land first.
  await new Promise((r) => setTimeout(r, 100));

  const written: string[] = [];
  fake.fault = (op, p) => {
    if (op === "rename" && /\.pl-tmp-/.test(p)) written.push(p.replace(/\.pl-tmp-\d+-[a-z0-9]+$/, ""));
  };
  const scene = scenes[scenes.length >> 1]!;
  useEditorStore.getState().updateSceneContent(scene.id, `${scene.content}<p>One more line.</p>`, scene.wordCount + 3);
  start = performance.now();
  await store.getState().saveDirty();
  const saveMs = performance.now() - start;
  console.log = log;

  const manuscriptFiles = written.filter((w) => !w.endsWith("/project.json") && !w.endsWith("/proselane-txn.json"));
  const chapter = chapters.find((c) => c.id === scene.chapterId)!;
  const expected = [`${P}/content/body/${chapter._dirname}/${scene._filename}`];
  console.log(`project_store: ${chapters.length} chapters, ${scenes.length} scenes, ${words} words`);
  console.log(`project_store: open ${openMs.toFixed(1)} ms`);
  console.log(`project_store: incremental save after a one-scene edit ${saveMs.toFixed(1)} ms`);
  console.log(`project_store: files written by the save: ${written.map((w) => w.slice(P.length + 1)).join(", ")}`);
  if (JSON.stringify(manuscriptFiles) !== JSON.stringify(expected)) {
    throw new Error(`the save wrote ${JSON.stringify(manuscriptFiles)}, expected only ${JSON.stringify(expected)}`);
  }
});
