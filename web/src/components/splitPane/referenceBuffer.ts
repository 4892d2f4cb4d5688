// The one pending edit of the reference pane (a scene or a notebook item), written at most
// every 200 ms, when the shown target changes, before the main editor opens a scene, and
// by every path that saves before the page goes away.
import { registerFlush } from "../../stores/unsavedWork";
import { useEditorStore } from "../../stores/editorStore";
import { storeNotebookContent } from "./notebookSource";

export const REFERENCE_FLUSH_MS = 200;

export interface ReferenceSnapshot {
  html: string;
  wordCount: number;
}

interface PendingEdit {
  kind: "scene" | "notebook";
  id: string;
  /** Reads the document when written, so typing does not serialise it per keystroke. */
  read: () => ReferenceSnapshot | null;
}

let pending: PendingEdit | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;

export function bufferReferenceEdit(kind: PendingEdit["kind"], id: string, read: PendingEdit["read"]): void {
  if (pending && (pending.kind !== kind || pending.id !== id)) flushReferenceEdits();
  pending = { kind, id, read };
  if (timer === null) timer = setTimeout(flushReferenceEdits, REFERENCE_FLUSH_MS);
}

export function hasPendingReferenceEdit(): boolean {
  return pending !== null;
}

/** Writes the pending edit at once; nothing when none is pending. */
export function flushReferenceEdits(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  const edit = pending;
  pending = null;
  if (!edit) return;
  const snapshot = edit.read();
  if (!snapshot) return;
  if (edit.kind === "scene") useEditorStore.getState().updateSceneContent(edit.id, snapshot.html, snapshot.wordCount);
  else storeNotebookContent(edit.id, snapshot.html);
}

// A scene about to open in the main editor gets the pane's last edits first: the store
// notifies this listener before React renders the editor that loads the scene.
useEditorStore.subscribe((state, prev) => {
  if (state.activeSceneId !== prev.activeSceneId && pending?.kind === "scene" && pending.id === state.activeSceneId) flushReferenceEdits();
});

registerFlush(flushReferenceEdits);
