// The manuscript editor's store, made of one slice per concern (stores/editor/): the manuscript
// with its dirty sets, the project's settings, the view and panel state, the application-wide
// preferences, and the analysis and marketing records. The project store fills it
// (loadProject) and saves what its dirty sets name; `loadPreferences` reads the preferences once
// at start-up.
import { create } from "zustand";
import { MARKETING_FIELDS } from "../services/marketing/records";
import type { AutoBackupSettings } from "../services/project/format";
import { type ChapterRecord, type PartRecord, type SceneRecord, type SectionCategory, type SectionRecord, createPartRecord } from "../services/project/manuscript";
import type { ManuscriptActions, ProjectLoadData, ProjectState } from "../services/project/projectState";
import { type AnalysisActions, analysisDefaults, analysisSlice } from "./editor/analysis";
import { anyDirty, firstSceneOf, manuscriptDefaults, manuscriptSlice } from "./editor/manuscript";
import { type MarketingActions, marketingDefaults, marketingSlice } from "./editor/marketing";
import { type PreferencesActions, type PreferencesFields, loadStoredPreferences, preferencesSlice } from "./editor/preferences";
import { type ProjectSettingsActions, projectSettingsReset, projectSettingsSlice } from "./editor/projectSettings";
import { type ViewActions, type ViewFields, VIEW_RESET, savedViewReset, viewSlice } from "./editor/view";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export type Chapter = ChapterRecord;
export type Scene = SceneRecord;
export type Section = SectionRecord;
export type Part = PartRecord;
export type { AutoBackupSettings };
export type { ChapterRecord, PartRecord, SceneRecord, SectionCategory, SectionRecord };
export type {
  AiMode,
  DirtyKind,
  FocusHighlight,
  HeaderField,
  ManuscriptActions,
  NavGroup,
  ProjectLoadData,
  ReplaceInManuscriptResult,
} from "../services/project/projectState";
export { DEFAULT_HEADER_ORDER, DEFAULT_HEADER_VISIBILITY } from "../services/project/projectState";
export { recordRevision } from "./editor/manuscript";
export { registerSpellCheckSwitch } from "./editor/projectSettings";
export { DASHBOARD_TAB_DEFAULTS, PANEL_FLAGS, type PanelFlag } from "./editor/view";

export type EditorState = ProjectState &
  ViewFields &
  PreferencesFields &
  ManuscriptActions &
  ProjectSettingsActions &
  ViewActions &
  PreferencesActions &
  AnalysisActions &
  MarketingActions;

/** The state of "no project open". */
function projectDefaults() {
  return {
    ...manuscriptDefaults(),
    ...projectSettingsReset(),
    ...savedViewReset(),
    ...analysisDefaults(),
    ...marketingDefaults(),
  };
}

const isSet = (v: unknown) => v !== undefined && v !== null && v !== false && v !== 0 && v !== "";
const orDefault = <T,>(value: T | null | undefined, fallback: T): T => (isSet(value) ? (value as T) : fallback);

export const useEditorStore = create<EditorState>()((set, get) => ({
  ...manuscriptSlice(set, get),
  ...projectSettingsSlice(set, get),
  ...viewSlice(set, get),
  ...preferencesSlice(set, get),
  ...analysisSlice(set),
  ...marketingSlice(set, get),

  loadProject(data: ProjectLoadData) {
    // These six follow the data only when it carries them (below).
    const { showSceneNumbers: _n, autoBackup: _b, cloudSync: _c, ...defaults } = projectDefaults();
    let parts: PartRecord[];
    let chapters = data.chapters ?? [];
    if (data.parts) parts = data.parts;
    else {
      const made = createPartRecord({ title: "Part One", order: 0 });
      parts = [made];
      chapters = chapters.map((c) => (c.partId ? c : { ...c, partId: made.id }));
    }
    const scenes = data.scenes ?? [];
    const activeChapterId = chapters.some((c) => c.id === data.savedActiveChapterId)
      ? data.savedActiveChapterId!
      : (chapters[0]?.id ?? null);
    const activeSceneId = scenes.some((x) => x.id === data.savedActiveSceneId)
      ? data.savedActiveSceneId!
      : firstSceneOf(scenes, activeChapterId);
    const optional: Partial<EditorState> = {};
    for (const key of ["showSceneNumbers", "typewriterScrolling", "focusHighlight", "spellCheckEnabled", "autoBackup", "cloudSync"] as const) {
      if (data[key] !== undefined) (optional as Record<string, unknown>)[key] = data[key];
    }
    const marketing = Object.fromEntries(MARKETING_FIELDS.map((f) => [f, data[f] ?? null]));
    set({
      ...defaults,
      parts,
      chapters,
      scenes,
      frontMatter: data.frontMatter ?? [],
      backMatter: data.backMatter ?? [],
      activeChapterId,
      activeSceneId,
      projectId: orDefault(data.projectId, null),
      projectTitle: orDefault(data.projectTitle, "Untitled Project"),
      projectSubtitle: orDefault(data.projectSubtitle, null),
      projectAuthor: orDefault(data.projectAuthor, null),
      projectGenre: orDefault(data.projectGenre, null),
      trimSize: orDefault(data.trimSize, "5.5x8.5"),
      facingPages: orDefault(data.facingPages, false),
      sceneHeaderOrder: orDefault(data.sceneHeaderOrder, null),
      sceneHeaderVisibility: orDefault(data.sceneHeaderVisibility, null),
      sidebarWidth: orDefault(data.sidebarWidth, 400),
      sidebarCollapsed: orDefault(data.sidebarCollapsed, false),
      collapsedPartIds: data.collapsedPartIds ?? new Set(),
      expandedNavGroup: data.expandedNavGroup === undefined ? "body" : data.expandedNavGroup,
      savedActiveView: data.savedActiveView ?? null,
      projectLabels: orDefault(data.projectLabels, null),
      projectVoiceMetadata: orDefault(data.projectVoiceMetadata, null),
      projectInsightsSummaries: orDefault(data.projectInsightsSummaries, null),
      projectContinuityVerification: orDefault(data.projectContinuityVerification, null),
      skipAnalysisCostConfirm: orDefault(data.skipAnalysisCostConfirm, false),
      cloudSyncWarningSnoozed: orDefault(data.cloudSyncWarningSnoozed, false),
      proofreadDisabledCategories: orDefault(data.proofreadDisabledCategories, []),
      continuousScrollEnabled: data.continuousScrollEnabled !== false,
      sceneMarkersEnabled: data.sceneMarkersEnabled !== false,
      epubCoverSaved: orDefault(data.epubCoverSaved, false),
      ...marketing,
      ...optional,
      ...VIEW_RESET,
    });
  },
  reset() {
    // The project's own panels close with it (the chat talks about the open manuscript).
    set({ ...projectDefaults(), ...VIEW_RESET, previewOpen: false, goalsPanelOpen: false, snapshotPanelOpen: false, aiChatOpen: false });
  },
}));

/** Reads the stored preferences into the store; called once at start-up. */
export function loadPreferences(): void {
  loadStoredPreferences(useEditorStore);
}

registerUnsavedSource(
  "manuscript",
  storeSource(
    useEditorStore,
    (s) => (s.isDirty ? "edits" : s.navDirty || anyDirty(s) ? "state" : null),
    (s) => [s.isDirty, s.navDirty, s.dirtySceneIds.size, s.dirtyChapterMetaIds.size, s.dirtySectionIds.size, s.dirtyPartIds.size].join("|"),
  ),
);
