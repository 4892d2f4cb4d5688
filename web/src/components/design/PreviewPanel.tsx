// The Write view's preview pane: the active chapter, or the active front- or back-matter section.
import { useEditorStore } from "../../stores/editorStore";
import { ManuscriptPreview } from "./ManuscriptPreview";
import { SectionPreview } from "./SectionPreview";

export function PreviewPanel() {
  const activeChapterId = useEditorStore((s) => s.activeChapterId);
  const activeSectionId = useEditorStore((s) => s.activeSectionId);
  if (activeSectionId) return <SectionPreview />;
  if (activeChapterId) return <ManuscriptPreview />;
  return null;
}
