import { AlertTriangle, X } from "lucide-react";
import { useAuthStore } from "../../stores/authStore";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { EXTERNAL_EDIT, getLiveEditor } from "../../stores/liveEditor";
import { useSyncStore } from "../../stores/syncStore";
import { flushPendingEdits } from "../../stores/unsavedWork";
import { Button } from "../ui/Button";
import { Modal } from "../ui/Modal";

const syncedDate = (value: string | null) => (value ? new Date(value).toLocaleString() : "Unknown");

/** Open exactly while the open project's local and cloud contents differ. */
export function SyncConflictModal() {
  const { syncStatus, conflictData, resolveConflict, dismissConflict } = useSyncStore();
  const open = syncStatus === "conflict" && conflictData !== null;
  const date = syncedDate(conflictData?.cloudSyncedAt ?? null);

  const params = () => {
    const handle = usePersistenceStore.getState().projectHandle ?? "";
    const { projectId, projectTitle } = useEditorStore.getState();
    return { projectHandle: handle, projectId: projectId ?? "", projectTitle: projectTitle || "Untitled", userId: useAuthStore.getState().user?.id ?? "" };
  };
  const reload = async () => {
    // The open project's folder now holds the cloud files: read it again.
    if (!usePersistenceStore.getState().projectHandle) return;
    await usePersistenceStore.getState().loadProject();
    // The editor keeps its document while the same scene stays open: it takes the cloud's too.
    const { activeSceneId, scenes } = useEditorStore.getState();
    const scene = scenes.find((s) => s.id === activeSceneId);
    const live = getLiveEditor();
    if (!scene || !live || live.isDestroyed) return;
    live
      .chain()
      .command(({ tr }) => {
        tr.setMeta(EXTERNAL_EDIT, true);
        return true;
      })
      .setContent(scene.content ?? "")
      .run();
  };
  const useCloud = () => {
    // Typing the editor still holds belongs to the version being replaced: let it go into the
    // stores now, so that it does not come back over the cloud's scene after the reload.
    flushPendingEdits();
    void resolveConflict("cloud", { ...params(), onCloudRestore: reload });
  };

  return (
    <Modal isOpen={open} onClose={dismissConflict} labelledBy="sync-conflict-title">
      <div className="ui-dialog-body" role="dialog" aria-label="Cloud Sync Conflict">
        <div className="dialog-head">
          <AlertTriangle size={18} className="warning" />
          <h2 id="sync-conflict-title" className="ui-dialog-title">Cloud Sync Conflict</h2>
          <Button variant="icon" aria-label="Close" title="Close" onClick={dismissConflict}>
            <X size={14} />
          </Button>
        </div>
        <p className="ui-dialog-message">Your local project and the cloud version have different content. Which version would you like to keep?</p>
        <button type="button" className="choice-card" onClick={() => void resolveConflict("local", params())}>
          <strong>Keep Local Version</strong>
          <span>Upload your local project to the cloud, replacing the cloud copy.</span>
        </button>
        <button type="button" className="choice-card" onClick={useCloud}>
          <strong>Use Cloud Version</strong>
          <span>Download the cloud version (synced {date}) and replace your local project.</span>
        </button>
        <p className="muted">
          Cloud version {conflictData?.cloudVersion ?? ""} · Synced {date}
        </p>
      </div>
    </Modal>
  );
}
