// Hands the writing goals to the project store: read from settings.writingGoals of project.json
// when a project opens (with the day's session started), written there by every manifest
// write while they hold anything, emptied when the project closes. Registered once at start-up.
import { useEditorStore } from "../editorStore";
import { registerProjectHooks } from "../persistenceStore";
import { goalsRevision, useWritingGoalsStore } from "../writingGoalsStore";
import type { ProjectHooks } from "../../services/project/persistence";

/** The project-store hooks of the writing goals store. */
export function goalsStoreHooks(): ProjectHooks {
  // The revision the last built manifest holds; marked clean once it is on disk.
  let written: number | null = null;
  const goals = () => useWritingGoalsStore.getState();
  return {
    loadProjectSettings(settings, totalWords) {
      goals().loadGoals(settings.writingGoals);
      goals().startSession(totalWords);
    },
    manifestExtras() {
      written = goalsRevision();
      return { writingGoals: goals().toJSON() };
    },
    manifestWritten() {
      if (written === null) return;
      goals().markClean(written);
      written = null;
    },
    projectSettingsDirty: () => goals().dirty,
    // The day's written words go into the goals history that project.json carries, with every
    // save that has new words, so that today's count survives a restart.
    beforeSave() {
      const total = useEditorStore.getState().getTotalWordCount();
      if (goals().dirty || goals().getSessionWords(total) > 0) goals().recordSession(total);
    },
    clearProjectStores: () => goals().reset(),
  };
}

export function registerGoalsStore(): void {
  registerProjectHooks(goalsStoreHooks());
}
