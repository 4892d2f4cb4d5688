// Hands import, archive restore, the cloud-sync folder check and the sample project to the
// project store. Called once at start-up.
import { trackEvent } from "../../analytics/events";
import { useEditorStore } from "../editorStore";
import { useOnboardingStore } from "../onboardingStore";
import { projectDirectories, registerProjectHooks, usePersistenceStore } from "../persistenceStore";
import { fileSystem } from "../../services/project/fileSystem";
import { checkCloudSyncFolder } from "../cloudSyncWarningStore";
import { loadSampleProjectWith } from "../../services/import/sampleProject";

/** The check after a project was opened, created or imported; runs in the background. */
export function startCloudSyncCheck(handle: string): void {
  void checkCloudSyncFolder(handle, {
    isSnoozed: () => useEditorStore.getState().cloudSyncWarningSnoozed === true,
    currentHandle: () => usePersistenceStore.getState().projectHandle,
  });
}

export const loadSampleProject = (): Promise<boolean> =>
  loadSampleProjectWith({
    openContainerDirectory: () => projectDirectories.openContainerDirectory(),
    directoryExists: (path) => fileSystem.directoryExists(path),
    createProjectFromImport: (result, title, path) => usePersistenceStore.getState().createProjectFromImport(result, title, path),
    lastError: () => usePersistenceStore.getState().createFailure ?? usePersistenceStore.getState().saveError,
    trackEvent: (name, properties) => trackEvent(name, properties),
    completeOnboarding() {
      const onboarding = useOnboardingStore.getState();
      onboarding.completeCheckpoint("manuscriptImported");
      onboarding.dismissOnboarding();
    },
  });

export function registerImportHooks(): void {
  registerProjectHooks({
    // The readers of manuscripts and archives load when first used.
    importFiles: async (paths) => (await import("../../services/import/importService")).importManuscriptFiles(paths),
    restoreArchive: async () => (await import("../../services/archive/projectArchive")).restoreProjectArchive(),
    checkCloudSyncFolder: startCloudSyncCheck,
    loadSampleProject,
  });
}
