// Small manuscripts for the insights views' tests.
import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import type { ChapterRecord, SceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { DASHBOARD_TAB_DEFAULTS } from "../../stores/editor/view";

export const ANALYSED = "2026-01-01T00:00:00.000Z";

export const chapter = (id: string, fields: Partial<ChapterRecord> = {}): ChapterRecord => createChapterRecord({ id, title: "", ...fields });
export const scene = (id: string, chapterId: string | null, fields: Partial<SceneRecord> = {}): SceneRecord =>
  createSceneRecord({ id, chapterId, order: 0, title: "", wordCount: 0, content: "", ...fields });

/** Puts a manuscript into the editor store with every tab at its default. */
export function loadManuscript(chapters: ChapterRecord[], scenes: SceneRecord[] = [], extra: Record<string, unknown> = {}) {
  useEditorStore.setState({
    chapters,
    scenes,
    activeChapterId: chapters[0]?.id ?? null,
    activeView: "key-findings",
    projectGenre: null,
    projectInsightsSummaries: null,
    projectContinuityVerification: null,
    projectVoiceMetadata: null,
    ...DASHBOARD_TAB_DEFAULTS,
    ...extra,
  } as never);
}
