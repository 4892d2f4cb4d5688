// The manuscript editor's store: the open project's parts, chapters, scenes and sections
// with what changed since the last save, the project's settings, and the view, rail, panel
// and preference state of the frame. The project store fills it (loadProject) and saves
// what its dirty sets name.
import type { Editor } from "@tiptap/core";
import type { Node as DocNode } from "@tiptap/pm/model";
import { create } from "zustand";
import { resolveLabels } from "../components/settings/labels";
import { EXTERNAL_EDIT, getLiveEditor } from "../contexts/EditorContext";
import { countWordsInHtml } from "../services/project/htmlText";
import { type AutoBackupSettings, DEFAULT_AUTO_BACKUP } from "../services/project/format";
import {
  type ChapterRecord,
  type PartRecord,
  type SceneRecord,
  type SectionCategory,
  type SectionRecord,
  createChapterRecord,
  createPartRecord,
  createSceneRecord,
  scenesOf,
} from "../services/project/manuscript";
import { BACK_MATTER_TYPES, FRONT_MATTER_TYPES, createSection } from "../services/project/sceneFiles";
import {
  type EditorWidth,
  type StructuralLabels,
  initializeActiveRailItemAsync,
  initializeEditorWidthAsync,
  loadGlobalLabels,
  loadHiddenToolbarButtons,
  saveActiveRailItem,
  saveEditorWidth,
  saveGlobalLabels,
  saveHiddenToolbarButtons,
} from "../services/displayPreferences";
import { initializeAISettings } from "../services/aiSettings";
import { initializeNarrationSettings } from "../services/narrationSettings";
import {
  type MeasurementSystem,
  applyTheme,
  getEffectiveTheme,
  getNextTheme,
  initializeTheme,
  initializeThemeAsync,
  initializeMeasurementSystemAsync,
  saveMeasurementSystem,
  saveTheme,
} from "../services/theme";
import { RAILS_WITH_DRAWER, RAIL_DEFAULT_VIEW, type RailItemId, VIEW_GROUPS, type ViewId, railItemOfView } from "./viewIds";

export type Chapter = ChapterRecord;
export type Scene = SceneRecord;
export type Section = SectionRecord;
export type Part = PartRecord;
export type { AutoBackupSettings };
export type { ChapterRecord, PartRecord, SceneRecord, SectionCategory, SectionRecord };

export type HeaderField = "title" | "location" | "date" | "timeline";
export const DEFAULT_HEADER_ORDER: HeaderField[] = ["title", "location", "date", "timeline"];
export const DEFAULT_HEADER_VISIBILITY: Record<HeaderField, boolean> = {
  title: true,
  location: true,
  date: true,
  timeline: true,
};

export type FocusHighlight = "off" | "paragraph" | "sentence";

export const PANEL_FLAGS = [
  "previewOpen",
  "chapterInspectorOpen",
  "metaInspectorOpen",
  "proofreadOpen",
  "rewritePanelOpen",
  "narrationOpen",
  "aiChatOpen",
  "guidancePanelOpen",
  "snapshotPanelOpen",
  "goalsPanelOpen",
] as const;
export type PanelFlag = (typeof PANEL_FLAGS)[number];

export const DASHBOARD_TAB_DEFAULTS = {
  cardsActiveTab: "chapters",
  structureActiveTab: "summaries",
  pacingActiveTab: "heatmap",
  characterActiveTab: "timeline",
  continuityActiveTab: "overview",
  themeActiveTab: "frequency",
  tensionActiveTab: "curve",
  voiceActiveTab: "summary",
  keyFindingsActiveTab: "report-card",
};

interface EditorData {
  projectId: string | null;
  projectTitle: string;
  projectSubtitle: string | null;
  projectAuthor: string | null;
  projectGenre: string | null;
  projectLabels: StructuralLabels | null;
  globalLabels: StructuralLabels | null;
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  frontMatter: Section[];
  backMatter: Section[];
  activeChapterId: string | null;
  activeSceneId: string | null;
  activeSectionId: string | null;
  activeSectionCategory: "front" | "back" | null;
  activeView: ViewId | string;
  activeRailItem: RailItemId | string;
  drawerOpen: boolean;
  sidebarCollapsed: boolean;
  sidebarWidth: number;
  focusMode: boolean;
  ribbonCollapsed: boolean;
  ribbonCollapsedBeforeFocus: boolean;
  /** The ribbon state focus mode restores; mirrors `ribbonCollapsedBeforeFocus`. */
  _ribbonStateBeforeFocus: boolean;
  hiddenToolbarButtons: string[];
  typewriterScrolling: boolean;
  focusHighlight: FocusHighlight;
  editorWidth: EditorWidth;
  theme: string;
  measurementSystem: MeasurementSystem;
  isDirty: boolean;
  navDirty: boolean;
  dirtySceneIds: Set<string>;
  dirtyChapterMetaIds: Set<string>;
  dirtyPartIds: Set<string>;
  dirtySectionIds: Set<string>;
  continuousScrollEnabled: boolean;
  sceneMarkersEnabled: boolean;
  proofreadDisabledCategories: string[];
  skipAnalysisCostConfirm: boolean;
  trimSize: string;
  facingPages: boolean;
  sceneHeaderOrder: HeaderField[] | null;
  sceneHeaderVisibility: Record<HeaderField, boolean> | null;
  autoBackup: AutoBackupSettings | null;
  cloudSync: boolean;
  aiMode: string;
  showSceneNumbers: boolean;
  spellCheckEnabled: boolean;
  collapsedPartIds: Set<string>;
  expandedNavGroup: string | null;
  savedActiveView: string | null;
  cloudSyncWarningSnoozed: boolean;
  epubCoverSaved: boolean;
  projectVoiceMetadata: unknown;
  projectInsightsSummaries: unknown;
  projectContinuityVerification: unknown;
  blurbs: unknown;
  blurbAnalysis: unknown;
  coverBrief: unknown;
  coverConcepts: unknown;
  approvedCoverId: unknown;
  coverOverlaySettings: unknown;
  backCoverOverlaySettings: unknown;
  backCoverBackground: unknown;
  backCoverImage: unknown;
  spineOverlaySettings: unknown;
  spineBackground: unknown;
  spineDimensions: unknown;
}

/** Cover and blurb data kept for the marketing features without being read here. */
export const MARKETING_FIELDS = [
  "blurbs",
  "blurbAnalysis",
  "coverBrief",
  "coverConcepts",
  "approvedCoverId",
  "coverOverlaySettings",
  "backCoverOverlaySettings",
  "backCoverBackground",
  "backCoverImage",
  "spineOverlaySettings",
  "spineBackground",
  "spineDimensions",
] as const;
export type MarketingField = (typeof MARKETING_FIELDS)[number];

/** What the project store hands over when a project is opened, created or imported. */
export interface ProjectLoadData {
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
  projectVoiceMetadata?: unknown;
  projectInsightsSummaries?: unknown;
  projectContinuityVerification?: unknown;
  skipAnalysisCostConfirm?: boolean;
  epubCoverSaved?: boolean;
  proofreadDisabledCategories?: string[];
  spellCheckEnabled?: boolean;
  continuousScrollEnabled?: boolean;
  sceneMarkersEnabled?: boolean;
  autoBackup?: AutoBackupSettings;
  cloudSync?: boolean;
  blurbs?: unknown;
  blurbAnalysis?: unknown;
  coverBrief?: unknown;
  coverConcepts?: unknown;
  approvedCoverId?: unknown;
  coverOverlaySettings?: unknown;
  backCoverOverlaySettings?: unknown;
  backCoverBackground?: unknown;
  backCoverImage?: unknown;
  spineOverlaySettings?: unknown;
  spineBackground?: unknown;
  spineDimensions?: unknown;
}

export type DirtyKind = "scene" | "chapter" | "part" | "section";

export interface ReplaceInManuscriptResult {
  totalReplacements: number;
  affectedScenes: number;
}

export type AiMode = "off" | "passive" | "on-demand" | "active";
export type NavGroup = "front" | "body" | "back";

/** Cover concepts as the marketing features keep them; the store reads only the ids. */
export interface CoverConceptList {
  concepts: { id: string; [key: string]: unknown }[];
  generatedAt?: unknown;
}

// Changes per record since the store started; a save notes the count it wrote and marks
// the record clean only when no change came in meanwhile. Not state: nothing renders it.
const revisions = new Map<string, number>();
const revisionKey = (kind: DirtyKind, id: string) => `${kind}:${id}`;
function bump(kind: DirtyKind, ids: Iterable<string>): void {
  for (const id of ids) {
    const key = revisionKey(kind, id);
    revisions.set(key, (revisions.get(key) ?? 0) + 1);
  }
}
/** The change count of a record, taken by a save before it serializes the record. */
export const recordRevision = (kind: DirtyKind, id: string): number => revisions.get(revisionKey(kind, id)) ?? 0;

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
  setActiveSection(sectionId: string, category: SectionCategory): void;
  markSceneDirty(id: string): void;
  /** With a revision, only when the record has not changed since the save took it. */
  markSceneClean(id: string, revision?: number): void;
  markChapterMetaClean(id: string, revision?: number): void;
  markSectionClean(id: string, revision?: number): void;
  markAllClean(revisions?: Partial<Record<DirtyKind, ReadonlyMap<string, number>>>): void;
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
  getChapterWordCount(chapterId: string): number;
  getSectionGroupWordCount(category: SectionCategory): number;
  getGlobalChapterIndex(chapterId: string): number;
  getChaptersByPart(): { part: PartRecord | null; chapters: ChapterRecord[] }[];
  shouldShowParts(): boolean;
  getEffectiveSceneContext(sceneId: string): { locationId: string | null; timelineDate: string | null; timelineLabel: string | null };
}

export type EditorState = EditorData &
  Record<PanelFlag, boolean> &
  typeof DASHBOARD_TAB_DEFAULTS &
  ManuscriptActions & {
    setActiveRailItem(item: RailItemId): void;
    setActiveView(view: ViewId | string): void;
    navigateToView(view: string): void;
    openInsightsView(view?: ViewId | string): void;
    openChapterInspector(): void;
    setActiveChapter(chapterId: string | null): void;
    setActiveScene(sceneId: string): void;
    togglePanel(flag: PanelFlag): void;
    togglePreview(): void;
    toggleChapterInspector(): void;
    toggleMetaInspector(): void;
    toggleProofread(): void;
    toggleRewritePanel(): void;
    toggleNarration(): void;
    toggleSnapshotPanel(): void;
    toggleGoalsPanel(): void;
    toggleGuidancePanel(): void;
    toggleAIChat(): void;
    toggleSidebar(): void;
    setSidebarWidth(width: number): void;
    toggleFocusMode(): void;
    toggleRibbon(): void;
    toggleTypewriterScrolling(): void;
    setFocusHighlight(mode: FocusHighlight): void;
    cycleFocusHighlight(): void;
    togglePartCollapsed(partId: string): void;
    setExpandedNavGroup(group: NavGroup | string | null): void;
    setTheme(theme: string): void;
    toggleTheme(): void;
    getEffectiveTheme(): string;
    setMeasurementSystem(system: MeasurementSystem): void;
    setEditorWidth(width: EditorWidth): void;
    setHiddenToolbarButtons(ids: string[]): void;
    setGlobalLabels(labels: StructuralLabels | null): void;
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
    setProjectVoiceMetadata(value: unknown): void;
    setProjectInsightsSummaries(value: unknown): void;
    setProjectContinuityVerification(value: unknown): void;
    setBlurbs(blurbs: unknown): void;
    clearBlurbs(): void;
    setBlurbAnalysis(analysis: unknown): void;
    clearBlurbAnalysis(): void;
    setCoverBrief(brief: unknown): void;
    clearCoverBrief(): void;
    setCoverConcepts(data: CoverConceptList): void;
    clearCoverConcepts(): void;
    removeCoverConcept(id: string): void;
    approveCover(id: string): void;
    clearApprovedCover(): void;
    setCoverOverlaySettings(settings: unknown): void;
    setEpubCoverSaved(saved: boolean): void;
    setBackCoverOverlaySettings(settings: unknown): void;
    setBackCoverBackground(background: unknown): void;
    setBackCoverImage(image: unknown): void;
    clearBackCoverImage(): void;
    setSpineOverlaySettings(settings: unknown): void;
    setSpineBackground(background: unknown): void;
    setSpineDimensions(dimensions: unknown): void;
    getResolvedLabels(): StructuralLabels;
    getResolvedLabel(key: keyof StructuralLabels): string;
    getTotalWordCount(): number;
    getGlobalSceneOrder(): Scene[];
    getSectionById(id: string): Section | null;
  };

// The spell checker's switch; its store registers it.
let spellCheckSwitch: ((enabled: boolean) => void) | null = null;
/** Lets `toggleSpellCheck` switch the spell checker itself on or off. */
export function registerSpellCheckSwitch(fn: ((enabled: boolean) => void) | null): void {
  spellCheckSwitch = fn;
}

/** Labels with at least one non-empty word. */
const hasLabel = (labels: Partial<StructuralLabels> | null | undefined): labels is StructuralLabels =>
  !!labels && Object.values(labels).some((word) => typeof word === "string" && word.trim() !== "");

const noPanels = Object.fromEntries(PANEL_FLAGS.map((flag) => [flag, false])) as Record<PanelFlag, boolean>;

const emptyText = (value: string | null) => (value === null || value === "" ? null : value);

/** The state of "no project open". */
function projectDefaults() {
  return {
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
    parts: [] as PartRecord[],
    chapters: [] as ChapterRecord[],
    scenes: [] as SceneRecord[],
    frontMatter: [] as SectionRecord[],
    backMatter: [] as SectionRecord[],
    activeChapterId: null as string | null,
    activeSceneId: null as string | null,
    activeSectionId: null as string | null,
    activeSectionCategory: null as "front" | "back" | null,
    isDirty: false,
    navDirty: false,
    dirtySceneIds: new Set<string>(),
    dirtyChapterMetaIds: new Set<string>(),
    dirtyPartIds: new Set<string>(),
    dirtySectionIds: new Set<string>(),
    collapsedPartIds: new Set<string>(),
    expandedNavGroup: "body" as string | null,
    savedActiveView: null as string | null,
    cloudSyncWarningSnoozed: false,
    epubCoverSaved: false,
    projectVoiceMetadata: null as unknown,
    projectInsightsSummaries: null as unknown,
    projectContinuityVerification: null as unknown,
    ...(Object.fromEntries(MARKETING_FIELDS.map((f) => [f, null])) as Record<MarketingField, unknown>),
    autoBackup: { ...DEFAULT_AUTO_BACKUP } as AutoBackupSettings | null,
    cloudSync: true,
  };
}

const VIEW_RESET = { activeView: "write", activeRailItem: "write", drawerOpen: true, ...DASHBOARD_TAB_DEFAULTS };

const withAdded = (set: ReadonlySet<string>, ids: Iterable<string>): Set<string> => {
  const next = new Set(set);
  for (const id of ids) next.add(id);
  return next;
};
const withRemoved = (set: ReadonlySet<string>, ids: Iterable<string>): Set<string> => {
  const next = new Set(set);
  for (const id of ids) next.delete(id);
  return next;
};
const anyDirty = (s: Pick<EditorData, "dirtySceneIds" | "dirtyChapterMetaIds" | "dirtyPartIds" | "dirtySectionIds">) =>
  s.dirtySceneIds.size + s.dirtyChapterMetaIds.size + s.dirtyPartIds.size + s.dirtySectionIds.size > 0;

/** Gives a chapter's scenes (or the unassigned ones) the orders 0, 1, 2 … in their order. */
function renumber(scenes: SceneRecord[], chapterId: string | null): SceneRecord[] {
  const order = new Map(scenesOf(scenes, chapterId).map((s, i) => [s.id, i]));
  return scenes.map((s) => {
    const next = order.get(s.id);
    return next === undefined || next === s.order ? s : { ...s, order: next };
  });
}

const firstSceneOf = (scenes: SceneRecord[], chapterId: string | null) =>
  chapterId === null ? null : (scenesOf(scenes, chapterId)[0]?.id ?? null);

function moveInList<T extends { id: string }>(list: T[], activeId: string, overId: string): T[] | null {
  if (activeId === overId) return null;
  const from = list.findIndex((x) => x.id === activeId);
  const to = list.findIndex((x) => x.id === overId);
  if (from < 0 || to < 0) return null;
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item!);
  return next;
}

const isSet = (v: unknown) => v !== undefined && v !== null && v !== false && v !== 0 && v !== "";
const orDefault = <T,>(value: T | null | undefined, fallback: T): T => (isSet(value) ? (value as T) : fallback);

// ---- whole-word replacement ----

const escapePattern = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");

/** `word` between word boundaries (ASCII letters, digits, underscore), case-sensitive, global. */
export const wholeWordPattern = (word: string): RegExp => new RegExp(`\\b${escapePattern(word)}\\b`, "g");

/**
 * Matches in a line's text runs (null stands for an atom or a block edge). Each run is searched
 * on its own, with its neighbours' touching characters deciding the word boundaries, so a
 * name split by formatting ("Ann<em>abel</em>") is not a whole word.
 */
export function matchesInRuns(runs: readonly (string | null)[], pattern: RegExp): { run: number; start: number; end: number }[] {
  const out: { run: number; start: number; end: number }[] = [];
  runs.forEach((text, i) => {
    if (!text) return;
    const before = runs[i - 1]?.slice(-1) ?? "";
    const after = runs[i + 1]?.slice(0, 1) ?? "";
    const line = before + text + after;
    pattern.lastIndex = 0;
    for (let m = pattern.exec(line); m; m = pattern.exec(line)) {
      if (m[0] === "") {
        pattern.lastIndex++;
        continue;
      }
      const start = m.index - before.length;
      const end = start + m[0].length;
      if (start >= 0 && end <= text.length) out.push({ run: i, start, end });
    }
  });
  return out;
}

const splice = (text: string, ranges: { start: number; end: number }[], replacement: string) => {
  let out = "";
  let at = 0;
  for (const r of ranges) {
    out += text.slice(at, r.start) + replacement;
    at = r.end;
  }
  return out + text.slice(at);
};

const BLOCK_TAGS = new Set(["P", "H1", "H2", "H3", "H4", "H5", "H6", "LI", "UL", "OL", "BLOCKQUOTE", "PRE", "DIV", "HR", "TABLE", "TR", "TD", "TH"]);

/** Text nodes of parsed HTML in reading order; null where a block starts or ends or an atom sits. */
function textRunsOf(root: Node): (Text | null)[] {
  const runs: (Text | null)[] = [];
  const walk = (node: Node) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) runs.push(child as Text);
      else if (child.nodeType === 1) {
        const el = child as Element;
        const separate = BLOCK_TAGS.has(el.tagName) || !el.firstChild || el.classList.contains("ornament-inline");
        if (separate) runs.push(null);
        if (!el.classList.contains("ornament-inline")) walk(el);
        if (separate) runs.push(null);
      }
    }
  };
  walk(root);
  return runs;
}

/** The HTML with every whole-word match in its text replaced literally; the count of matches. */
export function replaceWordsInHtml(html: string, pattern: RegExp, replacement: string): { html: string; count: number } {
  const template = document.createElement("template");
  template.innerHTML = html;
  const nodes = textRunsOf(template.content);
  const found = matchesInRuns(nodes.map((n) => n?.data ?? null), pattern);
  if (found.length === 0) return { html, count: 0 };
  const byRun = new Map<number, { start: number; end: number }[]>();
  for (const f of found) byRun.set(f.run, [...(byRun.get(f.run) ?? []), f]);
  for (const [run, ranges] of byRun) nodes[run]!.data = splice(nodes[run]!.data, ranges, replacement);
  return { html: template.innerHTML, count: found.length };
}

/** Document ranges of whole-word matches in the editor's text blocks. */
export function matchRangesInDoc(doc: DocNode, pattern: RegExp): { from: number; to: number }[] {
  const ranges: { from: number; to: number }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    const starts: number[] = [];
    const runs: (string | null)[] = [];
    node.forEach((child, offset) => {
      starts.push(pos + 1 + offset);
      runs.push(child.isText ? (child.text ?? "") : null);
    });
    for (const m of matchesInRuns(runs, pattern)) ranges.push({ from: starts[m.run]! + m.start, to: starts[m.run]! + m.end });
    return false;
  });
  return ranges;
}

/** Replaces the matches in the live editor's document in one editing step; the count. */
function replaceInEditor(editor: Editor, pattern: RegExp, replacement: string): number {
  const ranges = matchRangesInDoc(editor.state.doc, pattern);
  if (ranges.length === 0) return 0;
  const tr = editor.state.tr;
  for (let i = ranges.length - 1; i >= 0; i--) {
    const { from, to } = ranges[i]!;
    if (replacement === "") tr.delete(from, to);
    else tr.insertText(replacement, from, to);
  }
  tr.setMeta(EXTERNAL_EDIT, true);
  editor.view.dispatch(tr);
  return ranges.length;
}

type Setter = (partial: Partial<EditorState> | ((s: EditorState) => Partial<EditorState>)) => void;
type Getter = () => EditorState;

function manuscriptActions(set: Setter, get: Getter): ManuscriptActions {
  const now = () => new Date().toISOString();

  /** One update: the patch, `isDirty`, and the identifiers added to their sets. */
  function change(
    patch: Partial<EditorState>,
    marks: Partial<Record<DirtyKind, Iterable<string>>> = {},
    dirty: "isDirty" | "navDirty" = "isDirty",
  ) {
    const s = get();
    const next: Partial<EditorState> = { ...patch, [dirty]: true };
    if (marks.scene) {
      const ids = [...marks.scene];
      bump("scene", ids);
      next.dirtySceneIds = withAdded(patch.dirtySceneIds ?? s.dirtySceneIds, ids);
    }
    if (marks.chapter) {
      const ids = [...marks.chapter];
      bump("chapter", ids);
      next.dirtyChapterMetaIds = withAdded(patch.dirtyChapterMetaIds ?? s.dirtyChapterMetaIds, ids);
    }
    if (marks.part) {
      const ids = [...marks.part];
      bump("part", ids);
      next.dirtyPartIds = withAdded(patch.dirtyPartIds ?? s.dirtyPartIds, ids);
    }
    if (marks.section) {
      const ids = [...marks.section];
      bump("section", ids);
      next.dirtySectionIds = withAdded(patch.dirtySectionIds ?? s.dirtySectionIds, ids);
    }
    set(next);
  }

  function clean(kind: DirtyKind, field: "dirtySceneIds" | "dirtyChapterMetaIds" | "dirtySectionIds", id: string, revision?: number) {
    if (revision !== undefined && recordRevision(kind, id) !== revision) return;
    const s = get();
    if (!s[field].has(id)) return;
    const next = { ...s, [field]: withRemoved(s[field], [id]) };
    set({ [field]: next[field], isDirty: anyDirty(next) } as Partial<EditorState>);
  }

  function sectionList(category: SectionCategory): "frontMatter" | "backMatter" {
    return category === "front" ? "frontMatter" : "backMatter";
  }

  /** A new chapter with one scene, placed after the last chapter of its part. */
  function makeChapter(partId: string | null, chapterType: string) {
    const chapter = createChapterRecord({ partId, chapterType: chapterType || "chapter" });
    const scene = createSceneRecord({ chapterId: chapter.id, order: 0 });
    return { chapter, scene };
  }

  return {
    addChapter(partId = null, chapterType = "chapter") {
      const s = get();
      const active = s.chapters.find((c) => c.id === s.activeChapterId);
      const target = partId ?? active?.partId ?? s.parts[0]?.id ?? null;
      const { chapter, scene } = makeChapter(target, chapterType);
      const chapters = [...s.chapters];
      let at = chapters.length;
      if (target !== null) {
        for (let i = chapters.length - 1; i >= 0; i--) {
          if (chapters[i]!.partId === target) {
            at = i + 1;
            break;
          }
        }
      }
      chapters.splice(at, 0, chapter);
      change(
        {
          chapters,
          scenes: [...s.scenes, scene],
          activeChapterId: chapter.id,
          activeSceneId: scene.id,
          activeSectionId: null,
          activeSectionCategory: null,
        },
        { scene: [scene.id], chapter: [chapter.id] },
      );
      return chapter.id;
    },
    deleteChapter(chapterId) {
      const s = get();
      const index = s.chapters.findIndex((c) => c.id === chapterId);
      if (index < 0) return null;
      const chapter = s.chapters[index]!;
      const chapters = s.chapters.filter((c) => c.id !== chapterId);
      const removedScenes = s.scenes.filter((sc) => sc.chapterId === chapterId).map((sc) => sc.id);
      const scenes = s.scenes.filter((sc) => sc.chapterId !== chapterId);
      let activeChapterId = s.activeChapterId;
      if (activeChapterId === chapterId) {
        activeChapterId = (s.chapters[index + 1] ?? s.chapters[index - 1])?.id ?? null;
      }
      set({
        chapters,
        scenes,
        activeChapterId,
        activeSceneId: firstSceneOf(scenes, activeChapterId),
        isDirty: true,
        dirtySceneIds: withRemoved(s.dirtySceneIds, removedScenes),
        dirtyChapterMetaIds: withRemoved(s.dirtyChapterMetaIds, [chapterId]),
      });
      return chapter._dirname;
    },
    updateChapter(id, updates) {
      const stamp = updates.modifiedAt ?? now();
      change(
        { chapters: get().chapters.map((c) => (c.id === id ? { ...c, ...updates, modifiedAt: stamp } : c)) },
        { chapter: [id] },
      );
    },
    clearChapterOrnamentOverrides(id) {
      change(
        { chapters: get().chapters.map((c) => (c.id === id ? { ...c, ornamentOverrides: null, modifiedAt: now() } : c)) },
        { chapter: [id] },
      );
    },
    reorderChapters(activeId, overId) {
      const chapters = moveInList(get().chapters, activeId, overId);
      if (chapters) change({ chapters });
    },
    moveChapterToPart(chapterId, targetPartId) {
      change({
        chapters: get().chapters.map((c) => (c.id === chapterId ? { ...c, partId: targetPartId, modifiedAt: now() } : c)),
      });
    },
    moveChapterToPartEnd(chapterId, targetPartId) {
      const s = get();
      const chapter = s.chapters.find((c) => c.id === chapterId);
      if (!chapter) return;
      const chapters = s.chapters.filter((c) => c.id !== chapterId);
      let at = chapters.length;
      for (let i = chapters.length - 1; i >= 0; i--) {
        if (chapters[i]!.partId === targetPartId) {
          at = i + 1;
          break;
        }
      }
      chapters.splice(at, 0, { ...chapter, partId: targetPartId, modifiedAt: now() });
      change({ chapters });
    },

    addScene(chapterId = null, insertAfterSceneId = null) {
      const s = get();
      let order = 0;
      if (chapterId !== null) {
        const siblings = scenesOf(s.scenes, chapterId);
        order = insertAfterSceneId !== null ? siblings.findIndex((x) => x.id === insertAfterSceneId) + 1 : siblings.length;
      }
      const scene = createSceneRecord({ chapterId, order });
      const scenes = s.scenes.map((x) => (x.chapterId === chapterId && x.order >= order ? { ...x, order: x.order + 1 } : x));
      scenes.push(scene);
      change(
        { scenes, activeSceneId: scene.id, activeSectionId: null, activeSectionCategory: null },
        { scene: [scene.id] },
      );
      return scene.id;
    },
    deleteScene(sceneId) {
      const s = get();
      const scene = s.scenes.find((x) => x.id === sceneId);
      if (!scene) return null;
      let scenes = s.scenes.filter((x) => x.id !== sceneId);
      if (scene.chapterId !== null) scenes = renumber(scenes, scene.chapterId);
      const activeSceneId =
        s.activeSceneId === sceneId ? (scenesOf(scenes, scene.chapterId)[0]?.id ?? null) : s.activeSceneId;
      const chapter = scene.chapterId === null ? undefined : s.chapters.find((c) => c.id === scene.chapterId);
      set({ scenes, activeSceneId, isDirty: true, dirtySceneIds: withRemoved(s.dirtySceneIds, [sceneId]) });
      return { dirname: chapter?._dirname ?? "_unassigned", filename: scene._filename };
    },
    updateScene(sceneId, updates) {
      const stamp = updates.modifiedAt ?? now();
      change(
        { scenes: get().scenes.map((x) => (x.id === sceneId ? { ...x, ...updates, modifiedAt: stamp } : x)) },
        { scene: [sceneId] },
      );
    },
    updateSceneContent(sceneId, content, wordCount) {
      change(
        { scenes: get().scenes.map((x) => (x.id === sceneId ? { ...x, content, wordCount, modifiedAt: now() } : x)) },
        { scene: [sceneId] },
      );
    },
    updateSceneCursorPos(sceneId, pos) {
      change(
        { scenes: get().scenes.map((x) => (x.id === sceneId ? { ...x, lastCursorPos: pos } : x)) },
        { scene: [sceneId] },
        "navDirty",
      );
    },
    reorderScenes(activeId, overId) {
      const s = get();
      const a = s.scenes.find((x) => x.id === activeId);
      const b = s.scenes.find((x) => x.id === overId);
      if (!a || !b || a === b || a.chapterId !== b.chapterId) return;
      const moved = moveInList(scenesOf(s.scenes, a.chapterId), activeId, overId);
      if (!moved) return;
      const order = new Map(moved.map((x, i) => [x.id, i]));
      const scenes = s.scenes.map((x) => {
        const o = order.get(x.id);
        return o === undefined || o === x.order ? x : { ...x, order: o };
      });
      change({ scenes }, { scene: moved.map((x) => x.id) });
    },
    moveSceneToChapter(sceneId, targetChapterId, insertIndex = null) {
      const s = get();
      const scene = s.scenes.find((x) => x.id === sceneId);
      if (!scene) return;
      const inTarget = s.scenes.filter((x) => x.chapterId === targetChapterId && x.id !== sceneId).length;
      const order = insertIndex ?? inTarget;
      let scenes = s.scenes.map((x) => {
        if (x.id === sceneId) return { ...x, chapterId: targetChapterId, order, modifiedAt: now() };
        if (x.chapterId === targetChapterId && x.order >= order) return { ...x, order: x.order + 1 };
        return x;
      });
      if (scene.chapterId !== null) scenes = renumber(scenes, scene.chapterId);
      change({ scenes }, { scene: [sceneId] });
    },

    replaceInManuscript(oldText, newText) {
      const result: ReplaceInManuscriptResult = { totalReplacements: 0, affectedScenes: 0 };
      if (!oldText) return result;
      const pattern = wholeWordPattern(oldText);
      // Without characters that HTML escapes, a scene holding the text holds it verbatim.
      const verbatim = !/[&<>"'\u00a0]/.test(oldText);
      const s = get();
      const live = getLiveEditor();
      // The open scene lives in the editor's document; its next flush brings the change here.
      const openSceneId = live && !live.isDestroyed && s.activeSceneId && !s.activeSectionId ? s.activeSceneId : null;
      const changed = new Map<string, { content: string; wordCount: number }>();
      for (const scene of s.scenes) {
        if (scene.id === openSceneId) {
          const count = replaceInEditor(live!, pattern, newText);
          if (count > 0) {
            result.totalReplacements += count;
            result.affectedScenes += 1;
          }
          continue;
        }
        if (!scene.content || (verbatim && !scene.content.includes(oldText))) continue;
        const { html, count } = replaceWordsInHtml(scene.content, pattern, newText);
        if (count === 0) continue;
        changed.set(scene.id, { content: html, wordCount: countWordsInHtml(html) });
        result.totalReplacements += count;
        result.affectedScenes += 1;
      }
      if (changed.size > 0) {
        const stamp = now();
        change(
          {
            scenes: get().scenes.map((x) => {
              const next = changed.get(x.id);
              return next ? { ...x, ...next, modifiedAt: stamp } : x;
            }),
          },
          { scene: changed.keys() },
        );
      }
      return result;
    },

    addPart() {
      const s = get();
      let parts = s.parts;
      let chapters = s.chapters;
      const markedParts: string[] = [];
      const markedChapters: string[] = [];
      let target: PartRecord;
      if (parts.length === 0) {
        const a = createPartRecord({ order: 0 });
        target = createPartRecord({ order: 1 });
        chapters = chapters.map((c) => {
          if (c.partId !== null) return c;
          markedChapters.push(c.id);
          return { ...c, partId: a.id };
        });
        parts = [a, target];
        markedParts.push(a.id, target.id);
      } else {
        target = createPartRecord({ order: parts.length });
        parts = [...parts, target];
        markedParts.push(target.id);
      }
      const { chapter, scene } = makeChapter(target.id, "chapter");
      change(
        {
          parts,
          chapters: [...chapters, chapter],
          scenes: [...s.scenes, scene],
          activeChapterId: chapter.id,
          activeSceneId: scene.id,
          activeSectionId: null,
          activeSectionCategory: null,
        },
        { scene: [scene.id], part: markedParts, chapter: [...markedChapters, chapter.id] },
      );
      return target.id;
    },
    deletePart(partId) {
      const s = get();
      if (!s.parts.some((p) => p.id === partId)) return [];
      const removed = s.chapters.filter((c) => c.partId === partId);
      const removedIds = new Set(removed.map((c) => c.id));
      const chapters = s.chapters.filter((c) => !removedIds.has(c.id));
      const removedScenes = s.scenes.filter((x) => x.chapterId !== null && removedIds.has(x.chapterId)).map((x) => x.id);
      const scenes = s.scenes.filter((x) => x.chapterId === null || !removedIds.has(x.chapterId));
      const activeChapterId =
        s.activeChapterId !== null && removedIds.has(s.activeChapterId) ? (chapters[0]?.id ?? null) : s.activeChapterId;
      set({
        parts: s.parts.filter((p) => p.id !== partId),
        chapters,
        scenes,
        activeChapterId,
        activeSceneId: firstSceneOf(scenes, activeChapterId),
        isDirty: true,
        dirtySceneIds: withRemoved(s.dirtySceneIds, removedScenes),
        dirtyChapterMetaIds: withRemoved(s.dirtyChapterMetaIds, removedIds),
        dirtyPartIds: withRemoved(s.dirtyPartIds, [partId]),
      });
      return removed.map((c) => c._dirname).filter((d): d is string => !!d);
    },
    updatePart(id, updates) {
      change({ parts: get().parts.map((p) => (p.id === id ? { ...p, ...updates, modifiedAt: now() } : p)) }, { part: [id] });
    },

    addSection(category, type = null) {
      const list = sectionList(category);
      const current = get()[list];
      const fallback = category === "front" ? FRONT_MATTER_TYPES[0] : BACK_MATTER_TYPES[0];
      const section = createSection(type || fallback, category, current.length);
      change(
        {
          [list]: [...current, section],
          activeSectionId: section.id,
          activeSectionCategory: category,
          activeChapterId: null,
          activeSceneId: null,
        } as Partial<EditorState>,
        { section: [section.id] },
      );
      return section.id;
    },
    updateSection(id, updates) {
      const s = get();
      const apply = (list: SectionRecord[]) => list.map((x) => (x.id === id ? { ...x, ...updates, modifiedAt: now() } : x));
      change({ frontMatter: apply(s.frontMatter), backMatter: apply(s.backMatter) }, { section: [id] });
    },
    updateSectionContent(id, content, wordCount) {
      const s = get();
      const apply = (list: SectionRecord[]) =>
        list.map((x) => (x.id === id ? { ...x, content, wordCount, modifiedAt: now() } : x));
      change({ frontMatter: apply(s.frontMatter), backMatter: apply(s.backMatter) }, { section: [id] });
    },
    deleteSection(sectionId) {
      const s = get();
      const category: SectionCategory | null = s.frontMatter.some((x) => x.id === sectionId)
        ? "front"
        : s.backMatter.some((x) => x.id === sectionId)
          ? "back"
          : null;
      if (category === null) return null;
      const list = sectionList(category);
      const section = s[list].find((x) => x.id === sectionId)!;
      const remaining = s[list]
        .filter((x) => x.id !== sectionId)
        .map((x, i) => (x.order === i ? x : { ...x, order: i }));
      const open = s.activeSectionId === sectionId;
      set({
        [list]: remaining,
        ...(open ? { activeSectionId: remaining[0]?.id ?? null, activeSectionCategory: remaining[0] ? category : null } : {}),
        isDirty: true,
        dirtySectionIds: withRemoved(s.dirtySectionIds, [sectionId]),
      } as Partial<EditorState>);
      return { category, filename: section._filename };
    },
    reorderSections(category, activeId, overId) {
      const list = sectionList(category);
      const moved = moveInList(get()[list], activeId, overId);
      if (!moved) return;
      const renumbered = moved.map((x, i) => (x.order === i ? x : { ...x, order: i }));
      change({ [list]: renumbered } as Partial<EditorState>, { section: renumbered.map((x) => x.id) });
    },
    setActiveSection(sectionId, category) {
      set({ activeSectionId: sectionId, activeSectionCategory: category, activeChapterId: null, activeSceneId: null });
    },

    markSceneDirty(id) {
      change({}, { scene: [id] });
    },
    markSceneClean: (id, revision) => clean("scene", "dirtySceneIds", id, revision),
    markChapterMetaClean: (id, revision) => clean("chapter", "dirtyChapterMetaIds", id, revision),
    markSectionClean: (id, revision) => clean("section", "dirtySectionIds", id, revision),
    markAllClean(taken) {
      if (!taken) {
        set({
          isDirty: false,
          navDirty: false,
          dirtySceneIds: new Set(),
          dirtyChapterMetaIds: new Set(),
          dirtyPartIds: new Set(),
          dirtySectionIds: new Set(),
        });
        return;
      }
      // Only what has not changed since the save read it.
      const s = get();
      const keep = (kind: DirtyKind, ids: ReadonlySet<string>) => {
        const seen = taken[kind];
        const next = new Set<string>();
        for (const id of ids) if (!seen || seen.get(id) !== recordRevision(kind, id)) next.add(id);
        return next;
      };
      const next = {
        dirtySceneIds: keep("scene", s.dirtySceneIds),
        dirtyChapterMetaIds: keep("chapter", s.dirtyChapterMetaIds),
        dirtyPartIds: keep("part", s.dirtyPartIds),
        dirtySectionIds: keep("section", s.dirtySectionIds),
      };
      set({ ...next, isDirty: anyDirty(next), navDirty: false });
    },
    clearAnalysisCache() {
      const s = get();
      change(
        {
          scenes: s.scenes.map((x) => ({ ...x, lastAnalyzedAt: null })),
          chapters: s.chapters.map((c) => ({ ...c, lastAnalyzedAt: null })),
        },
        { scene: s.scenes.map((x) => x.id), chapter: s.chapters.map((c) => c.id) },
      );
    },
    setSceneFilename(id, filename) {
      set((s) => ({ scenes: s.scenes.map((x) => (x.id === id && x._filename !== filename ? { ...x, _filename: filename } : x)) }));
    },
    setSectionFilename(id, filename) {
      const apply = (list: SectionRecord[]) =>
        list.map((x) => (x.id === id && x._filename !== filename ? { ...x, _filename: filename } : x));
      set((s) => ({ frontMatter: apply(s.frontMatter), backMatter: apply(s.backMatter) }));
    },
    setChapterDirname(id, dirname) {
      set((s) => ({ chapters: s.chapters.map((c) => (c.id === id && c._dirname !== dirname ? { ...c, _dirname: dirname } : c)) }));
    },

    loadProject(data) {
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
      set({ ...projectDefaults(), ...VIEW_RESET, previewOpen: false });
    },

    getScenesByChapter: (chapterId) => scenesOf(get().scenes, chapterId),
    getUnassignedScenes: () => scenesOf(get().scenes, null),
    getActiveScene: () => get().scenes.find((x) => x.id === get().activeSceneId),
    getActiveChapter: () => get().chapters.find((c) => c.id === get().activeChapterId),
    getActiveSection() {
      const s = get();
      if (!s.activeSectionCategory) return null;
      return s[sectionList(s.activeSectionCategory)].find((x) => x.id === s.activeSectionId) ?? null;
    },
    getChapterWordCount: (chapterId) =>
      get().scenes.reduce((sum, x) => sum + (x.chapterId === chapterId ? x.wordCount || 0 : 0), 0),
    getSectionGroupWordCount: (category) => get()[sectionList(category)].reduce((sum, x) => sum + (x.wordCount || 0), 0),
    getGlobalChapterIndex: (chapterId) => get().chapters.findIndex((c) => c.id === chapterId),
    getChaptersByPart() {
      const { chapters, parts } = get();
      const groups: { part: PartRecord | null; chapters: ChapterRecord[] }[] = [];
      let key: string | null | undefined;
      for (const chapter of chapters) {
        const k = chapter.partId ?? null;
        if (groups.length === 0 || k !== key) {
          groups.push({ part: parts.find((p) => p.id === k) ?? null, chapters: [] });
          key = k;
        }
        groups[groups.length - 1]!.chapters.push(chapter);
      }
      for (const part of parts) if (!groups.some((g) => g.part === part)) groups.push({ part, chapters: [] });
      return groups;
    },
    shouldShowParts: () => get().parts.length > 1,
    getEffectiveSceneContext(sceneId) {
      const out = { locationId: null as string | null, timelineDate: null as string | null, timelineLabel: null as string | null };
      const scene = get().scenes.find((x) => x.id === sceneId);
      if (!scene) return out;
      for (const x of scenesOf(get().scenes, scene.chapterId)) {
        if (x.locationId !== null) out.locationId = x.locationId;
        if (x.timelineDate !== null) out.timelineDate = x.timelineDate;
        if (x.timelineLabel !== null) out.timelineLabel = x.timelineLabel;
        if (x.id === sceneId) break;
      }
      return out;
    },
  };
}

export const useEditorStore = create<EditorState>()((set, get) => {
  const toggle = (flag: PanelFlag) => () => get().togglePanel(flag);
  const project = (patch: Partial<EditorData>) => set({ ...patch, isDirty: true });
  return {
    ...projectDefaults(),
    globalLabels: null,
    activeView: "write",
    activeRailItem: "write",
    drawerOpen: true,
    sidebarCollapsed: false,
    sidebarWidth: 400,
    focusMode: false,
    ribbonCollapsed: false,
    ribbonCollapsedBeforeFocus: false,
    _ribbonStateBeforeFocus: false,
    hiddenToolbarButtons: [],
    typewriterScrolling: false,
    focusHighlight: "off",
    editorWidth: "standard",
    theme: initializeTheme(),
    measurementSystem: "imperial",
    ...noPanels,
    continuousScrollEnabled: true,
    sceneMarkersEnabled: true,
    proofreadDisabledCategories: [],
    skipAnalysisCostConfirm: false,
    aiMode: "passive",
    spellCheckEnabled: true,
    ...manuscriptActions(set, get),
    ...DASHBOARD_TAB_DEFAULTS,

    setActiveRailItem(item) {
      const { activeRailItem, drawerOpen, activeView } = get();
      const hasDrawer = RAILS_WITH_DRAWER.has(item);
      if (item === activeRailItem) {
        if (!hasDrawer) return;
        if (drawerOpen) {
          set({ drawerOpen: false });
          return;
        }
      }
      const group = VIEW_GROUPS[item] as readonly string[];
      const view = group.includes(activeView) ? activeView : RAIL_DEFAULT_VIEW[item];
      saveActiveRailItem(item);
      set({ activeRailItem: item, drawerOpen: hasDrawer, activeView: view });
    },
    setActiveView: (view) => set({ activeView: view }),
    openInsightsView: (view = "key-findings") => get().navigateToView(view),
    openChapterInspector() {
      if (!get().chapterInspectorOpen) set({ ...noPanels, chapterInspectorOpen: true });
    },
    navigateToView(view) {
      const item = railItemOfView(view);
      if (!item) {
        console.warn(`[editorStore] navigateToView: unknown view "${view}"`);
        set({ activeView: view });
        return;
      }
      saveActiveRailItem(item);
      set({ activeRailItem: item, drawerOpen: RAILS_WITH_DRAWER.has(item), activeView: view });
    },
    setActiveChapter(chapterId) {
      const first = chapterId === null ? undefined : scenesOf(get().scenes, chapterId)[0];
      set({
        activeChapterId: chapterId,
        activeSceneId: first?.id ?? null,
        activeView: "write",
        activeSectionId: null,
        activeSectionCategory: null,
        navDirty: true,
      });
    },
    setActiveScene(sceneId) {
      set({ activeSceneId: sceneId, navDirty: true });
    },
    togglePanel(flag) {
      if (get()[flag]) set({ [flag]: false } as Partial<EditorState>);
      else set({ ...noPanels, [flag]: true });
    },
    togglePreview: toggle("previewOpen"),
    toggleChapterInspector: toggle("chapterInspectorOpen"),
    toggleMetaInspector: toggle("metaInspectorOpen"),
    toggleProofread: toggle("proofreadOpen"),
    toggleRewritePanel: toggle("rewritePanelOpen"),
    toggleNarration: toggle("narrationOpen"),
    toggleSnapshotPanel: toggle("snapshotPanelOpen"),
    toggleGoalsPanel: toggle("goalsPanelOpen"),
    toggleGuidancePanel: toggle("guidancePanelOpen"),
    toggleAIChat: toggle("aiChatOpen"),
    toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed, navDirty: true })),
    setSidebarWidth: (width) => set({ sidebarWidth: width, navDirty: true }),
    toggleFocusMode() {
      const { focusMode, ribbonCollapsed, ribbonCollapsedBeforeFocus } = get();
      if (focusMode) set({ focusMode: false, ribbonCollapsed: ribbonCollapsedBeforeFocus });
      else set({ focusMode: true, ribbonCollapsedBeforeFocus: ribbonCollapsed, _ribbonStateBeforeFocus: ribbonCollapsed, ribbonCollapsed: true });
    },
    toggleRibbon: () => set((s) => ({ ribbonCollapsed: !s.ribbonCollapsed })),
    toggleTypewriterScrolling: () => set((s) => ({ typewriterScrolling: !s.typewriterScrolling, navDirty: true })),
    setFocusHighlight: (mode) => set({ focusHighlight: mode, navDirty: true }),
    cycleFocusHighlight: () =>
      set((s) => ({
        focusHighlight: s.focusHighlight === "off" ? "paragraph" : s.focusHighlight === "paragraph" ? "sentence" : "off",
        navDirty: true,
      })),
    togglePartCollapsed(partId) {
      const next = new Set(get().collapsedPartIds);
      if (!next.delete(partId)) next.add(partId);
      set({ collapsedPartIds: next, navDirty: true });
    },
    setExpandedNavGroup: (group) => set({ expandedNavGroup: group, navDirty: true }),
    setTheme(theme) {
      applyTheme(theme);
      saveTheme(theme);
      set({ theme });
    },
    toggleTheme() {
      get().setTheme(getNextTheme(get().theme));
    },
    getEffectiveTheme: () => getEffectiveTheme(get().theme),
    setMeasurementSystem(system) {
      saveMeasurementSystem(system);
      set({ measurementSystem: system });
    },
    setEditorWidth(width) {
      saveEditorWidth(width);
      set({ editorWidth: width });
    },
    setHiddenToolbarButtons(ids) {
      set({ hiddenToolbarButtons: ids });
      saveHiddenToolbarButtons(ids);
    },
    setGlobalLabels(labels) {
      saveGlobalLabels(labels);
      set({ globalLabels: labels });
    },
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
    setProjectVoiceMetadata: (value) => project({ projectVoiceMetadata: value }),
    setProjectInsightsSummaries: (value) => project({ projectInsightsSummaries: value }),
    setProjectContinuityVerification: (value) => project({ projectContinuityVerification: value }),
    setBlurbs: (blurbs) => project({ blurbs }),
    clearBlurbs: () => project({ blurbs: null, blurbAnalysis: null }),
    setBlurbAnalysis: (analysis) => project({ blurbAnalysis: analysis }),
    clearBlurbAnalysis: () => project({ blurbAnalysis: null }),
    setCoverBrief: (brief) => project({ coverBrief: brief, coverConcepts: null, approvedCoverId: null }),
    clearCoverBrief: () => project({ coverBrief: null, coverConcepts: null, approvedCoverId: null }),
    setCoverConcepts(data) {
      const existing = (get().coverConcepts as CoverConceptList | null)?.concepts ?? [];
      project({ coverConcepts: { concepts: [...existing, ...(data?.concepts ?? [])], generatedAt: data?.generatedAt ?? null } });
    },
    clearCoverConcepts: () => project({ coverConcepts: null, approvedCoverId: null }),
    removeCoverConcept(id) {
      const current = get().coverConcepts as CoverConceptList | null;
      const concepts = (current?.concepts ?? []).filter((c) => c.id !== id);
      project({
        coverConcepts: concepts.length === 0 ? null : { ...current, concepts },
        ...(get().approvedCoverId === id ? { approvedCoverId: null } : {}),
      });
    },
    approveCover: (id) => project({ approvedCoverId: id }),
    clearApprovedCover: () => project({ approvedCoverId: null }),
    setCoverOverlaySettings: (settings) => project({ coverOverlaySettings: settings }),
    setEpubCoverSaved: (saved) => project({ epubCoverSaved: saved }),
    setBackCoverOverlaySettings: (settings) => project({ backCoverOverlaySettings: settings }),
    setBackCoverBackground: (background) => project({ backCoverBackground: background }),
    setBackCoverImage: (image) => project({ backCoverImage: image }),
    clearBackCoverImage: () => project({ backCoverImage: null }),
    setSpineOverlaySettings: (settings) => project({ spineOverlaySettings: settings }),
    setSpineBackground: (background) => project({ spineBackground: background }),
    setSpineDimensions: (dimensions) => project({ spineDimensions: dimensions }),
    getResolvedLabels: () => resolveLabels(get().projectLabels, get().globalLabels),
    getResolvedLabel: (key) => resolveLabels(get().projectLabels, get().globalLabels)[key],
    getTotalWordCount: () => get().scenes.reduce((sum, scene) => sum + (scene.wordCount || 0), 0),
    getGlobalSceneOrder() {
      const { chapters, scenes } = get();
      return chapters.flatMap((chapter) => scenesOf(scenes, chapter.id));
    },
    getSectionById: (id) => get().frontMatter.find((s) => s.id === id) ?? get().backMatter.find((s) => s.id === id) ?? null,
  };
});

// Stored preferences, read once when the store module loads; each is applied when it arrives.
function loadPreferences() {
  const store = useEditorStore;
  const startTheme = store.getState().theme;
  initializeThemeAsync().then((theme) => {
    if (theme !== startTheme) store.getState().setTheme(theme);
  });
  // Written back every start, so after the first one the key always exists.
  initializeMeasurementSystemAsync().then((system) => store.getState().setMeasurementSystem(system));
  loadGlobalLabels().then((labels) => store.setState({ globalLabels: labels }));
  initializeActiveRailItemAsync().then((item) => {
    if (item) store.setState({ activeRailItem: item });
  });
  loadHiddenToolbarButtons().then((ids) => {
    if (ids) store.setState({ hiddenToolbarButtons: ids });
  });
  initializeEditorWidthAsync().then((width) => {
    if (width !== "standard") store.setState({ editorWidth: width });
  });
  initializeAISettings();
  initializeNarrationSettings();
}

loadPreferences();
