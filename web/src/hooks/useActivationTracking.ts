import { useEffect } from "react";
import { EVENTS, trackEvent } from "../analytics/events";
import { useEditorStore } from "../stores/editorStore";
import { useAIStore } from "../stores/aiStore";
import { useOnboardingStore } from "../stores/onboardingStore";

/** Watches the editor and analysis stores for the onboarding checkpoints. */
export function startActivationTracking(): () => void {
  const onboarding = () => useOnboardingStore.getState();
  let lastProjectId: string | null = null;
  let analyzedAt = new Map<string, string | null | undefined>();
  let scenesSeen: unknown = null;
  let chaptersRunning = useAIStore.getState().analyzingChapterIds.size;

  const projectWatcher = useEditorStore.subscribe((editor) => {
    if (onboarding().isActivated || onboarding().checkpoints.manuscriptImported) return;
    if (!editor.projectId || editor.projectId === lastProjectId) return;
    lastProjectId = editor.projectId;
    if (editor.chapters.length > 0 || editor.scenes.length > 0) {
      trackEvent(EVENTS.MANUSCRIPT_IMPORTED, { file_type: "project", word_count: null });
      onboarding().completeCheckpoint("manuscriptImported");
    }
  });
  const sceneWatcher = useEditorStore.subscribe((editor) => {
    // Most changes (the caret, the panels) leave the scenes as they were.
    if (onboarding().isActivated || editor.scenes === scenesSeen) return;
    scenesSeen = editor.scenes;
    if (!onboarding().checkpoints.analysisRun) {
      const changed = editor.scenes.find((s) => s.lastAnalyzedAt && s.lastAnalyzedAt !== analyzedAt.get(s.id));
      if (changed) {
        trackEvent(EVENTS.ANALYSIS_RUN, { analysis_type: "scene", duration_ms: null });
        onboarding().completeCheckpoint("analysisRun");
      }
    }
    analyzedAt = new Map(editor.scenes.map((s) => [s.id, s.lastAnalyzedAt]));
  });
  const chapterWatcher = useAIStore.subscribe((ai) => {
    const running = ai.analyzingChapterIds.size;
    const before = chaptersRunning;
    chaptersRunning = running;
    if (onboarding().isActivated || onboarding().checkpoints.analysisRun) return;
    if (before > 0 && running < before) {
      trackEvent(EVENTS.ANALYSIS_RUN, { analysis_type: "chapter", duration_ms: null });
      onboarding().completeCheckpoint("analysisRun");
    }
  });
  return () => {
    projectWatcher();
    sceneWatcher();
    chapterWatcher();
  };
}

export function useActivationTracking(): void {
  useEffect(() => startActivationTracking(), []);
}
