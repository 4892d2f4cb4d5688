import { Cloud, Download, Loader2, Trash2, X } from "lucide-react";
import { useEffect, useState } from "react";
import { exists, openDialog } from "../../platform";
import { downloadCloudProject } from "../../services/sync/syncService";
import { useAuthStore } from "../../stores/authStore";
import { useSyncStore } from "../../stores/syncStore";
import { withDialogCursor } from "../../utils/dialogCursor";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

const chooseFolder = withDialogCursor(() => openDialog({ title: "Select Restore Location", directory: true, multiple: false }));

export function CloudProjectsModal({ isOpen, onClose, onProjectRestored }: { isOpen: boolean; onClose: () => void; onProjectRestored?: (path: string) => void }) {
  const { cloudProjects, fetchCloudProjects, removeCloudProject } = useSyncStore();
  const [busyId, setBusyId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (isOpen) void fetchCloudProjects();
  }, [isOpen, fetchCloudProjects]);

  const download = async (projectId: string, title: string) => {
    setError(null);
    const folder = await chooseFolder();
    if (typeof folder !== "string") return;
    const name = title || projectId;
    const dest = `${folder.replace(/[\\/]+$/, "")}/${name}`;
    if (await exists(dest).catch(() => false)) {
      setError(`A folder named "${name}" already exists at this location.`);
      return;
    }
    setBusyId(projectId);
    const result = await downloadCloudProject(projectId, dest, useAuthStore.getState().user?.id ?? "");
    setBusyId(null);
    if (result.ok) {
      onProjectRestored?.(result.path);
      onClose();
    } else setError(result.error || "Download failed");
  };

  const remove = async (projectId: string) => {
    setBusyId(projectId);
    await removeCloudProject(projectId);
    setBusyId(null);
  };

  return (
    <Modal isOpen={isOpen} onClose={onClose} maxWidth="480px" labelledBy="cloud-projects-title">
      <div className="ui-dialog-body" role="dialog" aria-label="Cloud Projects">
        <div className="dialog-head">
          <Cloud size={18} />
          <h2 id="cloud-projects-title" className="ui-dialog-title">Cloud Projects</h2>
          <Button variant="icon" aria-label="Close" title="Close" onClick={onClose}>
            <X size={14} />
          </Button>
        </div>
        {error && <div className="error-banner" role="alert">{error}</div>}
        {cloudProjects.length === 0 ? (
          <div className="empty-state">
            <p>No cloud projects yet</p>
            <p className="muted">Projects sync automatically when Cloud Sync is enabled.</p>
          </div>
        ) : (
          <ul className="cloud-projects">
            {cloudProjects.map((p) => (
              <li key={p.project_id} className="cloud-project-row">
                <div>
                  <div>{p.project_title || "Untitled"}</div>
                  <div className="muted">
                    v{p.version} · {new Date(p.synced_at).toLocaleDateString()} · {formatSize(p.encrypted_size)}
                  </div>
                </div>
                <Button variant="icon" title="Download to this device" disabled={busyId !== null} onClick={() => void download(p.project_id, p.project_title)}>
                  {busyId === p.project_id ? <Loader2 size={14} className="spin" /> : <Download size={14} />}
                </Button>
                <Button variant="icon" title="Delete cloud copy" disabled={busyId !== null} onClick={() => void remove(p.project_id)}>
                  {busyId === p.project_id ? <Loader2 size={14} className="spin" /> : <Trash2 size={14} />}
                </Button>
              </li>
            ))}
          </ul>
        )}
        <div className="ui-dialog-buttons">
          <Button variant="primary" onClick={onClose}>
            Done
          </Button>
        </div>
      </div>
    </Modal>
  );
}
