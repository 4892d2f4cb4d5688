import { Settings, X } from "lucide-react";
import { useLayoutEffect, useState } from "react";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";
import { AppSettingsPanel } from "./AppSettingsPanel";
import { ProjectSettingsPanel } from "./ProjectSettingsPanel";

export interface SettingsModalProps {
  isOpen: boolean;
  onClose: () => void;
  initialTab?: "project" | "app";
  initialCategory?: string | null;
}

export function SettingsModal({ isOpen, onClose, initialTab = "project", initialCategory = null }: SettingsModalProps) {
  const hasProject = useEditorStore((s) => !!s.projectId);
  const [tab, setTab] = useState<"project" | "app">("app");
  const [appCategory, setAppCategory] = useState("account");
  const [projectCategory, setProjectCategory] = useState("general");

  useLayoutEffect(() => {
    if (!isOpen) return;
    setTab(initialTab === "project" && !hasProject ? "app" : initialTab);
    setAppCategory(initialCategory ?? "account");
    setProjectCategory("general");
    // Only the moment of opening decides; later changes keep the user's choice.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen]);

  const shownTab = tab === "project" && !hasProject ? "app" : tab;
  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth="670px" className="settings-modal">
      <div className="dialog-header">
        <Settings size={16} />
        <h2>Settings</h2>
        <Button variant="icon" size="sm" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </Button>
      </div>
      <div className="settings-tabs" role="tablist">
        <Button
          role="tab"
          variant="toggle"
          intent="tab"
          active={shownTab === "project"}
          aria-selected={shownTab === "project"}
          disabled={!hasProject}
          title={hasProject ? undefined : "Open a project to access project settings"}
          onClick={() => setTab("project")}
        >
          Project
        </Button>
        <Button role="tab" variant="toggle" intent="tab" active={shownTab === "app"} aria-selected={shownTab === "app"} onClick={() => setTab("app")}>
          App
        </Button>
      </div>
      <div className="settings-body">
        {shownTab === "project" ? (
          <ProjectSettingsPanel category={projectCategory} onCategoryChange={setProjectCategory} />
        ) : (
          <AppSettingsPanel category={appCategory} onCategoryChange={setAppCategory} />
        )}
      </div>
      <div className="dialog-footer">
        <Button variant="primary" intent="lookatme" onClick={onClose}>
          Done
        </Button>
      </div>
    </Modal>
  );
}
