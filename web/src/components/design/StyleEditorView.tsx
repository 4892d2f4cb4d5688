// The book-design view: template bar, grouped target list, the target's properties and the preview.
import { ChevronRight, Copy, Eye, EyeOff, Pencil, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import {
  STYLE_TARGET_DESCRIPTIONS,
  STYLE_TARGET_GROUPS,
  STYLE_TARGET_LABELS,
  type StyleTarget,
  isStyleTarget,
} from "@proselane/shared/models/styleDefinition.js";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useStyleStore } from "../../stores/styleStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { ConfirmDialog, Modal } from "../ui/Modal";
import { Select } from "../ui/Select";
import { useDesign } from "./fieldControls";
import type { PreviewTarget } from "./previewParts";
import { StylePreview } from "./StylePreview";
import { StylePropertyEditor } from "./StylePropertyEditor";
import "./design.css";

export const ACTIVE_TARGET_KEY = "proselane-style-active-target";
export const GROUP_EXPANSION_KEY = "proselane-style-group-expansion";

function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage may be full or switched off; the view works without it.
  }
}

function initialTarget(): StyleTarget {
  const stored = readStorage(ACTIVE_TARGET_KEY);
  return stored && isStyleTarget(stored) ? stored : "chapter_title";
}

type Expansion = Record<string, boolean>;

const groupOf = (target: string) =>
  STYLE_TARGET_GROUPS.find((g) => g.targets.includes(target as StyleTarget)) ??
  (target === "first_paragraph" || target.startsWith("scene_header_") ? STYLE_TARGET_GROUPS[1] : undefined);

function initialExpansion(target: string): Expansion {
  let stored: Expansion | null = null;
  try {
    const text = readStorage(GROUP_EXPANSION_KEY);
    const parsed: unknown = text ? JSON.parse(text) : null;
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) stored = parsed as Expansion;
  } catch {
    stored = null;
  }
  const expansion: Expansion = stored ?? { front_matter: true, body_matter: true, back_matter: true, page_layout: false };
  const group = groupOf(target);
  if (group && expansion[group.id] === false) {
    const next = { ...expansion, [group.id]: true };
    writeStorage(GROUP_EXPANSION_KEY, JSON.stringify(next));
    return next;
  }
  return expansion;
}

/** The targets of a list entry whose overrides its dot reflects. */
const dotTargets = (target: string) => (target === "paragraph" ? ["paragraph", "first_paragraph"] : [target]);

/** Calls the project store's file-aware deletion when it has one, else deletes from the style store. */
async function deleteTemplateAndFile(id: string) {
  const withFile = (usePersistenceStore.getState() as { deleteStyleTemplateFile?: (id: string) => Promise<unknown> }).deleteStyleTemplateFile;
  if (withFile) await withFile(id);
  else useStyleStore.getState().deleteTemplate(id);
}

function TemplateBar({ previewOpen, onTogglePreview }: { previewOpen: boolean; onTogglePreview: () => void }) {
  const store = useDesign();
  const active = store.getActiveTemplate();
  const [cloneOpen, setCloneOpen] = useState(false);
  const [cloneName, setCloneName] = useState("");
  const [renaming, setRenaming] = useState(false);
  const [renameText, setRenameText] = useState("");
  const [deleteOpen, setDeleteOpen] = useState(false);
  const renameField = useRef<HTMLInputElement>(null);
  const renameDone = useRef(false);

  useEffect(() => {
    if (!renaming) return;
    renameField.current?.focus();
    renameField.current?.select();
  }, [renaming]);

  const openClone = () => {
    setCloneName(active ? `${active.name} (Copy)` : "Custom Template");
    setCloneOpen(true);
  };
  const clone = () => {
    const name = cloneName.trim();
    useStyleStore.getState().cloneTemplate(active.id, name || "Custom Template");
    setCloneOpen(false);
  };
  const startRename = () => {
    renameDone.current = false;
    setRenameText(active.name);
    setRenaming(true);
  };
  const cancelRename = () => {
    renameDone.current = true;
    setRenaming(false);
  };
  const commitRename = () => {
    if (renameDone.current) return;
    renameDone.current = true;
    setRenaming(false);
    const name = renameText.trim();
    if (name && name !== active.name) useStyleStore.getState().updateTemplate(active.id, { name });
  };

  return (
    <div className="style-template-bar">
      <div className="style-template-row">
        <span className="style-template-label">Template</span>
        <Select
          size="sm"
          aria-label="Template"
          value={store.activeTemplateId}
          onChange={(event) => useStyleStore.getState().setActiveTemplate(event.target.value)}
        >
          {store.templates.map((template) => (
            <option key={template.id} value={template.id}>
              {template.builtIn ? `${template.name} (Built-in)` : template.name}
            </option>
          ))}
        </Select>
        <Button variant="icon" size="sm" title="Clone template" aria-label="Clone template" onClick={openClone}>
          <Copy size={14} />
        </Button>
        {!active.builtIn && (
          <>
            <Button
              variant="icon"
              size="sm"
              title="Rename template"
              aria-label="Rename template"
              onClick={startRename}
            >
              <Pencil size={14} />
            </Button>
            <Button variant="icon" size="sm" intent="danger" title="Delete template" aria-label="Delete template" onClick={() => setDeleteOpen(true)}>
              <Trash2 size={14} />
            </Button>
          </>
        )}
        <span className="style-spacer" />
        <Button variant="secondary" size="sm" onClick={onTogglePreview}>
          {previewOpen ? <EyeOff size={14} /> : <Eye size={14} />}
          {previewOpen ? "Hide preview" : "Show preview"}
        </Button>
      </div>
      {renaming ? (
        <Input
          ref={renameField}
          size="sm"
          aria-label="Template name"
          value={renameText}
          onChange={(event) => setRenameText(event.target.value)}
          onBlur={commitRename}
          onKeyDown={(event) => {
            if (event.key === "Enter") commitRename();
            if (event.key === "Escape") cancelRename();
          }}
        />
      ) : (
        <p className="style-template-description">{active.description || (active.builtIn ? "Built-in template" : "Custom template")}</p>
      )}

      <Modal isOpen={cloneOpen} onClose={() => setCloneOpen(false)}>
        <div className="ui-dialog-body">
          <h2 className="ui-dialog-title">Clone Template</h2>
          <p className="ui-dialog-message">Create a new editable template based on {`\u201c${active.name}\u201d`}.</p>
          <label className="style-dialog-label" htmlFor="style-clone-name">
            Template Name
          </label>
          <Input
            id="style-clone-name"
            autoFocus
            placeholder="Template name"
            value={cloneName}
            onChange={(event) => setCloneName(event.target.value)}
            onKeyDown={(event) => {
              // Handled here: the key must not go on to the "Clone template" button, which takes
              // the focus back as the dialog closes and would open the dialog again.
              if (event.key === "Enter") {
                event.preventDefault();
                clone();
              }
            }}
          />
          <div className="ui-dialog-buttons">
            <Button variant="secondary" onClick={() => setCloneOpen(false)}>
              Cancel
            </Button>
            <Button variant="primary" intent="lookatme" disabled={!cloneName.trim()} onClick={clone}>
              Clone
            </Button>
          </div>
        </div>
      </Modal>
      <ConfirmDialog
        isOpen={deleteOpen}
        variant="danger"
        title="Delete Template"
        message={`Are you sure you want to delete "${active.name}"? This cannot be undone. The project will revert to the Classic template.`}
        confirmLabel="Delete"
        cancelLabel="Cancel"
        onCancel={() => setDeleteOpen(false)}
        onConfirm={() => {
          setDeleteOpen(false);
          void deleteTemplateAndFile(active.id);
        }}
      />
    </div>
  );
}

function TargetList({ active, onSelect, expansion, onToggle }: { active: string; onSelect: (target: StyleTarget) => void; expansion: Expansion; onToggle: (group: string) => void }) {
  const store = useDesign();
  const hasOverrides = (target: string) => store.getOverrideForTarget(target) !== null;
  return (
    <nav className="style-target-list" aria-label="Style Elements">
      <h3 className="style-list-heading">Style Elements</h3>
      {STYLE_TARGET_GROUPS.map((group) => {
        const open = expansion[group.id] !== false;
        const groupDot = group.targets.some((t) => dotTargets(t).some(hasOverrides)) || (group.id === "body_matter" && hasOverrides("first_paragraph"));
        return (
          <div key={group.id} className="style-target-group">
            <button type="button" className="style-group-header" aria-expanded={open} onClick={() => onToggle(group.id)}>
              <ChevronRight size={12} className="style-chevron" />
              <span>{group.label.toUpperCase()}</span>
              {groupDot && <span className="style-dot" title="Has project overrides in this group" />}
            </button>
            {open &&
              group.targets.map((target) => (
                <button
                  key={target}
                  type="button"
                  className="style-target"
                  data-active={target === active || undefined}
                  aria-current={target === active ? "true" : undefined}
                  onClick={() => onSelect(target)}
                >
                  <span>{STYLE_TARGET_LABELS[target]}</span>
                  {dotTargets(target).some(hasOverrides) && <span className="style-dot" title="Has project overrides" />}
                </button>
              ))}
          </div>
        );
      })}
    </nav>
  );
}

export function StyleEditorView() {
  const [target, setTarget] = useState<StyleTarget>(initialTarget);
  const [expansion, setExpansion] = useState<Expansion>(() => initialExpansion(target));
  const [previewOpen, setPreviewOpen] = useState(true);
  const [exportTarget, setExportTarget] = useState<PreviewTarget>("print");
  const store = useDesign();
  const targetHasOverrides = store.getOverrideForTarget(target) !== null;

  const select = (next: StyleTarget) => {
    setTarget(next);
    writeStorage(ACTIVE_TARGET_KEY, next);
    const group = groupOf(next);
    if (group && expansion[group.id] === false) {
      const expanded = { ...expansion, [group.id]: true };
      setExpansion(expanded);
      writeStorage(GROUP_EXPANSION_KEY, JSON.stringify(expanded));
    }
  };
  const toggleGroup = (group: string) => {
    const next = { ...expansion, [group]: expansion[group] === false };
    setExpansion(next);
    writeStorage(GROUP_EXPANSION_KEY, JSON.stringify(next));
  };

  return (
    <div className="style-editor">
      <TemplateBar previewOpen={previewOpen} onTogglePreview={() => setPreviewOpen((open) => !open)} />
      <div className="style-editor-body">
        <TargetList active={target} onSelect={select} expansion={expansion} onToggle={toggleGroup} />
        <section className="style-property-pane" data-with-preview={previewOpen || undefined}>
          <div className="style-property-heading">
            <h2>{STYLE_TARGET_LABELS[target]}</h2>
            {targetHasOverrides && (
              <Button variant="link" size="sm" title="Reset to template defaults" onClick={() => useStyleStore.getState().clearTargetOverrides(target)}>
                Reset overrides
              </Button>
            )}
          </div>
          <p className="style-target-description">{STYLE_TARGET_DESCRIPTIONS[target]}</p>
          <StylePropertyEditor target={target} />
        </section>
        {previewOpen && (
          <section className="style-preview-pane">
            <StylePreview activeTarget={target} exportTarget={exportTarget} onExportTargetChange={setExportTarget} />
          </section>
        )}
      </div>
    </div>
  );
}
