// Hands the editor's own project files to the project store: the comments file
// "reference/comments.json" (read at open, written by saves while comments are dirty, emptied
// at close), the flush of the editor's buffers before a project closes, and the snapshots,
// which are written by the save steps and by a closing project. Registered once at start-up.
import { flushPendingEdits } from "../unsavedWork";
import { type CommentRecord, useCommentStore } from "../commentStore";
import { registerProjectHooks, usePersistenceStore } from "../persistenceStore";
import { type SnapshotStore, saveAndResetSnapshots, useSnapshotStore } from "../snapshotStore";
import { type EnvelopeAdapter, registerRecordStores } from "../../services/project/recordFiles";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** A comment record read from the file; null when it has no usable identifier. */
export function commentFromFile(value: unknown): CommentRecord | null {
  if (!isObject(value) || typeof value.id !== "string" || value.id === "") return null;
  return {
    id: value.id,
    text: typeof value.text === "string" ? value.text : "",
    createdAt: typeof value.createdAt === "string" ? value.createdAt : "",
    modifiedAt: typeof value.modifiedAt === "string" ? value.modifiedAt : "",
    resolved: value.resolved === true,
  };
}

/** The content of the comments file: every scene that holds at least one comment. */
export function commentsFile(store: typeof useCommentStore = useCommentStore): { type: "comments"; scenes: Record<string, CommentRecord[]> } {
  const scenes: Record<string, CommentRecord[]> = {};
  for (const [sceneId, map] of Object.entries(store.getState().sceneComments)) {
    const list = Object.values(map).map(({ id, text, createdAt, modifiedAt, resolved }) => ({ id, text, createdAt, modifiedAt, resolved }));
    if (list.length > 0) scenes[sceneId] = list;
  }
  return { type: "comments", scenes };
}

/** The project store's adapter of the comment store; changes made while a write runs stay dirty. */
export function commentAdapter(store: typeof useCommentStore = useCommentStore): EnvelopeAdapter {
  let written: number | null = null;
  return {
    toFile() {
      written = store.getState().revision;
      return commentsFile(store);
    },
    fromFile(value) {
      const s = store.getState();
      s.reset();
      if (!isObject(value)) return;
      for (const [sceneId, list] of Object.entries(value)) {
        if (!Array.isArray(list)) continue;
        s.loadSceneComments(sceneId, list.map(commentFromFile).filter((c): c is CommentRecord => c !== null));
      }
    },
    dirty: () => store.getState().dirty,
    markClean() {
      if (written !== null && store.getState().revision === written) store.getState().markClean();
      written = null;
    },
    clear: () => store.getState().reset(),
  };
}

/** Writes a closing project's unsaved snapshots and empties the store when the open project changes. */
export function followProjectForSnapshots(snapshots: SnapshotStore = useSnapshotStore, persistence = usePersistenceStore): () => void {
  return persistence.subscribe((state, previous) => {
    if (state.projectHandle === previous.projectHandle) return;
    saveAndResetSnapshots(snapshots, previous.projectHandle).catch((error) => console.error("Failed to save snapshots:", error));
  });
}

let registered = false;

export function registerEditorRecords(): void {
  if (registered) return;
  registered = true;
  registerRecordStores({ comments: commentAdapter() });
  registerProjectHooks({
    flushCursor: flushPendingEdits,
    async saveStoreFiles(handle) {
      if (useSnapshotStore.getState().hasUnsavedSnapshots()) await useSnapshotStore.getState().saveDirtySnapshots(handle);
    },
    async sceneDeleted(sceneId, handle) {
      useSnapshotStore.getState().removeSnapshotsForScene(sceneId);
      if (handle) await useSnapshotStore.getState().deleteSnapshotDirectory(sceneId, handle);
    },
  });
  followProjectForSnapshots();
}
