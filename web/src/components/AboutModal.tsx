import { Info } from "lucide-react";
import { useEffect, useRef } from "react";
import { openUrl } from "../platform";
import { webSiteUrl } from "../platform/config";
import { APP_VERSION } from "../services/appVersion";
import { Button } from "./ui/Button";
import { Modal } from "./ui/Modal";

const open = (path: string) => () => void openUrl(webSiteUrl(path)).catch(() => {});

export function AboutModal({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const done = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (isOpen) setTimeout(() => done.current?.focus(), 10);
  }, [isOpen]);
  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth="360px" className="about-modal">
      <div className="dialog-header">
        <Info size={16} />
        <h2>About Proselane</h2>
      </div>
      <div className="about-body">
        <img src="/proselane-icon.svg" width={64} height={64} alt="" className="about-icon" />
        <div className="about-name">Proselane</div>
        <div className="about-version">Version {APP_VERSION}</div>
        <p>A structured writing environment for novelists, with optional AI analysis that explains what it finds.</p>
        <p className="about-small">AI analysis runs only when you ask for it.</p>
        <div className="about-links">
          <a tabIndex={-1} onClick={open("")}>Website</a> · <a tabIndex={-1} onClick={open("/privacy")}>Privacy Policy</a> ·{" "}
          <a tabIndex={-1} onClick={open("/terms")}>Terms of Service</a>
        </div>
        <div className="about-rights">© {new Date().getFullYear()} Proselane. All rights reserved.</div>
      </div>
      <div className="dialog-footer">
        <Button ref={done} variant="primary" intent="lookatme" onClick={onClose}>
          Done
        </Button>
      </div>
    </Modal>
  );
}
