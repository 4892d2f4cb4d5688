// The new-project dialog: name, structure template and location of an empty project.
import { type FormEvent, useLayoutEffect, useRef, useState } from "react";

import type { StructuralLabels } from "../../services/displayPreferences";
import { GENRE_TEMPLATES } from "../../services/import/labels/structuralLabels";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Modal } from "../ui/Modal";
import { ProjectLocationField } from "../import/ProjectLocationField";
import { CREATE_FAILED } from "../import/ImportSummaryModal";
import { errorMessage } from "../../platform/errors";
import { isValidProjectName, useProjectLocation } from "./projectLocation";

export interface NewProjectModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** Creates the project; false or a rejection keeps the dialog open with the reason. */
  onCreate: (title: string, projectPath: string, labels: StructuralLabels | null) => void | Promise<unknown>;
}

type TemplateId = (typeof GENRE_TEMPLATES)[number]["id"];

export function NewProjectModal({ isOpen, onClose, onCreate }: NewProjectModalProps) {
  const [name, setName] = useState("");
  const [template, setTemplate] = useState<TemplateId | null>(null);
  const [creating, setCreating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const location = useProjectLocation(name);
  const field = useRef<HTMLInputElement>(null);
  const { reset } = location;

  // Cleared before the dialog is first painted, so nothing typed into it is wiped.
  useLayoutEffect(() => {
    if (!isOpen) return;
    setName("");
    setTemplate(null);
    setCreating(false);
    setFailure(null);
    void reset();
    const timer = setTimeout(() => field.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [isOpen, reset]);

  const valid = isValidProjectName(name);
  const chosen = GENRE_TEMPLATES.find((t) => t.id === template) ?? null;
  const canCreate = valid && !!location.container && !!location.projectPath && !location.folderExists && !location.checking;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!canCreate || creating) return;
    const labels = chosen ? { part: chosen.part, chapter: chosen.chapter, scene: chosen.scene } : null;
    setCreating(true);
    setFailure(null);
    // A failure keeps the dialog open with the reason; the open project stays open.
    const outcome = await Promise.resolve(onCreate(name.trim(), location.projectPath, labels)).then(
      (created) => (created === false ? CREATE_FAILED : null),
      (error: unknown) => errorMessage(error, CREATE_FAILED),
    );
    setCreating(false);
    if (outcome === null) onClose();
    else setFailure(outcome);
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth="32rem" labelledBy="new-project-title">
      <form className="ui-dialog-body new-project" onSubmit={(e) => void submit(e)} aria-label="New Project">
        <h2 id="new-project-title" className="ui-dialog-title">New Project</h2>
        <label className="settings-field">
          <span className="settings-label">Project title</span>
          <Input ref={field} aria-label="Project title" placeholder="My Book Title" value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <div className="settings-field">
          <span className="settings-label">Structure template</span>
          <div className="settings-row template-choices">
            <Button type="button" variant="toggle" active={template === null} onClick={() => setTemplate(null)}>Default</Button>
            {GENRE_TEMPLATES.map((t) => (
              <Button key={t.id} type="button" variant="toggle" active={template === t.id} onClick={() => setTemplate(t.id)}>
                {t.name}
              </Button>
            ))}
          </div>
          {chosen && <p className="settings-help">{`${chosen.part} / ${chosen.chapter} / ${chosen.scene}`}</p>}
        </div>
        {name.trim() !== "" && !valid && <p className="settings-warning">Project name must contain at least one letter or number.</p>}
        <ProjectLocationField location={location} />
        {failure && (
          <p className="settings-warning" role="alert">
            {failure}
          </p>
        )}
        <div className="ui-dialog-buttons">
          <Button type="button" variant="secondary" onClick={onClose}>Cancel</Button>
          <Button type="submit" variant="primary" intent="lookatme" disabled={!canCreate || creating}>Create</Button>
        </div>
      </form>
    </Modal>
  );
}
