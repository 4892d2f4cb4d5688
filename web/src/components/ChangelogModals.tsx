import { ScrollText, Sparkles, X } from "lucide-react";
import changelogText from "../data/CHANGELOG.md?raw";
import { APP_VERSION } from "../services/appVersion";
import { parseChangelog, parseFullChangelog, renderChangelog } from "../utils/changelog";
import { Button } from "./ui/Button";
import { Modal } from "./ui/Modal";

const CURRENT_HTML = renderChangelog(parseChangelog(changelogText, APP_VERSION));
const FULL_HTML = renderChangelog(parseFullChangelog(changelogText));

function ChangelogDialog({
  isOpen,
  onClose,
  html,
  icon,
  title,
  button,
  maxHeight,
}: {
  isOpen: boolean;
  onClose: () => void;
  html: string;
  icon: React.ReactNode;
  title: string;
  button: string;
  maxHeight: string;
}) {
  if (!html) return null;
  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth="32rem">
      <div className="dialog-header">
        {icon}
        <h2>{title}</h2>
        <Button variant="icon" size="sm" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </Button>
      </div>
      <div className="changelog" style={{ maxHeight }} dangerouslySetInnerHTML={{ __html: html }} />
      <div className="dialog-footer">
        <Button variant="primary" intent="lookatme" onClick={onClose}>
          {button}
        </Button>
      </div>
    </Modal>
  );
}

export function ChangelogModal({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  return (
    <ChangelogDialog
      isOpen={isOpen}
      onClose={onClose}
      html={CURRENT_HTML}
      icon={<Sparkles size={18} className="accent" />}
      title={`What’s New in v${APP_VERSION}`}
      button="Got it"
      maxHeight="60vh"
    />
  );
}

export function ReleaseNotesModal({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  return (
    <ChangelogDialog
      isOpen={isOpen}
      onClose={onClose}
      html={FULL_HTML}
      icon={<ScrollText size={18} className="accent" />}
      title="Release Notes"
      button="Done"
      maxHeight="70vh"
    />
  );
}
