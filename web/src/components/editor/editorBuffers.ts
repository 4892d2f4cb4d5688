// What the editor has not yet written to the store: the open scene's or section's content
// (written 200 ms after the first change since the last write; long content as below) and the
// caret position (written after 2,000 ms without a caret move). Module-wide, so that re-renders
// keep them and the project store and the close guard can flush them.
import { registerFlush } from "../../stores/unsavedWork";
import { useEditorStore } from "../../stores/editorStore";
import { journalContent } from "../../stores/pageRecovery";
import type { TextEdit } from "../../utils/textSplice";
import { typingGap } from "../../utils/typingGap";

export const CONTENT_FLUSH_MS = 200;
export const CURSOR_FLUSH_MS = 2000;
/**
 * Content at least this long (a scene of megabytes) is written once the author pauses for
 * `CONTENT_FLUSH_MS`, and at the latest `LONG_CONTENT_WAIT_MS` after the first change: each
 * write joins, journals and hands on the whole text, which would cost a long scene's typing a
 * few keys' time every 200 ms.
 */
export const LONG_CONTENT_CHARS = 1024 * 1024;
export const LONG_CONTENT_WAIT_MS = 1000;
/**
 * The pause after which long content is written; while the author types on, it is written in the
 * gap after a key (`typingGap`) once its first change is `LONG_CONTENT_WAIT_MS` old, so that the
 * write does not fall on the next key.
 */
export const LONG_CONTENT_PAUSE_MS = 500;

export type ContentKind = "scene" | "section";

export interface ContentSnapshot {
  html: string;
  wordCount: number;
  /** How the text was made from the editor's read before it, for the journal to send the change only. */
  edit?: TextEdit;
}

interface PendingContent {
  id: string;
  kind: ContentKind;
  /** Reads the document when the buffer is written, so typing does not serialize it per keystroke. */
  read: () => ContentSnapshot | null;
  /** Reads ahead, in slices, what `read` will read (a long document's blocks not read yet). */
  prepare?: () => Promise<void>;
}

let pendingContent: PendingContent | null = null;

let contentTimer: ReturnType<typeof setTimeout> | null = null;
// When the first change since the last write came, and the length of what was written last.
let firstChangeAt = 0;
let lastWritten: { id: string; kind: ContentKind; length: number } | null = null;

/** The length of the content's text as the store holds it now, until the buffer has written it. */
function knownLength(id: string, kind: ContentKind): number {
  if (lastWritten && lastWritten.id === id && lastWritten.kind === kind) return lastWritten.length;
  const s = useEditorStore.getState();
  const list: readonly { id: string; content?: string }[] = kind === "scene" ? s.scenes : [...s.frontMatter, ...s.backMatter];
  return list.find((x) => x.id === id)?.content?.length ?? 0;
}
let pendingCursor: { sceneId: string; pos: number } | null = null;
let cursorTimer: ReturnType<typeof setTimeout> | null = null;

/** Holds the newest content of a scene or section; the first change after a write arms the timer. */
export function bufferContent(id: string, kind: ContentKind, read: () => ContentSnapshot | null, prepare?: () => Promise<void>): void {
  if (pendingContent && (pendingContent.id !== id || pendingContent.kind !== kind)) flushPendingContent();
  const first = pendingContent === null;
  pendingContent = { id, kind, read, prepare };
  if (first) firstChangeAt = performance.now();
  if (knownLength(id, kind) >= LONG_CONTENT_CHARS) {
    if (contentTimer !== null) clearTimeout(contentTimer);
    contentTimer = setTimeout(() => void flushLongContent(), LONG_CONTENT_PAUSE_MS);
    if (performance.now() - firstChangeAt >= LONG_CONTENT_WAIT_MS) void flushLongContent();
  } else if (contentTimer === null) contentTimer = setTimeout(flushPendingContent, CONTENT_FLUSH_MS);
}

let longFlush: Promise<void> | null = null;

/** Long content is read ahead in slices, then written in a gap of the typing; one such write at a time. */
function flushLongContent(): Promise<void> {
  longFlush ??= (async () => {
    try {
      await pendingContent?.prepare?.();
      await typingGap();
      flushPendingContent();
    } finally {
      longFlush = null;
    }
  })();
  return longFlush;
}

// Under a benchmark that asks for it (`window.__proselaneMeasures`), the write's steps as the page's measures.
function step<T>(name: string, run: () => T): T {
  if ((globalThis as { __proselaneMeasures?: boolean }).__proselaneMeasures !== true) return run();
  const start = performance.now();
  try {
    return run();
  } finally {
    performance.measure(name, { start });
  }
}

/** Writes pending content to the store at once; nothing when none is pending. */
export function flushPendingContent(): void {
  if (contentTimer !== null) clearTimeout(contentTimer);
  contentTimer = null;
  const pending = pendingContent;
  pendingContent = null;
  if (!pending) return;
  const snapshot = step("content write: read", pending.read);
  if (!snapshot) return;
  lastWritten = { id: pending.id, kind: pending.kind, length: snapshot.html.length };
  const store = useEditorStore.getState();
  step("content write: store", () => {
    if (pending.kind === "scene") store.updateSceneContent(pending.id, snapshot.html, snapshot.wordCount);
    else store.updateSectionContent(pending.id, snapshot.html, snapshot.wordCount);
  });
  step("content write: journal", () => journalContent(pending.kind, pending.id, snapshot.html, snapshot.edit));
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
