// Count, replace-all and its undo over a generated 120-chapter, 600-scene, 150,000-word
// manuscript, one scene open in a live editor. Prints the figures; asserts only the results.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";

import { SearchHighlight } from "../../web/src/extensions/SearchHighlight";
import { markdownToHtml } from "../../web/src/services/project/markdown";
import { createChapterRecord, createPartRecord, createSceneRecord } from "../../web/src/services/project/manuscript";
import { useEditorStore } from "../../web/src/stores/editorStore";
import { useFindReplaceStore } from "../../web/src/stores/findReplaceStore";

const CHAPTERS = 120;
const SCENES = 600;
const WORDS = 150_000;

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

function loadManuscript(paragraphs: string[]): void {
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
  useEditorStore.setState({
    parts: [part],
    chapters,
    scenes,
    frontMatter: [],
    backMatter: [],
    activeChapterId: chapters[0]!.id,
    activeSceneId: scenes[0]!.id,
    activeSectionId: null,
  });
}

const time = (fn: () => void) => {
  const start = performance.now();
  fn();
  return performance.now() - start;
};

test("find: count, replace-all and undo over 150,000 words", () => {
  const log = console.log;
  console.log = () => {};
  loadManuscript(corpusParagraphs());
  const before = useEditorStore.getState().scenes.map((s) => s.content);
  const open = useEditorStore.getState().scenes[0]!;
  const editor = new Editor({ element: document.createElement("div"), extensions: [StarterKit, SearchHighlight], content: open.content });
  const openBefore = editor.getHTML();
  const find = useFindReplaceStore.getState();
  find.setEditor(editor);
  find.open(true);
  find.setScope("all");
  find.toggleWholeWord();
  find.togglePreserveCase();
  find.setReplaceTerm("replied");

  const countMs = time(() => useFindReplaceStore.getState().setSearchTerm("said"));
  const total = useFindReplaceStore.getState().totalMatches;
  const replaceMs = time(() => useFindReplaceStore.getState().replaceAllInScope());
  const after = useFindReplaceStore.getState().totalMatches;
  const undoMs = time(() => useFindReplaceStore.getState().undoLastReplace());
  const restored = useEditorStore.getState().scenes.every((s, i) => i === 0 || s.content === before[i]) && editor.getHTML() === openBefore;
  const regexMs = time(() => {
    useFindReplaceStore.getState().toggleUseRegex();
    useFindReplaceStore.getState().setSearchTerm("sa(y|ys|id)");
  });
  const regexTotal = useFindReplaceStore.getState().totalMatches;
  editor.destroy();
  console.log = log;

  console.log(`find: ${SCENES} scenes, ${useEditorStore.getState().getTotalWordCount()} words, "said" matched ${total} times`);
  console.log(`find: count over all content ${countMs.toFixed(1)} ms`);
  console.log(`find: replace-all ${replaceMs.toFixed(1)} ms`);
  console.log(`find: undo of the replace-all ${undoMs.toFixed(1)} ms`);
  console.log(`find: pattern count "sa(y|ys|id)" ${regexMs.toFixed(1)} ms (${regexTotal} matches)`);
  if (total === 0 || after !== 0) throw new Error(`replace-all left ${after} of ${total} matches`);
  if (!restored) throw new Error("undo did not restore the manuscript");
});
