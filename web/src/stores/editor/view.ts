// The view slice of the editor store: the main view and its rail section, the side panels,
// the layout switches of the frame and the dashboards' tabs. Layout changes that project.json
// keeps mark only the navigation state unsaved.
import { saveActiveRailItem } from "../../services/displayPreferences";
import type { FocusHighlight, NavGroup, SavedViewFields } from "../../services/project/projectState";
import { RAILS_WITH_DRAWER, RAIL_DEFAULT_VIEW, type RailItemId, VIEW_GROUPS, type ViewId, railItemOfView } from "../../data/viewIds";
import type { GetState, SetState } from "./slice";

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

export type ViewFields = SavedViewFields &
  Record<PanelFlag, boolean> &
  typeof DASHBOARD_TAB_DEFAULTS & {
    activeView: ViewId | string;
    activeRailItem: RailItemId | string;
    drawerOpen: boolean;
    focusMode: boolean;
    ribbonCollapsed: boolean;
    ribbonCollapsedBeforeFocus: boolean;
    /** The ribbon state focus mode restores; mirrors `ribbonCollapsedBeforeFocus`. */
    _ribbonStateBeforeFocus: boolean;
  };

export interface ViewActions {
  setActiveRailItem(item: RailItemId): void;
  setActiveView(view: ViewId | string): void;
  navigateToView(view: string): void;
  openInsightsView(view?: ViewId | string): void;
  openChapterInspector(): void;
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
}

type State = ViewFields & ViewActions & { navDirty: boolean };

export const noPanels = Object.fromEntries(PANEL_FLAGS.map((flag) => [flag, false])) as Record<PanelFlag, boolean>;

/** The view a freshly opened or closed project starts in. */
export const VIEW_RESET = { activeView: "write", activeRailItem: "write", drawerOpen: true, ...DASHBOARD_TAB_DEFAULTS };

/** The navigation state of "no project open". */
export const savedViewReset = () => ({
  collapsedPartIds: new Set<string>(),
  expandedNavGroup: "body" as string | null,
  savedActiveView: null as string | null,
});

export function viewSlice(set: SetState<State>, get: GetState<State>): ViewFields & ViewActions {
  const toggle = (flag: PanelFlag) => () => get().togglePanel(flag);
  return {
    ...VIEW_RESET,
    ...savedViewReset(),
    sidebarCollapsed: false,
    sidebarWidth: 400,
    focusMode: false,
    ribbonCollapsed: false,
    ribbonCollapsedBeforeFocus: false,
    _ribbonStateBeforeFocus: false,
    typewriterScrolling: false,
    focusHighlight: "off",
    ...noPanels,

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
    togglePanel(flag) {
      if (get()[flag]) set({ [flag]: false } as Partial<State>);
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
  };
}
