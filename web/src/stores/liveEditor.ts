// The editor instance that is mounted now, for code outside React: stores that change the open
// scene's document (find and replace, name replacement, snapshots) reach it here. The editor
// context sets it; nothing here imports the context or any store.
import type { Editor } from "@tiptap/core";

/** Transaction meta of an edit made from outside the editor (find, name replacement); it always reaches the store. */
export const EXTERNAL_EDIT = "proselaneExternalEdit";

let liveEditor: Editor | null = null;
const listeners = new Set<() => void>();

/** The editor instance currently mounted, or null. */
export const getLiveEditor = (): Editor | null => liveEditor;

/** Calls `listener` whenever the mounted instance changes; answers the unsubscribe. */
export function subscribeLiveEditor(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Called by the editor context when an editor mounts or goes. */
export function setLiveEditor(editor: Editor | null): void {
  if (editor === liveEditor) return;
  liveEditor = editor;
  for (const listener of [...listeners]) listener();
}
