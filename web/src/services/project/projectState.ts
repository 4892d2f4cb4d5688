// The open project as the editor store holds it and the project store reads and writes it: the
// manuscript records with what changed since the last save, the project's settings, the view
// state kept in project.json, and the analysis and marketing records. The project store is
// handed the editor store as a `ProjectStateStore`; it never imports it.
import type { AnalysisRecords } from "../analysis/records";
import type { StructuralLabels } from "../displayPreferences";
import type { MarketingRecords } from "../marketing/records";
import type { AutoBackupSettings } from "./format";
import type { ChapterRecord, PartRecord, SceneRecord, SectionCategory, SectionRecord } from "./manuscript";

export type HeaderField = "title" | "location" | "date" | "timeline";
export const DEFAULT_HEADER_ORDER: HeaderField[] = ["title", "location", "date", "timeline"];
export const DEFAULT_HEADER_VISIBILITY: Record<HeaderField, boolean> = {
  title: true,
  location: true,
  date: true,
  timeline: true,
};

export type FocusHighlight = "off" | "paragraph" | "sentence";
export type DirtyKind = "scene" | "chapter" | "part" | "section";
export type AiMode = "off" | "passive" | "on-demand" | "active";
export type NavGroup = "front" | "body" | "back";

/** The manuscript: its records, which of them is open, and what changed since the last save. */
export interface ManuscriptFields {
  parts: PartRecord[];
  chapters: ChapterRecord[];
  scenes: SceneRecord[];
  frontMatter: SectionRecord[];
  backMatter: SectionRecord[];
  activeChapterId: string | null;
  activeSceneId: string | null;
  activeSectionId: string | null;
  activeSectionCategory: SectionCategory | null;
  /** Something of the project's content changed (the close guard asks then). */
  isDirty: boolean;
  /** Only where the author is changed: caret, layout, the open chapter. */
  navDirty: boolean;
  dirtySceneIds: Set<string>;
  dirtyChapterMetaIds: Set<string>;
  dirtyPartIds: Set<string>;
  dirtySectionIds: Set<string>;
}

/** The project's settings, kept in project.json. */
export interface ProjectSettingsFields {
  projectId: string | null;
  projectTitle: string;
  projectSubtitle: string | null;
  projectAuthor: string | null;
  projectGenre: string | null;
  projectLabels: StructuralLabels | null;
  trimSize: string;
  facingPages: boolean;
  sceneHeaderOrder: HeaderField[] | null;
  sceneHeaderVisibility: Record<HeaderField, boolean> | null;
  showSceneNumbers: boolean;
  autoBackup: AutoBackupSettings | null;
  cloudSync: boolean;
  cloudSyncWarningSnoozed: boolean;
  continuousScrollEnabled: boolean;
  sceneMarkersEnabled: boolean;
  proofreadDisabledCategories: string[];
  skipAnalysisCostConfirm: boolean;
  spellCheckEnabled: boolean;
  aiMode: AiMode | string;
}

/** The view state that project.json keeps for the next opening. */
export interface SavedViewFields {
  activeView: string;
  sidebarCollapsed: boolean;
  sidebarWidth: number;
  typewriterScrolling: boolean;
  focusHighlight: FocusHighlight;
  collapsedPartIds: Set<string>;
  expandedNavGroup: string | null;
  /** The view project.json named when the project was opened. */
  savedActiveView: string | null;
}

export type ProjectState = ManuscriptFields & ProjectSettingsFields & SavedViewFields & AnalysisRecords & MarketingRecords;

/** What the project store hands over when a project is opened, created or imported. */
export interface ProjectLoadData extends Partial<AnalysisRecords>, Partial<MarketingRecords> {
  projectId?: string | null;
  projectTitle?: string | null;
  projectSubtitle?: string | null;
  projectAuthor?: string | null;
  projectGenre?: string | null;
  trimSize?: string | null;
  facingPages?: boolean;
  showSceneNumbers?: boolean;
  sidebarCollapsed?: boolean;
  typewriterScrolling?: boolean;
  cloudSyncWarningSnoozed?: boolean;
  parts?: PartRecord[] | null;
  chapters?: ChapterRecord[];
  scenes?: SceneRecord[];
  frontMatter?: SectionRecord[];
  backMatter?: SectionRecord[];
  sceneHeaderOrder?: HeaderField[] | null;
  sceneHeaderVisibility?: Record<HeaderField, boolean> | null;
  sidebarWidth?: number | null;
  collapsedPartIds?: Set<string>;
  expandedNavGroup?: string | null;
  focusHighlight?: FocusHighlight;
  savedActiveView?: string | null;
  savedActiveChapterId?: string | null;
  savedActiveSceneId?: string | null;
  projectLabels?: StructuralLabels | null;
  customOrnaments?: unknown[];
  skipAnalysisCostConfirm?: boolean;
  proofreadDisabledCategories?: string[];
  spellCheckEnabled?: boolean;
  continuousScrollEnabled?: boolean;
  sceneMarkersEnabled?: boolean;
  autoBackup?: AutoBackupSettings;
  cloudSync?: boolean;
}

export interface ReplaceInManuscriptResult {
  totalReplacements: number;
  affectedScenes: number;
}

export interface ManuscriptActions {
  addChapter(partId?: string | null, chapterType?: string): string;
  deleteChapter(chapterId: string): string | null;
  updateChapter(id: string, updates: Partial<ChapterRecord>): void;
  clearChapterOrnamentOverrides(id: string): void;
  reorderChapters(activeId: string, overId: string): void;
  moveChapterToPart(chapterId: string, targetPartId: string | null): void;
  moveChapterToPartEnd(chapterId: string, targetPartId: string | null): void;
  addScene(chapterId?: string | null, insertAfterSceneId?: string | null): string;
  deleteScene(sceneId: string): { dirname: string; filename: string | null } | null;
  updateScene(sceneId: string, updates: Partial<SceneRecord>): void;
  updateSceneContent(sceneId: string, content: string, wordCount: number): void;
  updateSceneCursorPos(sceneId: string, pos: number): void;
  reorderScenes(activeId: string, overId: string): void;
  moveSceneToChapter(sceneId: string, targetChapterId: string | null, insertIndex?: number | null): void;
  /** Whole-word, case-sensitive replacement in every scene; the open scene through the live editor. */
  replaceInManuscript(oldText: string, newText: string): ReplaceInManuscriptResult;
  addPart(): string;
  deletePart(partId: string): string[];
  updatePart(id: string, updates: Partial<PartRecord>): void;
  addSection(category: SectionCategory, type?: string | null): string;
  updateSection(id: string, updates: Partial<SectionRecord>): void;
  updateSectionContent(id: string, content: string, wordCount: number): void;
  deleteSection(sectionId: string): { category: SectionCategory; filename: string | null } | null;
  reorderSections(category: SectionCategory, activeId: string, overId: string): void;
  setActiveChapter(chapterId: string | null): void;
  setActiveScene(sceneId: string): void;
  setActiveSection(sectionId: string, category: SectionCategory): void;
  markSceneDirty(id: string): void;
  /** With a revision, only when the record has not changed since the save took it. */
  markSceneClean(id: string, revision?: number): void;
  markChapterMetaClean(id: string, revision?: number): void;
  markSectionClean(id: string, revision?: number): void;
  markAllClean(revisions?: Partial<Record<DirtyKind, ReadonlyMap<string, number>>>): void;
  /** The change count of a record, taken by a save before it serializes the record. */
  recordRevision(kind: DirtyKind, id: string): number;
  clearAnalysisCache(): void;
  /** File and folder names the project store gives records after a write; marks nothing. */
  setSceneFilename(id: string, filename: string): void;
  setSectionFilename(id: string, filename: string): void;
  setChapterDirname(id: string, dirname: string): void;
  loadProject(data: ProjectLoadData): void;
  reset(): void;
  getScenesByChapter(chapterId: string | null): SceneRecord[];
  getUnassignedScenes(): SceneRecord[];
  getActiveScene(): SceneRecord | undefined;
  getActiveChapter(): ChapterRecord | undefined;
  getActiveSection(): SectionRecord | null;
  getSectionById(id: string): SectionRecord | null;
  getChapterWordCount(chapterId: string): number;
  getSectionGroupWordCount(category: SectionCategory): number;
  getTotalWordCount(): number;
  getGlobalChapterIndex(chapterId: string): number;
  getGlobalSceneOrder(): SceneRecord[];
  getChaptersByPart(): { part: PartRecord | null; chapters: ChapterRecord[] }[];
  shouldShowParts(): boolean;
  getEffectiveSceneContext(sceneId: string): { locationId: string | null; timelineDate: string | null; timelineLabel: string | null };
}

/** What the project store needs of the editor store. */
export interface ProjectStateStore {
  getState(): ProjectState & ManuscriptActions;
  setState(partial: Partial<ProjectState>): void;
}
