// Open and incremental save of a generated 120-chapter, 600-scene, 150,000-word project
// on the in-memory file system. Prints the figures; asserts only what was written.
import { useEditorStore } from "../../web/src/stores/editorStore";
import { useSeriesStore } from "../../web/src/stores/seriesStore";
import { createFakeFs } from "../../web/src/services/project/fakeFs";
import { createFileSystem } from "../../web/src/services/project/fileSystem";
import { markdownCodec } from "../../web/src/services/project/markdown";
import { corpusParagraphs, novelRecords } from "../novel";
import { type ImportResult, createPersistenceStore } from "../../web/src/services/project/persistence";
import { createProjectDirectories } from "../../web/src/services/project/projectDirectories";

const P = "/bench/novel";

function manuscript(paragraphs: string[]): ImportResult {
  return { ...novelRecords(paragraphs), frontMatter: [], backMatter: [], warnings: [] };
}

function harness(fake: ReturnType<typeof createFakeFs>) {
  const fs = createFileSystem(fake);
  const settings = new Map<string, unknown>();
  const dirs = createProjectDirectories(fs, { get: async <T,>(k: string) => settings.get(k) as T, set: async (k, v) => void settings.set(k, v) }, async () => null);
  return createPersistenceStore({ fs, dirs, codec: markdownCodec, editor: useEditorStore, seriesStore: useSeriesStore, stores: () => ({}) });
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
  // Background work of the open (indexing) lands first.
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
