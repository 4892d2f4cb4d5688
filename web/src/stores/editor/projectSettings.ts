// The project-settings slice of the editor store: title, author and the other settings kept in
// project.json. Every setter but the AI mode marks the project unsaved.
import type { StructuralLabels } from "../../services/displayPreferences";
import { DEFAULT_AUTO_BACKUP } from "../../services/project/format";
import { resolveLabels } from "../../services/import/labels/structuralLabels";
import type { AiMode, HeaderField, ProjectSettingsFields } from "../../services/project/projectState";
import type { AutoBackupSettings } from "../../services/project/format";
import { type GetState, type SetState, projectChange } from "./slice";

export interface ProjectSettingsActions {
  setContinuousScrollEnabled(enabled: boolean): void;
  setSceneMarkersEnabled(enabled: boolean): void;
  setProofreadDisabledCategories(ids: string[]): void;
  setSkipAnalysisCostConfirm(skip: boolean): void;
  updateProjectTitle(title: string): void;
  updateProjectSubtitle(subtitle: string | null): void;
  updateProjectAuthor(author: string | null): void;
  updateProjectGenre(genre: string | null): void;
  updateTrimSize(size: string): void;
  updateFacingPages(facing: boolean): void;
  updateSceneHeaderOrder(order: HeaderField[]): void;
  updateSceneHeaderVisibility(visibility: Record<HeaderField, boolean>): void;
  updateProjectLabels(labels: StructuralLabels | null): void;
  updateAutoBackup(settings: AutoBackupSettings): void;
  setCloudSync(enabled: boolean): void;
  updateShowSceneNumbers(show: boolean): void;
  setCloudSyncWarningSnoozed(value: boolean): void;
  setAiMode(mode: AiMode | string): void;
  toggleSpellCheck(): void;
  getResolvedLabels(): StructuralLabels;
  getResolvedLabel(key: keyof StructuralLabels): string;
}

/** The state the slice reads and writes: its own, the project's unsaved flag and the global words. */
type State = ProjectSettingsFields & { isDirty: boolean; globalLabels: StructuralLabels | null };

/** The settings of "no project open"; the reading and proofing switches and the AI mode stay as they are. */
export const projectSettingsReset = () => ({
  projectId: null as string | null,
  projectTitle: "",
  projectSubtitle: null as string | null,
  projectAuthor: null as string | null,
  projectGenre: null as string | null,
  projectLabels: null as StructuralLabels | null,
  trimSize: "5.5x8.5",
  facingPages: false,
  sceneHeaderOrder: null as HeaderField[] | null,
  sceneHeaderVisibility: null as Record<HeaderField, boolean> | null,
  showSceneNumbers: false,
  cloudSyncWarningSnoozed: false,
  autoBackup: { ...DEFAULT_AUTO_BACKUP } as AutoBackupSettings | null,
  cloudSync: true,
});

// The spell checker's switch; its store registers it.
let spellCheckSwitch: ((enabled: boolean) => void) | null = null;
/** Lets `toggleSpellCheck` switch the spell checker itself on or off. */
export function registerSpellCheckSwitch(fn: ((enabled: boolean) => void) | null): void {
  spellCheckSwitch = fn;
}

/** Labels with at least one non-empty word. */
const hasLabel = (labels: Partial<StructuralLabels> | null | undefined): labels is StructuralLabels =>
  !!labels && Object.values(labels).some((word) => typeof word === "string" && word.trim() !== "");

const emptyText = (value: string | null) => (value === null || value === "" ? null : value);

export function projectSettingsSlice(set: SetState<State>, get: GetState<State>): ProjectSettingsFields & ProjectSettingsActions {
  const project = projectChange(set);
  return {
    ...projectSettingsReset(),
    continuousScrollEnabled: true,
    sceneMarkersEnabled: true,
    proofreadDisabledCategories: [],
    skipAnalysisCostConfirm: false,
    aiMode: "passive",
    spellCheckEnabled: true,

    setContinuousScrollEnabled: (enabled) => project({ continuousScrollEnabled: enabled }),
    setSceneMarkersEnabled: (enabled) => project({ sceneMarkersEnabled: enabled }),
    setProofreadDisabledCategories: (ids) => project({ proofreadDisabledCategories: ids }),
    setSkipAnalysisCostConfirm: (skip) => project({ skipAnalysisCostConfirm: skip }),
    updateProjectTitle: (title) => project({ projectTitle: title }),
    updateProjectSubtitle: (subtitle) => project({ projectSubtitle: emptyText(subtitle) }),
    updateProjectAuthor: (author) => project({ projectAuthor: emptyText(author) }),
    updateProjectGenre: (genre) => project({ projectGenre: emptyText(genre) }),
    updateTrimSize: (size) => project({ trimSize: size }),
    updateFacingPages: (facing) => project({ facingPages: facing }),
    updateSceneHeaderOrder: (order) => project({ sceneHeaderOrder: order }),
    updateSceneHeaderVisibility: (visibility) => project({ sceneHeaderVisibility: visibility }),
    updateProjectLabels: (labels) => project({ projectLabels: hasLabel(labels) ? labels : null }),
    updateAutoBackup: (settings) => project({ autoBackup: settings }),
    setCloudSync: (enabled) => project({ cloudSync: enabled }),
    updateShowSceneNumbers: (show) => project({ showSceneNumbers: !!show }),
    setCloudSyncWarningSnoozed: (value) => project({ cloudSyncWarningSnoozed: value }),
    setAiMode: (mode) => set({ aiMode: mode }),
    toggleSpellCheck() {
      const enabled = !get().spellCheckEnabled;
      project({ spellCheckEnabled: enabled });
      spellCheckSwitch?.(enabled);
    },
    getResolvedLabels: () => resolveLabels(get().projectLabels, get().globalLabels),
    getResolvedLabel: (key) => resolveLabels(get().projectLabels, get().globalLabels)[key],
  };
}
