import { useShallow } from "zustand/react/shallow";
import { useLabels } from "../../hooks/useLabels";
import { getEditorWidthPx } from "../editor/editorWidth";
import { type EditorState, useEditorStore } from "../../stores/editorStore";
import { type PlaceState, contextLine } from "./placeText";

/** What the bars read of the editor store to say where the author is. */
export function placeState(s: EditorState): PlaceState {
  const section = s.activeSectionId ? s.getSectionById(s.activeSectionId) : undefined;
  return {
    chapters: s.chapters,
    scenes: s.scenes,
    activeChapterId: s.activeChapterId,
    activeSceneId: s.activeSceneId,
    section: section ? { type: section.type, category: section.category, wordCount: section.wordCount } : null,
  };
}

/** The line above the writing surface: the chapter (or section) and its words, and the scene's place in it. */
export function ChapterContextBar() {
  const labels = useLabels();
  // Only the texts: typing re-renders the line when a count it shows changes.
  const line = useEditorStore(useShallow((s) => ({ ...(contextLine(placeState(s), labels) ?? { heading: "", words: "", scene: null }) })));
  const width = useEditorStore((s) => getEditorWidthPx(s.editorWidth));
  if (!line.heading) return null;
  return (
    <div className="chapter-context-bar" data-testid="chapter-context-bar">
      <div className="chapter-context-inner" style={{ maxWidth: width }}>
        <span className="chapter-context-heading">{line.heading}</span>
        <span className="chapter-context-words">{line.words}</span>
        {line.scene && <span className="chapter-context-scene">{line.scene}</span>}
      </div>
    </div>
  );
}
