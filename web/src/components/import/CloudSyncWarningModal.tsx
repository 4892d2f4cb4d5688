import { AlertTriangle, X } from "lucide-react";
import { useEffect, useRef } from "react";

import { openUrl } from "../../platform/opener";
import { webSiteUrl } from "../../platform/config";
import { useCloudSyncWarningStore } from "../../stores/cloudSyncWarningStore";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

export const WINDOWS_PERFORMANCE_GUIDE_PATH = "/docs/windows-performance";

export interface CloudSyncWarningModalProps {
  isOpen: boolean;
  service: string | null;
  onContinue: () => void;
  onSnooze: () => void;
}

export function CloudSyncWarningModal({ isOpen, service, onContinue, onSnooze }: CloudSyncWarningModalProps) {
  const continueButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!isOpen) return;
    const timer = setTimeout(() => continueButton.current?.focus(), 10);
    return () => clearTimeout(timer);
  }, [isOpen]);
  if (!service) return null;
  return (
    <Modal isOpen={isOpen} onClose={onContinue} dismissOnBackdropClick={false} maxWidth="32rem" className="cloud-sync-warning">
      <div className="dialog-header">
        <AlertTriangle size={16} />
        <h2>Project stored in a cloud-sync folder</h2>
        <Button variant="icon" size="sm" aria-label="Close" title="Close" onClick={onContinue}>
          <X size={14} />
        </Button>
      </div>
      <div className="cloud-sync-warning-body">
        <p>
          Your project appears to be inside <strong>{service}</strong>. Cloud-sync services intercept every file the app reads or
          writes, which can make project operations significantly slower — on Windows, 10× slower or worse is common.
        </p>
        <p>
          For best performance, we recommend moving the project to a local-only folder (e.g. <code>C:\Proselane\projects\</code>{" "}
          on Windows). You can keep your existing project open — just be aware that save and open operations may be slow.
        </p>
        <p className="cloud-sync-warning-small">
          This warning only appears once per session per project. Click <strong>Don't warn again for this project</strong> to
          silence it permanently.
        </p>
      </div>
      <div className="dialog-footer ui-dialog-buttons">
        <Button variant="link" onClick={() => void openUrl(webSiteUrl(WINDOWS_PERFORMANCE_GUIDE_PATH)).catch(() => {})}>
          Read the Windows performance guide →
        </Button>
        <Button variant="secondary" onClick={onSnooze}>
          Don't warn again for this project
        </Button>
        <Button ref={continueButton} variant="primary" intent="lookatme" onClick={onContinue}>
          Continue anyway
        </Button>
      </div>
    </Modal>
  );
}

/** The warning wired to its state and to the project's snooze; mounted once in the application root. */
export function CloudSyncWarningModalMount() {
  const { isOpen, service, dismiss } = useCloudSyncWarningStore();
  const snooze = () => {
    // Marked unsaved so the next save stores the snooze in project.json.
    useEditorStore.setState({ cloudSyncWarningSnoozed: true, isDirty: true });
    dismiss();
  };
  return <CloudSyncWarningModal isOpen={isOpen} service={service} onContinue={dismiss} onSnooze={snooze} />;
}
