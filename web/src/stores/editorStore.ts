// The manuscript editor's store. The frame uses its view, rail, panel and preference state;
// the manuscript itself (chapters, scenes, sections) is loaded by the project store, which a
// later issue brings, so the lists stay empty in this build.
import { create } from "zustand";
import {
  type EditorWidth,
  type StructuralLabels,
  initializeActiveRailItemAsync,
  initializeEditorWidthAsync,
  loadGlobalLabels,
  loadGlobalOrnaments,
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
  initializeMeasurementSystemAsync,
  initializeTheme,
  initializeThemeAsync,
  saveMeasurementSystem,
  saveTheme,
} from "../services/theme";
import { RAILS_WITH_DRAWER, RAIL_DEFAULT_VIEW, type RailItemId, VIEW_GROUPS, type ViewId, railItemOfView } from "./viewIds";

export interface Chapter {
  id: string;
  title: string;
  type: string;
  partId?: string | null;
}

export interface Scene {
  id: string;
  chapterId: string;
  order: number;
  title: string;
  wordCount: number;
  lastAnalyzedAt?: string | null;
}

export interface Section {
  id: string;
  type: string;
  title: string;
  wordCount?: number;
}

export interface Part {
  id: string;
  title: string;
}

export interface AutoBackupSettings {
  enabled: boolean;
  directory: string;
  intervalMinutes: number;
  maxBackups: number;
}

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
  globalOrnaments: unknown[];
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
  hiddenToolbarButtons: string[];
  typewriterScrolling: boolean;
  focusHighlight: FocusHighlight;
  editorWidth: EditorWidth;
  theme: string;
  measurementSystem: MeasurementSystem;
  isDirty: boolean;
  navigationDirty: boolean;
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
}

type EditorState = EditorData &
  Record<PanelFlag, boolean> &
  typeof DASHBOARD_TAB_DEFAULTS & {
    setActiveRailItem(item: RailItemId): void;
    navigateToView(view: string): void;
    setActiveChapter(chapterId: string): void;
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
    cycleFocusHighlight(): void;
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
    getTotalWordCount(): number;
    getGlobalSceneOrder(): Scene[];
    getSectionById(id: string): Section | undefined;
  };

const noPanels = Object.fromEntries(PANEL_FLAGS.map((flag) => [flag, false])) as Record<PanelFlag, boolean>;

const emptyText = (value: string | null) => (value === null || value === "" ? null : value);

export const useEditorStore = create<EditorState>()((set, get) => {
  const toggle = (flag: PanelFlag) => () => get().togglePanel(flag);
  const project = (patch: Partial<EditorData>) => set({ ...patch, isDirty: true });
  return {
    projectId: null,
    projectTitle: "",
    projectSubtitle: null,
    projectAuthor: null,
    projectGenre: null,
    projectLabels: null,
    globalLabels: null,
    globalOrnaments: [],
    parts: [],
    chapters: [],
    scenes: [],
    frontMatter: [],
    backMatter: [],
    activeChapterId: null,
    activeSceneId: null,
    activeSectionId: null,
    activeSectionCategory: null,
    activeView: "write",
    activeRailItem: "write",
    drawerOpen: true,
    sidebarCollapsed: false,
    sidebarWidth: 400,
    focusMode: false,
    ribbonCollapsed: false,
    ribbonCollapsedBeforeFocus: false,
    hiddenToolbarButtons: [],
    typewriterScrolling: false,
    focusHighlight: "off",
    editorWidth: "standard",
    theme: initializeTheme(),
    measurementSystem: "imperial",
    isDirty: false,
    navigationDirty: false,
    ...noPanels,
    continuousScrollEnabled: true,
    sceneMarkersEnabled: true,
    proofreadDisabledCategories: [],
    skipAnalysisCostConfirm: false,
    trimSize: "5.5x8.5",
    facingPages: false,
    sceneHeaderOrder: null,
    sceneHeaderVisibility: null,
    autoBackup: null,
    cloudSync: true,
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
      const first = get()
        .scenes.filter((scene) => scene.chapterId === chapterId)
        .sort((a, b) => a.order - b.order)[0];
      set({
        activeChapterId: chapterId,
        activeSceneId: first?.id ?? null,
        activeView: "write",
        activeSectionId: null,
        navigationDirty: true,
      });
    },
    setActiveScene(sceneId) {
      set({ activeSceneId: sceneId, navigationDirty: true });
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
    toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
    setSidebarWidth: (width) => set({ sidebarWidth: width }),
    toggleFocusMode() {
      const { focusMode, ribbonCollapsed, ribbonCollapsedBeforeFocus } = get();
      if (focusMode) set({ focusMode: false, ribbonCollapsed: ribbonCollapsedBeforeFocus });
      else set({ focusMode: true, ribbonCollapsedBeforeFocus: ribbonCollapsed, ribbonCollapsed: true });
    },
    toggleRibbon: () => set((s) => ({ ribbonCollapsed: !s.ribbonCollapsed })),
    toggleTypewriterScrolling: () => set((s) => ({ typewriterScrolling: !s.typewriterScrolling })),
    cycleFocusHighlight: () =>
      set((s) => ({
        focusHighlight: s.focusHighlight === "off" ? "paragraph" : s.focusHighlight === "paragraph" ? "sentence" : "off",
      })),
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
    updateProjectLabels: (labels) => project({ projectLabels: labels ?? null }),
    updateAutoBackup: (settings) => project({ autoBackup: settings }),
    setCloudSync: (enabled) => project({ cloudSync: enabled }),
    getTotalWordCount: () => get().scenes.reduce((sum, scene) => sum + (scene.wordCount || 0), 0),
    getGlobalSceneOrder() {
      const { chapters, scenes } = get();
      return chapters.flatMap((chapter) =>
        scenes.filter((scene) => scene.chapterId === chapter.id).sort((a, b) => a.order - b.order),
      );
    },
    getSectionById: (id) => [...get().frontMatter, ...get().backMatter].find((section) => section.id === id),
  };
});

// Stored preferences, read once when the store module loads; each is applied when it arrives.
function loadPreferences() {
  const store = useEditorStore;
  initializeThemeAsync().then((theme) => {
    if (theme !== "dark") store.getState().setTheme(theme);
  });
  initializeMeasurementSystemAsync().then((system) => store.getState().setMeasurementSystem(system));
  loadGlobalLabels().then((labels) => store.setState({ globalLabels: labels }));
  loadGlobalOrnaments().then((ornaments) => {
    if (ornaments && ornaments.length > 0) store.setState({ globalOrnaments: ornaments });
  });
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
