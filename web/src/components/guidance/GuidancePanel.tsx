import { AlertTriangle, BookOpen, ChevronRight, ExternalLink, Info, Keyboard, Trophy, X } from "lucide-react";
import type { ReactNode } from "react";
import { openKeyboardShortcuts, openUrl } from "../../platform";
import { webSiteUrl } from "../../platform/config";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../stores/editorStore";
import { useSplitPaneStore } from "../../stores/splitPaneStore";
import { Button } from "../ui/Button";
import { resolveGuidance } from "./guidanceData";

export function GuidancePanel() {
  const editor = useEditorStore(
    useShallow((s) => ({
      activeView: s.activeView, proofreadOpen: s.proofreadOpen, rewritePanelOpen: s.rewritePanelOpen, aiChatOpen: s.aiChatOpen,
      snapshotPanelOpen: s.snapshotPanelOpen, goalsPanelOpen: s.goalsPanelOpen, narrationOpen: s.narrationOpen,
      toggleGuidancePanel: s.toggleGuidancePanel,
    })),
  );
  const splitPaneOpen = useSplitPaneStore((s) => s.isOpen);
  const entry = resolveGuidance({ ...editor, splitPaneOpen });
  return (
    <aside className="guidance-panel" aria-label="Guidance">
      <div className="panel-header">
        <BookOpen size={16} />
        <span>Guidance</span>
        <Button variant="icon" size="sm" title="Close" onClick={() => editor.toggleGuidancePanel()}>
          <X size={14} />
        </Button>
      </div>
      <div className="guidance-body">
        {entry ? (
          <>
            <h3 className="guidance-title">{entry.title}</h3>
            <p className="guidance-summary">{entry.summary}</p>
            {entry.sections.map((section) => (
              <section key={section.heading} className="guidance-section">
                <h4>
                  <Info size={12} /> {section.heading}
                </h4>
                <p>{section.body}</p>
              </section>
            ))}
          </>
        ) : (
          <div className="guidance-empty">
            <BookOpen size={20} />
            <p>Navigate to a view to see contextual guidance.</p>
          </div>
        )}
      </div>
      <div className="guidance-footer">
        <Button variant="link" size="sm" onClick={() => void openKeyboardShortcuts().catch(() => {})}>
          <Keyboard size={14} /> Keyboard Shortcuts
        </Button>
        <Button variant="link" size="sm" onClick={() => void openUrl(webSiteUrl("/docs")).catch(() => {})}>
          <ExternalLink size={14} /> Full Documentation
        </Button>
      </div>
    </aside>
  );
}

const SEVERITY: Record<string, { icon: ReactNode; className: string }> = {
  high: { icon: <AlertTriangle size={14} />, className: "severity-high" },
  medium: { icon: <AlertTriangle size={14} />, className: "severity-medium" },
  low: { icon: <Info size={14} />, className: "severity-low" },
  strength: { icon: <Trophy size={14} />, className: "severity-strength" },
};

export function GuidanceCard({
  title,
  description,
  severity,
  onNavigate,
}: {
  title: string;
  description: string;
  severity: string;
  onNavigate?: () => void;
}) {
  const look = SEVERITY[severity] ?? SEVERITY.low!;
  return (
    <div className="guidance-card" data-severity={SEVERITY[severity] ? severity : "low"}>
      <span className={`guidance-card-icon ${look.className}`}>{look.icon}</span>
      <div>
        <div className="guidance-card-title">{title}</div>
        <div className="guidance-card-description">{description}</div>
        {onNavigate && (
          <Button variant="link" size="xs" onClick={onNavigate}>
            Go to chapter <ChevronRight size={12} />
          </Button>
        )}
      </div>
    </div>
  );
}

export function TabGuidance({ text, children }: { text?: string; children?: ReactNode }) {
  return (
    <p className="tab-guidance">
      <Info size={12} /> {children ?? text}
    </p>
  );
}

export function GuideLink({ slug }: { slug: string }) {
  return (
    <Button variant="link" size="xs" title="Open writing guide" onClick={() => void openUrl(webSiteUrl(`/guides/${slug}`)).catch(() => {})}>
      Guide <ExternalLink size={10} />
    </Button>
  );
}
