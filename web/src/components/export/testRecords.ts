// Manuscript records for the dialog's tests.
import { createSection } from "../../services/project/sceneFiles";
import type { SectionCategory } from "../../services/project/manuscript";
export { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";

export function createSectionRecordForTest(id: string, type: string, category: SectionCategory) {
  return { ...createSection(type, category), id, content: "<p>For someone.</p>" };
}
