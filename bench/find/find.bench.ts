// Count, replace-all and its undo over a generated 120-chapter, 600-scene, 150,000-word
// manuscript, one scene open in a live editor. Prints the figures; asserts only the results.
import { Editor } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";

import { SearchHighlight } from "../../web/src/extensions/SearchHighlight";
import { SCENES, corpusParagraphs, novelRecords } from "../novel";
import { useEditorStore } from "../../web/src/stores/editorStore";
import { useFindReplaceStore } from "../../web/src/stores/findReplaceStore";


function loadManuscript(paragraphs: string[]): void {
  const { parts, chapters, scenes } = novelRecords(paragraphs);
  useEditorStore.setState({
    parts,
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
