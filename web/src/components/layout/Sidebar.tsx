import { BookOpen, Brush, LayoutGrid, Loader2, Megaphone, NotebookText, PenLine, Send, Settings } from "lucide-react";
import { AIIcon2 } from "../ai/aiIcons";
import { AIChatIcon } from "../chat/chatIcons";
import { type ReactNode, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../stores/editorStore";
import { useAIStore } from "../../stores/aiStore";
import type { RailItemId } from "../../data/viewIds";
import { SettingsModal } from "../settings/SettingsModal";
import { WriteDrawer } from "../sidebar/WriteDrawer";
import { InsightsDrawer } from "../insights/InsightsDrawer";
import { MarketingDrawer } from "../marketing/MarketingDrawer";
import { NotebookDrawer } from "../notebook/NotebookDrawer";
import { OrganizeDrawer } from "../organize/OrganizeDrawer";
import { StyleAIDrawer } from "../style/StyleAIDrawer";
import { Button } from "../ui/Button";
import { useLabels } from "../../hooks/useLabels";
import type { StructuralLabels } from "../../services/displayPreferences";
import { analysisLabel } from "./placeText";

export function RailItem({ icon, label, active, onClick, title, busyIcon, className, ...rest }: {
  icon: ReactNode;
  className?: string;
  label: string;
  active?: boolean;
  onClick: () => void;
  title?: string;
  busyIcon?: ReactNode;
  [attr: `data-${string}`]: string;
}) {
  return (
    <Button variant="link" size="sm" className={["rail-item", active && "rail-item-active", className].filter(Boolean).join(" ")} title={title ?? label} onClick={onClick} {...rest}>
      <span className="rail-icon">{busyIcon ?? icon}</span>
      <span className="rail-label">{label}</span>
    </Button>
  );
}

const RAIL: { id: RailItemId; label: string; icon: ReactNode }[] = [
  { id: "write", label: "Manuscript", icon: <PenLine size={18} /> },
  { id: "organize", label: "Structure", icon: <LayoutGrid size={18} /> },
  { id: "insights", label: "Insights", icon: <AIIcon2 size={20} /> },
  { id: "notebook", label: "Notebook", icon: <NotebookText size={18} /> },
  { id: "style", label: "Style", icon: <Brush size={18} /> },
  { id: "marketing", label: "Marketing", icon: <Megaphone size={18} /> },
];

/** The Insights tooltip while analyses run. */
export function buildAnalyzingTitle(
  ai: Pick<ReturnType<typeof useAIStore.getState>, "batchRunning" | "chapterBatchRunning" | "characterBatchRunning" | "analyzingChapterIds">,
  chapters: Parameters<typeof analysisLabel>[0],
  labels: StructuralLabels,
): string {
  if (ai.batchRunning || ai.chapterBatchRunning || ai.characterBatchRunning) return "Insights — analyzing manuscript";
  const ids = [...ai.analyzingChapterIds];
  if (ids.length === 1) {
    const label = analysisLabel(chapters, ids[0]!, labels);
    if (label) return `Insights — analyzing ${label}`;
  } else if (ids.length > 1) return `Insights — analyzing ${ids.length} chapters`;
  return "Insights";
}

export function IconRail({ onFeedback }: { onFeedback: () => void }) {
  const editor = useEditorStore(
    useShallow((s) => ({
      chapters: s.chapters, guidancePanelOpen: s.guidancePanelOpen, aiChatOpen: s.aiChatOpen, activeRailItem: s.activeRailItem,
      toggleGuidancePanel: s.toggleGuidancePanel, toggleAIChat: s.toggleAIChat, setActiveRailItem: s.setActiveRailItem,
    })),
  );
  const ai = useAIStore();
  const labels = useLabels();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const busy = ai.batchRunning || ai.chapterBatchRunning || ai.characterBatchRunning || ai.analyzingChapterIds.size > 0;
  return (
    <nav className="icon-rail" aria-label="Sidebar">
      {RAIL.map((item) => (
        <RailItem
          key={item.id}
          icon={item.icon}
          label={item.label}
          active={editor.activeRailItem === item.id}
          onClick={() => editor.setActiveRailItem(item.id)}
          {...(item.id === "insights" && busy
            ? {
                busyIcon: <Loader2 size={20} className="spin accent" />,
                title: buildAnalyzingTitle(ai, editor.chapters, labels),
              }
            : {})}
        />
      ))}
      <div className="rail-spacer" />
      <RailItem icon={<AIChatIcon size={28} />} label="AI Chat" className="rail-item-chat" active={editor.aiChatOpen} onClick={editor.toggleAIChat} />
      <RailItem icon={<BookOpen size={16} />} label="Guidance" active={editor.guidancePanelOpen} onClick={editor.toggleGuidancePanel} />
      <RailItem icon={<Send size={16} />} label="Feedback" title="Send Feedback" onClick={onFeedback} />
      <RailItem icon={<Settings size={16} />} label="Settings" onClick={() => setSettingsOpen(true)} data-onboarding="settings" />
      <SettingsModal isOpen={settingsOpen} onClose={() => setSettingsOpen(false)} initialTab="project" />
    </nav>
  );
}

const DRAWERS: Record<string, ReactNode> = {
  write: <WriteDrawer />,
  organize: <OrganizeDrawer />,
  insights: <InsightsDrawer />,
  notebook: <NotebookDrawer />,
  style: <StyleAIDrawer />,
  marketing: <MarketingDrawer />,
};

export function DrawerPanel({ railItem }: { railItem: string }) {
  return <div className="drawer">{DRAWERS[railItem] ?? null}</div>;
}

/** The sidebar; `empty` keeps its place without its contents (while a project's workspace comes in). */
export function SidebarContainer({ focusMode, sidebarWidth, onFeedback, empty = false }: { focusMode: boolean; sidebarWidth: number; onFeedback: () => void; empty?: boolean }) {
  const { chapters, drawerOpen, sidebarCollapsed, activeRailItem } = useEditorStore(
    useShallow((s) => ({ chapters: s.chapters, drawerOpen: s.drawerOpen, sidebarCollapsed: s.sidebarCollapsed, activeRailItem: s.activeRailItem })),
  );
  const hidden = focusMode || sidebarCollapsed;
  const width = hidden ? 0 : drawerOpen ? sidebarWidth || 400 : 64;
  return (
    <div className="sidebar" aria-busy={empty || undefined} style={{ width, opacity: hidden ? 0 : 1 }}>
      {!empty && chapters.length > 0 && (
        <>
          <IconRail onFeedback={onFeedback} />
          {drawerOpen && <DrawerPanel railItem={activeRailItem} />}
        </>
      )}
    </div>
  );
}
