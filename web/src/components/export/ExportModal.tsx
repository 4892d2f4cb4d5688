// The export dialog: EPUB, PDF, Word document or the whole project as a ZIP archive, with a
// picker of the chapters and sections that go into the book.
import { type ReactNode, useMemo, useState } from "react";
import { AlertTriangle, BookOpen, Check, ChevronRight, FileArchive, FileText, Loader2, Printer, X } from "lucide-react";
import { Modal, AlertDialog } from "../ui/Modal";
import { Button } from "../ui/Button";
import { useEditorStore } from "../../stores/editorStore";
import { useStyleStore } from "../../stores/styleStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { currentBookDesign, currentExportContent, currentProjectValues, epubCoverApproved } from "../../stores/bookExport";
import { downloadEpub } from "../../services/export/epub";
import { downloadPdf } from "../../services/export/pdf";
import { downloadDocx } from "../../services/export/docx/writer";
import { downloadProjectArchive } from "../../services/archive/projectArchive";
import { useLabels } from "../../hooks/useLabels";
import { pluralize } from "../../services/import/labels/structuralLabels";
import type { ChapterData, ExportOutcome, ExportRequest } from "../../services/export/types";
import "./ExportModal.css";
import { errorMessage } from "../../platform/errors";

type Format = "epub" | "pdf" | "docx" | "archive";

const WRITERS: Record<Exclude<Format, "archive">, { write: (r: ExportRequest) => Promise<ExportOutcome | null>; prefix: string }> = {
  epub: { write: downloadEpub, prefix: "Export failed" },
  pdf: { write: downloadPdf, prefix: "PDF export failed" },
  docx: { write: (r) => downloadDocx(r), prefix: "DOCX export failed" },
};

const messageOf = (error: unknown) => errorMessage(error, "Unknown error");
/** The success line names the book by its title, whatever file the save dialog chose. */
const exported = (title: string, extension: string) => `Successfully exported "${title}.${extension}"`;

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

export interface ExportModalProps {
  isOpen: boolean;
  onClose: () => void;
}

function toggled(set: Set<string>, id: string): Set<string> {
  const next = new Set(set);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

export function ExportModal({ isOpen, onClose }: ExportModalProps) {
  const [exporting, setExporting] = useState<Format | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  // What the finished book differs in from the design: fonts that stood in, values replaced.
  const [warnings, setWarnings] = useState<string[]>([]);
  const [excludedChapters, setExcludedChapters] = useState<Set<string>>(new Set());
  const [excludedFront, setExcludedFront] = useState<Set<string>>(new Set());
  const [excludedBack, setExcludedBack] = useState<Set<string>>(new Set());
  const [pickerOpen, setPickerOpen] = useState(false);

  // Re-derived whenever the manuscript or the design changes, so lists match the open project.
  const chapters = useEditorStore((s) => s.chapters);
  const scenes = useEditorStore((s) => s.scenes);
  const parts = useEditorStore((s) => s.parts);
  const frontMatter = useEditorStore((s) => s.frontMatter);
  const backMatter = useEditorStore((s) => s.backMatter);
  const projectLabels = useEditorStore((s) => s.projectLabels);
  const projectTitle = useEditorStore((s) => s.projectTitle);
  const revision = useStyleStore((s) => s.overridesRevision);
  const content = useMemo(
    () => (isOpen ? currentExportContent() : { chapters: [], parts: [], frontMatter: [], backMatter: [] }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [isOpen, chapters, scenes, parts, frontMatter, backMatter, projectLabels, revision],
  );
  const labels = useLabels();
  const title = projectTitle || "Untitled";

  const includedChapters = content.chapters.filter((c) => !excludedChapters.has(c.id));
  const includedFront = content.frontMatter.filter((s) => !excludedFront.has(s.id));
  const includedBack = content.backMatter.filter((s) => !excludedBack.has(s.id));
  const includedParts = content.parts.filter((p) => includedChapters.some((c) => c.partId === p.id));
  const nothingSelected = !includedChapters.length && !includedFront.length && !includedBack.length;
  const allSelected = !excludedChapters.size && !excludedFront.size && !excludedBack.size;
  const total = content.chapters.length + content.frontMatter.length + content.backMatter.length;
  const included = total - excludedChapters.size - excludedFront.size - excludedBack.size;
  const chapterWord = labels.chapter.toLowerCase();
  const count = allSelected
    ? `${content.chapters.length} ${content.chapters.length === 1 ? chapterWord : pluralize(chapterWord)}`
    : `${included} of ${total} items`;

  const close = () => {
    if (exporting) return;
    setError(null);
    setSuccess(null);
    setWarnings([]);
    setExporting(null);
    setExcludedChapters(new Set());
    setExcludedFront(new Set());
    setExcludedBack(new Set());
    setPickerOpen(false);
    onClose();
  };

  async function exportBook(format: Exclude<Format, "archive">) {
    if (nothingSelected) {
      setError("Select at least one section to export.");
      return;
    }
    const writer = WRITERS[format];
    setExporting(format);
    setError(null);
    setSuccess(null);
    setWarnings([]);
    try {
      await nextFrame();
      const values = currentProjectValues();
      const request: ExportRequest = {
        title: values.title,
        subtitle: values.subtitle,
        author: values.author,
        chapters: includedChapters,
        parts: includedParts,
        frontMatter: includedFront,
        backMatter: includedBack,
        design: currentBookDesign(),
        ...(format === "epub" ? { epubCover: epubCoverApproved() } : { trimSize: values.trimSize, facingPages: values.facingPages }),
      };
      const written = await writer.write(request);
      if (written) {
        setSuccess(exported(title, format));
        setWarnings(written.warnings);
      }
    } catch (e) {
      console.error(`${writer.prefix}:`, e);
      setError(`${writer.prefix}: ${messageOf(e)}`);
    } finally {
      setExporting(null);
    }
  }

  async function exportArchive() {
    const projectPath = usePersistenceStore.getState().projectHandle;
    if (!projectPath) {
      setError("No project is open.");
      return;
    }
    setExporting("archive");
    setError(null);
    setSuccess(null);
    setWarnings([]);
    try {
      await nextFrame();
      await usePersistenceStore.getState().saveProject();
      const written = await downloadProjectArchive({ projectPath, projectTitle: title });
      if (written) setSuccess(exported(title, "zip"));
    } catch (e) {
      console.error("Archive export failed:", e);
      setError(`Archive export failed: ${messageOf(e)}`);
    } finally {
      setExporting(null);
    }
  }

  const selectAll = () => {
    if (allSelected) {
      setExcludedChapters(new Set(content.chapters.map((c) => c.id)));
      setExcludedFront(new Set(content.frontMatter.map((s) => s.id)));
      setExcludedBack(new Set(content.backMatter.map((s) => s.id)));
    } else {
      setExcludedChapters(new Set());
      setExcludedFront(new Set());
      setExcludedBack(new Set());
    }
  };

  const group = (key: string, name: string, items: { id: string; label: string }[], excluded: Set<string>, setExcluded: (s: Set<string>) => void) => {
    const inCount = items.filter((i) => !excluded.has(i.id)).length;
    const toggleGroup = () => {
      const next = new Set(excluded);
      if (inCount === 0) items.forEach((i) => next.delete(i.id));
      else items.forEach((i) => next.add(i.id));
      setExcluded(next);
    };
    return (
      <div className="export-group" key={key}>
        <label className="export-group-label">
          <input
            type="checkbox"
            checked={inCount > 0}
            ref={(el) => {
              if (el) el.indeterminate = inCount > 0 && inCount < items.length;
            }}
            onChange={toggleGroup}
          />
          {name}
        </label>
        {items.map((item) => (
          <label className="export-item" key={item.id}>
            <input type="checkbox" checked={!excluded.has(item.id)} onChange={() => setExcluded(toggled(excluded, item.id))} />
            {item.label}
          </label>
        ))}
      </div>
    );
  };

  const chapterItems = (list: ChapterData[]) => list.map((c) => ({ id: c.id, label: c.title }));
  const chapterGroups =
    content.parts.length > 1
      ? content.parts
          .map((p) => ({ p, list: content.chapters.filter((c) => c.partId === p.id) }))
          .filter((g) => g.list.length)
          .map((g) => group(`part-${g.p.id}`, g.p.title, chapterItems(g.list), excludedChapters, setExcludedChapters))
      : [group("body", "Body Matter", chapterItems(content.chapters), excludedChapters, setExcludedChapters)];

  const button = (format: Format, icon: ReactNode, name: string, description: string, onClick: () => void) => {
    const disabled = Boolean(exporting) || (format !== "archive" && nothingSelected);
    return (
      <button
        type="button"
        className={`export-option${exporting === format ? " is-running" : ""}`}
        data-format={format}
        disabled={disabled}
        onClick={onClick}
      >
        <span className="export-option-icon">{exporting === format ? <Loader2 className="export-spin" size={20} /> : icon}</span>
        <span className="export-option-text">
          <span className="export-option-name">{name}</span>
          <span className="export-option-description">{description}</span>
        </span>
      </button>
    );
  };

  return (
    <>
      <Modal isOpen={isOpen} onClose={close} maxWidth="28rem" labelledBy="export-modal-title">
        <div className="export-modal" data-testid="export-modal">
          <header className="export-header">
            <div>
              <h2 id="export-modal-title">Export Book</h2>
              <p className="export-subtitle">
                {title} ({count})
              </p>
            </div>
            <Button variant="icon" aria-label="Close" disabled={Boolean(exporting)} onClick={close}>
              <X size={18} />
            </Button>
          </header>
          <div className="export-body">
            <button type="button" className="export-picker-toggle" aria-expanded={pickerOpen} onClick={() => setPickerOpen(!pickerOpen)}>
              <ChevronRight size={16} className={pickerOpen ? "export-chevron open" : "export-chevron"} />
              Content to Export (defaults to all)
            </button>
            {pickerOpen && (
              <div className={`export-picker${exporting ? " is-busy" : ""}`}>
                <Button variant="link" size="sm" onClick={selectAll}>
                  {allSelected ? "Deselect All" : "Select All"}
                </Button>
                <div className="export-picker-list">
                  {content.frontMatter.length > 0 &&
                    group("front", "Front Matter", content.frontMatter.map((s) => ({ id: s.id, label: s.label })), excludedFront, setExcludedFront)}
                  {chapterGroups}
                  {content.backMatter.length > 0 &&
                    group("back", "Back Matter", content.backMatter.map((s) => ({ id: s.id, label: s.label })), excludedBack, setExcludedBack)}
                </div>
              </div>
            )}
            <div className="export-options">
              {button("epub", <BookOpen size={20} />, "EPUB", "For e-readers and reading apps", () => void exportBook("epub"))}
              {button("pdf", <Printer size={20} />, "PDF", "Print-ready document", () => void exportBook("pdf"))}
              {button("docx", <FileText size={20} />, "Word Document", "For editors and collaboration", () => void exportBook("docx"))}
              {button("archive", <FileArchive size={20} />, "Project Archive", "Full project as ZIP file", () => void exportArchive())}
            </div>
            {success && (
              <p className="export-success" role="status">
                <Check size={16} /> {success}
              </p>
            )}
            {success && warnings.length > 0 && (
              <div className="export-warnings" data-testid="export-warnings">
                <p className="export-warnings-title">
                  <AlertTriangle size={16} /> {warnings.length === 1 ? "The book was written, with one thing to check:" : `The book was written, with ${warnings.length} things to check:`}
                </p>
                <ul>
                  {warnings.map((w) => (
                    <li key={w}>{w}</li>
                  ))}
                </ul>
              </div>
            )}
          </div>
          <footer className="export-footer">
            <Button variant={success ? "primary" : "secondary"} disabled={Boolean(exporting)} onClick={close}>
              {success ? "Done" : "Cancel"}
            </Button>
          </footer>
        </div>
      </Modal>
      <AlertDialog isOpen={error !== null} onClose={() => setError(null)} title="Export Failed" message={error ?? ""} />
    </>
  );
}
