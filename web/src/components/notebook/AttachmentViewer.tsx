// The preview of an attachment item's file in "assets/research/", by kind of file.
import { File, FileText, Globe, Image as ImageIcon, Minus, Plus, RotateCcw, Trash2 } from "lucide-react";
import { type ReactNode, useEffect, useState } from "react";
import { attachmentPath, formatFileSize, previewCategory, type PreviewCategory } from "../../services/notebook/attachments";
import { fileSystem, getAssetUrl } from "../../services/project/fileSystem";
import { type NotebookItem, useNotebookStore } from "../../stores/notebookStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { Button } from "../ui/Button";

const ICONS: Record<PreviewCategory, ReactNode> = {
  pdf: <FileText size={14} />,
  image: <ImageIcon size={14} />,
  web: <Globe size={14} />,
  text: <FileText size={14} />,
  other: <File size={14} />,
};

export const zoomOut = (z: number) => Math.max(0.25, z / 1.25);
export const zoomIn = (z: number) => Math.min(3, z * 1.25);

function TextPreview({ project, path }: { project: string; path: string }) {
  const [text, setText] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    setText(null);
    setFailed(false);
    fileSystem.readFile(project, path).then(
      (t) => live && setText(t),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [project, path]);
  if (failed) return <p className="notebook-muted">Failed to load file content.</p>;
  if (text === null) return <p className="notebook-muted">Loading…</p>;
  return <pre className="notebook-text-preview">{text}</pre>;
}

export function AttachmentViewer({ item }: { item: NotebookItem }) {
  const project = usePersistenceStore((s) => s.projectHandle);
  const [zoom, setZoom] = useState(1);
  const attachment = item.attachment;
  const category = previewCategory(attachment?.mimeType);
  const name = attachment?.originalName ?? item.title;
  const path = attachment ? attachmentPath(attachment.filename) : null;
  const url = project && path ? getAssetUrl(project, path) : null;

  const remove = () => {
    if (window.confirm(`Delete "${name}" from research?`)) useNotebookStore.getState().deleteItem(item.id);
  };

  let preview: ReactNode;
  if (!url || !path || !project) preview = <p className="notebook-muted">Preview not available for this file type.</p>;
  else if (category === "pdf") preview = <iframe className="notebook-preview-frame" src={url} title={name} />;
  else if (category === "image")
    preview = <img className="notebook-preview-image" src={url} alt={name} style={{ transform: `scale(${zoom})` }} />;
  else if (category === "web")
    preview = <iframe className="notebook-preview-frame notebook-preview-web" src={url} title={name} sandbox="allow-same-origin" />;
  else if (category === "text") preview = <TextPreview project={project} path={path} />;
  else
    preview = (
      <div className="notebook-muted">
        <p>Preview not available for this file type.</p>
        <p>{attachment?.mimeType}</p>
      </div>
    );

  return (
    <div className="notebook-attachment">
      <div className="notebook-attachment-bar">
        {ICONS[category]}
        <span className="notebook-attachment-name">{name}</span>
        <span className="notebook-muted">{formatFileSize(attachment?.size)}</span>
        {category === "image" && (
          <span className="notebook-zoom">
            <Button variant="icon" size="xs" title="Zoom out" onClick={() => setZoom(zoomOut)}><Minus size={12} /></Button>
            <span>{Math.round(zoom * 100)}%</span>
            <Button variant="icon" size="xs" title="Zoom in" onClick={() => setZoom(zoomIn)}><Plus size={12} /></Button>
            <Button variant="icon" size="xs" title="Reset zoom" onClick={() => setZoom(1)}><RotateCcw size={12} /></Button>
          </span>
        )}
        <Button variant="icon" size="xs" intent="danger" title="Delete attachment" onClick={remove}><Trash2 size={13} /></Button>
      </div>
      <div className="notebook-attachment-preview">{preview}</div>
    </div>
  );
}
