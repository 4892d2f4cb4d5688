import { FileText, FolderOpen, Upload } from "lucide-react";

import { showProgressCursor } from "../../utils/dialogCursor";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";
import "./import.css";

export type ImportModeChoice = "folder" | "files";

export interface ImportModeModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** Runs the import; null when nothing was imported (cancelled, empty folder, failure). */
  onSelect: (mode: ImportModeChoice) => Promise<unknown>;
}

export function ImportModeModal({ isOpen, onClose, onSelect }: ImportModeModalProps) {
  const choose = async (mode: ImportModeChoice) => {
    showProgressCursor();
    const result = await onSelect(mode);
    if (result !== null && result !== undefined) onClose();
  };
  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth="26rem" className="import-mode-modal">
      <div className="dialog-header">
        <Upload size={16} />
        <h2>Import Manuscript</h2>
      </div>
      <div className="import-mode-body">
        <button type="button" className="import-mode-choice" onClick={() => void choose("folder")}>
          <FolderOpen size={20} />
          <span className="import-mode-title">Import Folder</span>
          <span className="import-mode-line">Automatically import all manuscript files from a folder.</span>
        </button>
        <div className="import-mode-divider">— OR —</div>
        <button type="button" className="import-mode-choice" onClick={() => void choose("files")}>
          <FileText size={20} />
          <span className="import-mode-title">Select Files</span>
          <span className="import-mode-line">Choose specific files to import (.md, .docx, .epub).</span>
        </button>
      </div>
      <div className="dialog-footer ui-dialog-buttons">
        <Button variant="secondary" onClick={onClose}>
          Cancel
        </Button>
      </div>
    </Modal>
  );
}
