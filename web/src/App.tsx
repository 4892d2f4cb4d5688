import { Loader2 } from "lucide-react";
import { type ReactNode, Suspense, lazy, startTransition, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useShallow } from "zustand/react/shallow";
import { AboutModal } from "./components/AboutModal";
import { AppErrorBoundary } from "./components/AppErrorBoundary";
import { PreviewPanel } from "./components/design/PreviewPanel";
import { ChangelogModal, ReleaseNotesModal } from "./components/ChangelogModals";
import { GoalsPanel } from "./components/goals/GoalsPanel";
import { ChapterInspector } from "./components/inspector/ChapterInspector";
import { MetaInspector } from "./components/inspector/MetaInspector";
import { SnapshotPanel } from "./components/snapshots/SnapshotPanel";
import { SplitEditorContainer } from "./components/splitPane/SplitEditorContainer";
import { GuidancePanel } from "./components/guidance/GuidancePanel";
import { AppBar } from "./components/layout/AppBar";
import { EditorColumn } from "./components/layout/EditorColumn";
import { Header } from "./components/layout/Header";
import { NotAvailable } from "./components/layout/NotAvailable";
import { SidebarContainer } from "./components/layout/Sidebar";
import { SidebarSplitHandle, SplitHandle } from "./components/layout/SplitHandle";
import { StatusBar } from "./components/layout/StatusBar";
import { MainView } from "./components/layout/views";
import { NewProjectModal } from "./components/project/NewProjectModal";
import { ProjectNotices } from "./components/project/ProjectNotices";
import { CloudSyncWarningModalMount } from "./components/import/CloudSyncWarningModal";
import { AICostConfirmDialog } from "./components/ai/AICostConfirmDialog";
import { AddToNotebookDialog } from "./components/notebook/AddToNotebookDialog";
import { AuthScreenMount } from "./components/auth/AuthScreen";
import { SyncConflictModal } from "./components/sync/SyncConflictModal";
import { ImportModeModal } from "./components/import/ImportModeModal";
import { ImportSummaryModal } from "./components/import/ImportSummaryModal";
import { useAutoBackup } from "./hooks/useAutoBackup";
import { ActivationChecklist } from "./components/onboarding/ActivationChecklist";
import { BlurLayer } from "./components/ui/BlurLayer";
import { ConfirmDialog } from "./components/ui/Modal";
import { ToastContainer } from "./components/ui/ToastContainer";
import { EditorProvider } from "./contexts/EditorContext";
import { UpdaterMount } from "./components/update/UpdaterMount";
import { useActivationTracking } from "./hooks/useActivationTracking";
import { useAutosave } from "./hooks/useAutosave";
import { useBeforeUnload } from "./hooks/useBeforeUnload";
import { useKeyboardShortcuts } from "./hooks/useKeyboardShortcuts";
import { usePassiveMode } from "./hooks/usePassiveMode";
import { useProofread } from "./hooks/useProofread";
import { useMenuEvents } from "./hooks/useMenuEvents";
import { isInShell, setDuplicateEnabled, setFindEnabled, setWindowFocus, showWindow } from "./platform";
import { onSystemThemeChange, applyTheme } from "./services/theme";
import { initDeepLinkHandler, useAuthStore } from "./stores/authStore";
import { QUIT_QUESTION, useCloseConfirmStore, useCloseProjectStore } from "./stores/closeConfirmStore";
import { resumeAfterPageCrash } from "./stores/projectHooks/registerRecovery";
import { type EditorState, type PanelFlag, useEditorStore } from "./stores/editorStore";
import { useOnboardingStore } from "./stores/onboardingStore";
import { loadSampleProject, usePersistenceStore } from "./stores/persistenceStore";
import { APP_VERSION } from "./services/appVersion";
import { useUpdateStore } from "./stores/updateStore";
import { afterFirstPaint } from "./startup";
import { afterPaintTask } from "./utils/nextTask";
import { getLiveEditor, subscribeLiveEditor } from "./stores/liveEditor";
import { AIChatPanel } from "./components/chat/AIChatPanel";
import { OPEN_SETTINGS_EVENT } from "./components/ai/AIAccessNotice";
import { NarrationPanel } from "./components/narration/NarrationPanel";

// Dialogs the first screen does not show load when first opened (export brings its writers).
const ExportModal = lazy(() => import("./components/export/ExportModal").then((m) => ({ default: m.ExportModal })));
const FeedbackModal = lazy(() => import("./components/feedback/FeedbackModal").then((m) => ({ default: m.FeedbackModal })));
const CloudProjectsModal = lazy(() => import("./components/sync/CloudProjectsModal").then((m) => ({ default: m.CloudProjectsModal })));
const SettingsModal = lazy(() => import("./components/settings/SettingsModal").then((m) => ({ default: m.SettingsModal })));
const RewritePanel = lazy(() => import("./components/rewrite/RewritePanel").then((m) => ({ default: m.RewritePanel })));
const ProofreadPanel = lazy(() => import("./components/proofread/ProofreadPanel").then((m) => ({ default: m.ProofreadPanel })));

interface PanelSlot {
  flag: PanelFlag;
  name: string;
  width: number;
  needsChapter: boolean;
}

// Right-side panels of the Write view, left to right.
const PANELS: PanelSlot[] = [
  { flag: "previewOpen", name: "Manuscript preview", width: 400, needsChapter: false },
  { flag: "chapterInspectorOpen", name: "Chapter Insights", width: 380, needsChapter: true },
  { flag: "metaInspectorOpen", name: "Details", width: 320, needsChapter: true },
  { flag: "proofreadOpen", name: "Proofread", width: 340, needsChapter: true },
  { flag: "rewritePanelOpen", name: "Rewrite", width: 360, needsChapter: true },
  { flag: "narrationOpen", name: "Narration", width: 280, needsChapter: true },
  { flag: "snapshotPanelOpen", name: "Snapshots", width: 340, needsChapter: false },
  { flag: "goalsPanelOpen", name: "Writing Goals", width: 300, needsChapter: false },
  { flag: "guidancePanelOpen", name: "Guidance", width: 320, needsChapter: false },
  { flag: "aiChatOpen", name: "AI Chat", width: 380, needsChapter: false },
];

const TOGGLES: Record<PanelFlag, () => void> = {
  previewOpen: () => useEditorStore.getState().togglePreview(),
  chapterInspectorOpen: () => useEditorStore.getState().toggleChapterInspector(),
  metaInspectorOpen: () => useEditorStore.getState().toggleMetaInspector(),
  proofreadOpen: () => useEditorStore.getState().toggleProofread(),
  rewritePanelOpen: () => useEditorStore.getState().toggleRewritePanel(),
  narrationOpen: () => useEditorStore.getState().toggleNarration(),
  snapshotPanelOpen: () => useEditorStore.getState().toggleSnapshotPanel(),
  goalsPanelOpen: () => useEditorStore.getState().toggleGoalsPanel(),
  guidancePanelOpen: () => useEditorStore.getState().toggleGuidancePanel(),
  aiChatOpen: () => useEditorStore.getState().toggleAIChat(),
};

// What each right-side panel shows; panels not built yet say so.
const PANEL_VIEWS: Partial<Record<PanelFlag, (openSettings: (category: string) => void) => ReactNode>> = {
  guidancePanelOpen: () => <GuidancePanel />,
  previewOpen: () => <PreviewPanel />,
  goalsPanelOpen: () => <GoalsPanel />,
  snapshotPanelOpen: () => <SnapshotPanel />,
  metaInspectorOpen: () => <MetaInspector />,
  chapterInspectorOpen: () => <ChapterInspector />,
  aiChatOpen: () => <AIChatPanel />,
  narrationOpen: (openSettings) => <NarrationPanel onOpenNarrationSettings={() => openSettings("narration")} />,
  rewritePanelOpen: () => (
    <Suspense fallback={null}>
      <RewritePanel />
    </Suspense>
  ),
  proofreadOpen: () => (
    <Suspense fallback={null}>
      <ProofreadPanel />
    </Suspense>
  ),
};

type PanelProps = { panel: PanelSlot; width: number; setWidth: (w: number) => void; openSettings: (category: string) => void };

function Panel({ panel, width, setWidth, openSettings }: PanelProps) {
  return (
    <>
      <SplitHandle onWidth={setWidth} onClose={TOGGLES[panel.flag]} />
      <div className="side-panel" style={{ width }}>
        {PANEL_VIEWS[panel.flag]?.(openSettings) ?? <NotAvailable name={panel.name} />}
      </div>
    </>
  );
}

function Overlay({ text, detail }: { text: string; detail?: string }) {
  return (
    <BlurLayer>
      <div className="busy-overlay" role="status">
        <Loader2 size={32} className="spin accent" />
        <div>{text}</div>
        {detail && <div className="busy-detail">{detail}</div>}
      </div>
    </BlurLayer>
  );
}

/** The overlays of a project being built or opened; their own subscription, so the frame does not render again when they go. */
function BusyOverlays() {
  const creating = usePersistenceStore((s) => s.isCreatingProject && !s.importResult);
  const opening = usePersistenceStore((s) => s.isOpeningProject);
  return (
    <>
      {creating && <Overlay text="Building your project…" detail="Importing manuscript and writing files" />}
      {opening && <Overlay text="Opening project…" />}
    </>
  );
}

// What the frame shows of the editor store; typing changes none of it.
const frameState = (s: EditorState) => ({
  projectId: s.projectId,
  activeView: s.activeView,
  activeChapterId: s.activeChapterId,
  activeSectionId: s.activeSectionId,
  focusMode: s.focusMode,
  sidebarWidth: s.sidebarWidth,
  theme: s.theme,
  ...(Object.fromEntries(PANELS.map((p) => [p.flag, s[p.flag]])) as Record<PanelFlag, boolean>),
});

/**
 * The workspace of a project that opens comes in steps, each in a turn of its own after a paint,
 * so no one task holds the window long: the editor with the open scene and the bars first (the
 * editor mounts in turns of its own), then the sidebar's contents (its place is kept meanwhile),
 * then the side panels. A frame that mounts
 * with a project already open shows it whole.
 */
const WORKSPACE_STAGES = { editor: 0, sidebar: 1, panels: 2 } as const;
const LAST_STAGE = WORKSPACE_STAGES.panels;

function useWorkspaceStage(open: boolean, awaitEditor: boolean): number {
  const [stage, setStage] = useState<number>(open ? LAST_STAGE : WORKSPACE_STAGES.editor);
  // The manuscript editor mounts in turns of its own; the sidebar waits until it has its scene.
  const editorMounted = useSyncExternalStore(subscribeLiveEditor, () => getLiveEditor() !== null);
  const held = stage === WORKSPACE_STAGES.editor && awaitEditor && !editorMounted;
  useEffect(() => {
    if (!open) {
      setStage(WORKSPACE_STAGES.editor);
      return;
    }
    if (stage >= LAST_STAGE || held) return;
    // A transition lets the render of a step give the page its turns too.
    return afterPaintTask(() => startTransition(() => setStage((s) => Math.min(LAST_STAGE, s + 1))));
  }, [open, stage, held]);
  return open ? stage : LAST_STAGE;
}

export function App() {
  const editor = useEditorStore(useShallow(frameState));
  const closeConfirm = useCloseConfirmStore();
  const closeProject = useCloseProjectStore();
  useEffect(resumeAfterPageCrash, []);
  const [exportOpen, setExportOpen] = useState(false);
  const [newProjectOpen, setNewProjectOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [settingsCategory, setSettingsCategory] = useState<string | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [feedbackOpen, setFeedbackOpen] = useState(false);
  const [changelogOpen, setChangelogOpen] = useState(false);
  const [releaseNotesOpen, setReleaseNotesOpen] = useState(false);
  const [cloudProjectsOpen, setCloudProjectsOpen] = useState(false);
  const [widths, setWidths] = useState<Record<string, number>>(() => Object.fromEntries(PANELS.map((p) => [p.flag, p.width])));
  const changelogShown = useRef(false);
  const lastSeenVersion = useUpdateStore((s) => s.lastSeenVersion);

  const onNewProject = useCallback(() => setNewProjectOpen(true), []);
  const onImport = useCallback(() => setImportOpen(true), []);
  const onOpenSettings = useCallback(() => {
    setSettingsCategory(null);
    setSettingsOpen(true);
  }, []);
  const onOpenSettingsAt = useCallback((category: string) => {
    setSettingsCategory(category);
    setSettingsOpen(true);
  }, []);
  const onPublish = useCallback(() => setExportOpen(true), []);
  const onAbout = useCallback(() => setAboutOpen(true), []);
  const onReleaseNotes = useCallback(() => setReleaseNotesOpen(true), []);
  const onQuickOpen = useCallback(() => window.dispatchEvent(new Event("quick-open")), []);
  const onSendFeedback = useCallback(() => setFeedbackOpen(true), []);
  const newProjectIfAvailable = useCallback(() => setNewProjectOpen(true), []);
  const shortcuts = useMemo(
    () => ({ onNewProject: newProjectIfAvailable, onImport, onOpenSettings, onSendFeedback }),
    [newProjectIfAvailable, onImport, onOpenSettings, onSendFeedback],
  );

  useBeforeUnload();
  useAutosave();
  useAutoBackup();
  usePassiveMode();
  useProofread();
  const importResult = usePersistenceStore((state) => state.importResult);
  useMenuEvents({ onNewProject, onImport, onOpenSettings, onPublish, onAbout, onReleaseNotes, onQuickOpen, onSendFeedback });
  useEffect(() => {
    const open = () => setCloudProjectsOpen(true);
    window.addEventListener("open-cloud-projects", open);
    return () => window.removeEventListener("open-cloud-projects", open);
  }, []);
  useEffect(() => {
    const open = (event: Event) => onOpenSettingsAt(String((event as CustomEvent).detail ?? "account"));
    window.addEventListener(OPEN_SETTINGS_EVENT, open);
    return () => window.removeEventListener(OPEN_SETTINGS_EVENT, open);
  }, [onOpenSettingsAt]);
  useEffect(() => {
    void useOnboardingStore.getState().initialize();
  }, []);
  useEffect(() => {
    if (changelogShown.current || !lastSeenVersion || lastSeenVersion === APP_VERSION) return;
    changelogShown.current = true;
    setChangelogOpen(true);
  }, [lastSeenVersion]);
  useEffect(() => {
    const suppress = (e: MouseEvent) => e.preventDefault();
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);
  useActivationTracking();
  useEffect(() => {
    if (isInShell()) setDuplicateEnabled(!!editor.projectId).catch(() => {});
  }, [editor.projectId]);
  useEffect(() => {
    if (isInShell()) setFindEnabled(!!editor.projectId && editor.activeView === "write").catch(() => {});
  }, [editor.projectId, editor.activeView]);
  useEffect(() => {
    if (editor.theme !== "system") return;
    return onSystemThemeChange(() => applyTheme("system"));
  }, [editor.theme]);
  useKeyboardShortcuts(shortcuts);

  const projectOpen = !!(editor.activeChapterId || editor.activeSectionId);
  const stage = useWorkspaceStage(projectOpen, editor.activeView === "write");
  const sidebarFilled = stage >= WORKSPACE_STAGES.sidebar;
  const isWrite = editor.activeView === "write";
  const panelShown = (panel: PanelSlot) => {
    if (!editor[panel.flag] || stage < WORKSPACE_STAGES.panels) return false;
    if (panel.flag === "previewOpen") return projectOpen;
    return panel.needsChapter ? !!editor.activeChapterId : true;
  };
  const setWidth = (flag: string) => (w: number) => setWidths((all) => ({ ...all, [flag]: w }));
  const outerPanels = PANELS.filter((p) => (p.flag === "guidancePanelOpen" || p.flag === "aiChatOpen") && panelShown(p));

  return (
    <div className="app" data-focus-mode={editor.focusMode || undefined}>
      <AppBar focusMode={editor.focusMode} onNewProject={onNewProject} onImport={onImport} onExport={onPublish} />
      <div className="app-row">
        {projectOpen && <SidebarContainer focusMode={editor.focusMode} sidebarWidth={editor.sidebarWidth} onFeedback={onSendFeedback} empty={!sidebarFilled} />}
        <div className="app-column">
          <div className="app-inner">
            {projectOpen && !editor.focusMode && <SidebarSplitHandle />}
            <main className="main-area" data-view={editor.activeView}>
              {isWrite ? (
                <>
                  {projectOpen && <Header focusMode={editor.focusMode} />}
                  <div className="write-row">
                    {projectOpen ? (
                      <SplitEditorContainer>
                        <EditorColumn focusMode={editor.focusMode} onNewProject={onNewProject} onImport={onImport} onLoadSample={loadSampleProject} />
                      </SplitEditorContainer>
                    ) : (
                      <EditorColumn focusMode={editor.focusMode} onNewProject={onNewProject} onImport={onImport} onLoadSample={loadSampleProject} />
                    )}
                    {PANELS.filter(panelShown).map((panel) => (
                      <Panel key={panel.flag} panel={panel} width={widths[panel.flag]!} setWidth={setWidth(panel.flag)} openSettings={onOpenSettingsAt} />
                    ))}
                  </div>
                </>
              ) : (
                <MainView view={editor.activeView} />
              )}
            </main>
            {!isWrite && outerPanels.map((panel) => <Panel key={panel.flag} panel={panel} width={widths[panel.flag]!} setWidth={setWidth(panel.flag)} openSettings={onOpenSettingsAt} />)}
          </div>
          {isWrite && <StatusBar focusMode={editor.focusMode} />}
        </div>
      </div>
      <BusyOverlays />

      <NewProjectModal
        isOpen={newProjectOpen}
        onClose={() => setNewProjectOpen(false)}
        onCreate={async (title, path, labels) => {
          if (!(await usePersistenceStore.getState().createProject(title, path, labels)))
            throw new Error(usePersistenceStore.getState().createFailure ?? "");
        }}
      />
      {exportOpen && (
        <Suspense fallback={null}>
          <ExportModal isOpen onClose={() => setExportOpen(false)} />
        </Suspense>
      )}
      <ImportModeModal
        isOpen={importOpen}
        onClose={() => setImportOpen(false)}
        onSelect={(mode) => usePersistenceStore.getState().importFiles(mode)}
      />
      <ImportSummaryModal
        isOpen={importResult !== null}
        result={importResult}
        onClose={() => usePersistenceStore.getState().clearImportResult()}
        onConfirm={async (title, path) => {
          const result = usePersistenceStore.getState().importResult;
          if (!result) return false;
          const created = await usePersistenceStore.getState().createProjectFromImport(result, title, path);
          if (!created) throw new Error(usePersistenceStore.getState().createFailure ?? "");
          usePersistenceStore.getState().clearImportResult();
          return created;
        }}
      />
      <CloudSyncWarningModalMount />
      {settingsOpen && (
        <Suspense fallback={null}>
          <SettingsModal isOpen onClose={() => setSettingsOpen(false)} initialTab="app" initialCategory={settingsCategory} />
        </Suspense>
      )}
      <AboutModal isOpen={aboutOpen} onClose={() => setAboutOpen(false)} />
      {feedbackOpen && (
        <Suspense fallback={null}>
          <FeedbackModal isOpen onClose={() => setFeedbackOpen(false)} />
        </Suspense>
      )}
      {cloudProjectsOpen && (
        <Suspense fallback={null}>
          <CloudProjectsModal isOpen onClose={() => setCloudProjectsOpen(false)} />
        </Suspense>
      )}
      <SyncConflictModal />
      <AICostConfirmDialog />
      <AddToNotebookDialog />
      <AuthScreenMount />
      <ConfirmDialog
        isOpen={closeConfirm.isOpen}
        title="Unsaved Changes"
        message={QUIT_QUESTION}
        confirmLabel="Save and Quit"
        cancelLabel="Cancel"
        variant="warning"
        onConfirm={() => void closeConfirm.confirm()}
        onCancel={closeConfirm.hide}
      />
      <ConfirmDialog
        isOpen={closeConfirm.failure !== null}
        title="Your changes could not be saved"
        message={`The project could not be saved (${closeConfirm.failure ?? ""}), so Proselane has not quit. Quit anyway and lose the changes that are not saved?`}
        confirmLabel="Quit Without Saving"
        cancelLabel="Keep Open"
        variant="danger"
        onConfirm={() => void closeConfirm.discard()}
        onCancel={closeConfirm.keepOpen}
      />
      <ConfirmDialog
        isOpen={closeProject.failure !== null}
        title="Discard unsaved changes?"
        message={`The project could not be saved (${closeProject.failure ?? ""}). Close it anyway and discard the changes that are not saved?`}
        confirmLabel="Discard and Close"
        cancelLabel="Keep Open"
        variant="danger"
        onConfirm={() => void closeProject.discard()}
        onCancel={closeProject.cancel}
      />
      <ChangelogModal
        isOpen={changelogOpen}
        onClose={() => {
          setChangelogOpen(false);
          useUpdateStore.getState().markVersionSeen(APP_VERSION);
        }}
      />
      <ReleaseNotesModal isOpen={releaseNotesOpen} onClose={() => setReleaseNotesOpen(false)} />
      <ActivationChecklist />
      <ProjectNotices />
      <ToastContainer />
    </div>
  );
}

/** Shows the hidden window once the page has painted, then focuses it. */
function showMainWindow() {
  document.body.style.cursor = "";
  document.body.style.backgroundColor = "";
  if (!isInShell()) return;
  afterFirstPaint(() => {
    showWindow()
      .then(() => setWindowFocus())
      .catch(() => {});
  });
}

export function WrappedApp() {
  useEffect(() => {
    showMainWindow();
    void initDeepLinkHandler().then(() => useAuthStore.getState().initialize());
  }, []);
  return (
    <AppErrorBoundary>
      <UpdaterMount />
      <EditorProvider>
        <App />
      </EditorProvider>
    </AppErrorBoundary>
  );
}
