// What the editor has not yet written to the store: the open scene's or section's content
// (written 200 ms after the first change since the last write) and the caret position
// (written after 2,000 ms without a caret move). Module-wide, so that re-renders keep them and
// the project store and the close guard can flush them.
import { registerFlush } from "../../stores/unsavedWork";
import { useEditorStore } from "../../stores/editorStore";
import { journalContent } from "../../stores/pageRecovery";

export const CONTENT_FLUSH_MS = 200;
export const CURSOR_FLUSH_MS = 2000;

export type ContentKind = "scene" | "section";

export interface ContentSnapshot {
  html: string;
  wordCount: number;
}

interface PendingContent {
  id: string;
  kind: ContentKind;
  /** Reads the document when the buffer is written, so typing does not serialize it per keystroke. */
  read: () => ContentSnapshot | null;
}

let pendingContent: PendingContent | null = null;

let contentTimer: ReturnType<typeof setTimeout> | null = null;
let pendingCursor: { sceneId: string; pos: number } | null = null;
let cursorTimer: ReturnType<typeof setTimeout> | null = null;

/** Holds the newest content of a scene or section; the first change after a write arms the timer. */
export function bufferContent(id: string, kind: ContentKind, read: () => ContentSnapshot | null): void {
  if (pendingContent && (pendingContent.id !== id || pendingContent.kind !== kind)) flushPendingContent();
  pendingContent = { id, kind, read };
  if (contentTimer === null) contentTimer = setTimeout(flushPendingContent, CONTENT_FLUSH_MS);
}

/** Writes pending content to the store at once; nothing when none is pending. */
export function flushPendingContent(): void {
  if (contentTimer !== null) clearTimeout(contentTimer);
  contentTimer = null;
  const pending = pendingContent;
  pendingContent = null;
  if (!pending) return;
  const snapshot = pending.read();
  if (!snapshot) return;
  const store = useEditorStore.getState();
  if (pending.kind === "scene") store.updateSceneContent(pending.id, snapshot.html, snapshot.wordCount);
  else store.updateSectionContent(pending.id, snapshot.html, snapshot.wordCount);
  journalContent(pending.kind, pending.id, snapshot.html);
}

/** Holds the caret of a scene; a pending caret of another scene is written first. */
export function bufferCursor(sceneId: string, pos: number): void {
  if (pendingCursor && pendingCursor.sceneId !== sceneId) flushPendingCursor();
  pendingCursor = { sceneId, pos };
  if (cursorTimer !== null) clearTimeout(cursorTimer);
  cursorTimer = setTimeout(flushPendingCursor, CURSOR_FLUSH_MS);
}

/** Writes a pending caret position to the store at once and cancels its timer. */
export function flushPendingCursor(): void {
  if (cursorTimer !== null) clearTimeout(cursorTimer);
  cursorTimer = null;
  const pending = pendingCursor;
  pendingCursor = null;
  if (pending) useEditorStore.getState().updateSceneCursorPos(pending.sceneId, pending.pos);
}

/** Both buffers, content first. */
export function flushEditorBuffers(): void {
  flushPendingContent();
  flushPendingCursor();
}

/** Whether either buffer holds something not yet in the store. */
export const hasPendingEditorChanges = (): boolean => pendingContent !== null || pendingCursor !== null;

// Every path that saves before the page goes away writes the buffers first.
registerFlush(flushEditorBuffers);
