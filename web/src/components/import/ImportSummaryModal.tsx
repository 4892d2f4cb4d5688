import { AlertTriangle, BookOpen, Loader2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import type { ImportResult } from "../../services/project/persistence";
import { useLabels } from "../../hooks/useLabels";
import { pluralize } from "../../services/import/labels/structuralLabels";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Modal } from "../ui/Modal";
import { fileSystem } from "../../services/project/fileSystem";
import { errorMessage } from "../../platform/errors";
import { isValidProjectName, useProjectLocation } from "../project/projectLocation";
import { ProjectLocationField } from "./ProjectLocationField";
import "./import.css";

export const INVALID_NAME_MESSAGE = "Project name must contain at least one letter or number.";
export const CREATE_FAILED = "The project could not be created.";

// One function for the life of the page, so the location check runs once per path.
const folderExists = (path: string) => fileSystem.directoryExists(path);

/** What the summary reads of an import result. */
export type ImportSummary = Pick<ImportResult, "parts" | "chapters" | "scenes" | "frontMatter" | "backMatter" | "warnings" | "suggestedTitle">;

export interface ImportSummaryModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** Creates the project from the result (trimmed name, project path); false or a rejection keeps the dialog open with the reason. */
  onConfirm: (title: string, projectPath: string) => Promise<unknown>;
  result: ImportSummary | null;
  /** Whether a folder exists at a path; the shell's by default. */
  directoryExists?: (path: string) => Promise<boolean>;
}

const total = (list: readonly { wordCount: number }[]) => list.reduce((n, r) => n + (r.wordCount || 0), 0);

function Count({ n, label }: { n: number; label: string }) {
  if (n === 0) return null;
  return (
    <span className="import-count">
      {n} {label}
    </span>
  );
}

export function ImportSummaryModal({ isOpen, onClose, onConfirm, result, directoryExists = folderExists }: ImportSummaryModalProps) {
  const [name, setName] = useState("");
  const [phase, setPhase] = useState<"summary" | "creating">("summary");
  const [failure, setFailure] = useState<string | null>(null);
  const location = useProjectLocation(name, directoryExists);
  const nameField = useRef<HTMLInputElement>(null);
  const labels = useLabels();
  const { reset } = location;

  useEffect(() => {
    if (!isOpen) return;
    setName(result?.suggestedTitle ?? "");
    setPhase("summary");
    setFailure(null);
    void reset();
    const timer = setTimeout(() => nameField.current?.focus(), 10);
    return () => clearTimeout(timer);
    // Only a new opening resets the form, not a new result while it is open.
  }, [isOpen, reset]);

  if (!result) return null;
  const creating = phase === "creating";
  const canCreate =
    isValidProjectName(name) && !!location.container && !!location.projectPath && !location.folderExists && !location.checking;
  const words = total(result.scenes) + total(result.frontMatter) + total(result.backMatter);
  const warnings = result.warnings;

  const create = async () => {
    if (!canCreate || creating) return;
    setPhase("creating");
    setFailure(null);
    const outcome = await onConfirm(name.trim(), location.projectPath).then(
      (created) => (created === false ? CREATE_FAILED : null),
      (error: unknown) => errorMessage(error, CREATE_FAILED),
    );
    if (outcome === null) return onClose();
    setPhase("summary");
    setFailure(outcome);
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={creating ? () => {} : onClose}
      dismissOnBackdropClick={!creating}
      maxWidth="32rem"
      className="import-summary-modal"
    >
      <div className="dialog-header">
        <BookOpen size={16} />
        <h2>{creating ? "Importing" : "Import Summary"}</h2>
      </div>
      {creating ? (
        <div className="import-creating">
          <Loader2 size={20} className="spin" /> Creating project…
        </div>
      ) : (
        <form
          className="import-summary-body"
          onSubmit={(event) => {
            event.preventDefault();
            void create();
          }}
        >
          <div className="import-words">{words.toLocaleString()} words detected</div>
          <div className="import-counts">
            <Count n={result.parts.length} label={pluralize(labels.part)} />
            <Count n={result.chapters.length} label={pluralize(labels.chapter)} />
            <Count n={result.scenes.length} label={pluralize(labels.scene)} />
          </div>
          <div className="import-counts">
            <Count n={result.frontMatter.length} label="Front Matter Artifacts" />
            <Count n={result.backMatter.length} label="Back Matter Artifacts" />
          </div>
          {warnings.length > 0 && (
            <div className="import-warnings" role="status">
              <div className="import-warnings-title">
                <AlertTriangle size={14} /> {warnings.length === 1 ? "1 Warning" : `${warnings.length} Warnings`}
              </div>
              <ul>
                {warnings.map((w, i) => (
                  <li key={i}>{w}</li>
                ))}
              </ul>
            </div>
          )}
          <label className="import-field-label" htmlFor="import-project-name">
            Project Name
          </label>
          <Input
            id="import-project-name"
            ref={nameField}
            value={name}
            placeholder="My Book Title"
            onChange={(event) => setName(event.target.value)}
          />
          <ProjectLocationField location={location} />
          {name.trim() !== "" && !isValidProjectName(name) && <p className="import-name-hint">{INVALID_NAME_MESSAGE}</p>}
          {failure && (
            <p className="settings-warning" role="alert">
              {failure}
            </p>
          )}
          <div className="dialog-footer ui-dialog-buttons">
            <Button variant="secondary" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit" variant="primary" intent="lookatme" disabled={!canCreate}>
              Create Project
            </Button>
          </div>
        </form>
      )}
    </Modal>
  );
}
