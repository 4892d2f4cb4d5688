// The editor instance that is mounted now, for code outside React: stores that change the open
// scene's document (find and replace, name replacement, snapshots) reach it here. The editor
// context sets it; nothing here imports the context or any store.
import type { Editor } from "@tiptap/core";

/** Transaction meta of an edit made from outside the editor (find, name replacement); it always reaches the store. */
export const EXTERNAL_EDIT = "proselaneExternalEdit";

let liveEditor: Editor | null = null;

/** The editor instance currently mounted, or null. */
export const getLiveEditor = (): Editor | null => liveEditor;

/** Called by the editor context when an editor mounts or goes. */
export function setLiveEditor(editor: Editor | null): void {
  liveEditor = editor;
}
