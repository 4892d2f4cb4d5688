import { useEditorStore } from "../../stores/editorStore";
import { Editor } from "../editor/Editor";
import { ChapterContextBar } from "./ChapterContextBar";

export interface EditorColumnProps {
  focusMode: boolean;
  onNewProject: () => void;
  onImport: () => void;
  onLoadSample: () => Promise<boolean>;
}

/** The Write view's editor column: the manuscript editor, or its start screen when nothing is open. */
export function EditorColumn({ focusMode, onNewProject, onImport, onLoadSample }: EditorColumnProps) {
  const open = useEditorStore((s) => !!(s.activeChapterId || s.activeSectionId));
  return (
    <div className={`editor-column${open ? " has-document" : ""}`} data-focus-mode={focusMode || undefined}>
      {open && !focusMode && <ChapterContextBar />}
      <Editor onNewProject={onNewProject} onImport={onImport} onLoadSample={onLoadSample} />
    </div>
  );
}
