// What the page hands to the program so that a dying page process loses nothing: the open
// project (reopened by the page that follows) and a journal of the text the editor wrote to the
// store and no save has covered yet (replayed, saved and dropped on the next open).
import { create } from "zustand";
import {
  type JournalChange,
  type JournalEntry,
  type JournalFileBase,
  journalChange,
  journalClear,
  journalRead,
  journalSetAside,
  journalWrite,
  journalWriteFromFile,
  sessionOpenProject,
  sessionReopen,
} from "../platform/commands";
import { errorMessage } from "../platform/errors";
import { contentFingerprint, contentFingerprintInTurns } from "../platform/fs";
import { type Splice, type TextEdit, applySplice, applySplicesInTurn, spliceBetween, splicesBetween } from "../utils/textSplice";
import { typingGap } from "../utils/typingGap";
import { countWordsInHtmlText } from "../utils/wordCount";

/**
 * The journal takes a text whole once, then only what each write changed in it. A whole text at
 * least this long is journaled in a gap of the typing, at most `LONG_JOURNAL_WAIT_MS` after it
 * reached the store (each such message holds the page and the program's own thread for tens of
 * milliseconds and more); the first time, not at all when a save that writes it begins first.
 */
export const LONG_JOURNAL_CHARS = 256 * 1024;
export const LONG_JOURNAL_WAIT_MS = 3000;

export interface RecoveryPort {
  openProject(path: string | null): Promise<void>;
  reopen(): Promise<string | null>;
  write(project: string, key: string, html: string, seq: number): Promise<void>;
  /** Takes the text the open built from a scene file as the item's text (the program copies the file). */
  writeFromFile?(project: string, key: string, base: JournalFileBase): Promise<void>;
  /** Applies a change to the text the journal holds at `change.base`; rejects when it holds another. */
  change(project: string, key: string, change: JournalChange): Promise<void>;
  read(project: string): Promise<{ scenes: Record<string, JournalEntry> }>;
  clear(project: string, upTo: number): Promise<void>;
  /** Moves entries out of the journal into a file of texts kept aside; that file's path. */
  setAside?(project: string, keys: string[]): Promise<{ file: string }>;
}

interface PersistenceView {
  projectHandle: string | null;
  isSaving: boolean;
  loadingChapters: boolean;
  lastSavedAt: string | null;
  saveError: string | null;
  save(mode: "all"): Promise<unknown>;
  reopenProject(path: string): Promise<boolean>;
  /** A scene the open left out because its file was missing, brought back with the journal's text. */
  restoreMissingScene?(id: string, html: string, wordCount: number): boolean;
}

interface Watched<T> {
  getState(): T;
  subscribe(listener: (state: T, previous: T) => void): () => void;
}

interface EditorView {
  projectTitle?: string;
  activeSceneId?: string | null;
  scenes: { id: string; content?: string }[];
  frontMatter: { id: string; content?: string }[];
  backMatter: { id: string; content?: string }[];
  updateSceneContent(id: string, html: string, wordCount: number): void;
  updateSectionContent(id: string, html: string, wordCount: number): void;
}

export type ContentKind = "scene" | "section";

export interface RecoveryEnv {
  port: RecoveryPort;
  persistence: Watched<PersistenceView>;
  editor: { getState(): EditorView };
  /** Puts replayed text into the open editor when its scene or section is the one shown. */
  replaceOpen?(kind: ContentKind, id: string, html: string): void;
  /** The HTML an open of `project` makes of a scene file's text, as `sceneFileRead` was given it. */
  sceneHtml?(project: string, file: string): string;
}

type Recorder = (kind: ContentKind, id: string, html: string, edit?: TextEdit) => void;
let recorder: Recorder | null = null;

/** Hands every content write of the editor to `record` as well (the recovery journal), and its reads of what it opened to `opened`. */
export function setContentJournal(record: Recorder | null, opened: OpenedText | null = null): void {
  recorder = record;
  openedText = opened;
}

/** The editor's HTML of an opened text, with the number of its read when its next write goes on from it. */
export type OpenedRead = () => string | { html: string; read?: number };
type OpenedText = (kind: ContentKind, id: string, opened: string, read: OpenedRead) => void;
let openedText: OpenedText | null = null;
let editorHtml: ((html: string) => string) | null = null;

/** How the editor builds the HTML it writes of a text it opens (set by the page at its start). */
export function setEditorHtml(build: ((html: string) => string) | null): void {
  editorHtml = build;
}

/** Called by the editor once it has read all of `opened`: `read` gives the HTML it writes of it. */
export function journalOpenedText(kind: ContentKind, id: string, opened: string, read: OpenedRead): void {
  if (heldReads) {
    heldReads.push(() => journalOpenedText(kind, id, opened, read));
    return;
  }
  openedReads++;
  openedText?.(kind, id, opened, read);
}

let openedReads = 0;
let heldReads: (() => void)[] | null = null;
/** Holds the editor's reads of opened texts back until released (a test types before them). */
export function holdOpenedReads(hold: boolean): void {
  if (hold) heldReads ??= [];
  else {
    const held = heldReads ?? [];
    heldReads = null;
    for (const read of held) read();
  }
}
/** How many opened texts the editor has read whole (a test waits for a long scene's before it types). */
export function openedTextsRead(): number {
  return openedReads;
}

/** The HTML the editor writes of a text it opens; throws before the editor's build is known. */
export function editorHtmlOf(html: string): string {
  if (!editorHtml) throw new Error("the editor's build of HTML is not known yet");
  return editorHtml(html);
}

/** Called by the editor's buffers with each content write, and how the editor's read made it. */
export function journalContent(kind: ContentKind, id: string, html: string, edit?: TextEdit): void {
  recorder?.(kind, id, html, edit);
}

/** What the author is told after a recovery; null when there is nothing to tell. */
export const useRecoveryNotice = create<{ text: string | null; dismiss(): void }>()((set) => ({
  text: null,
  dismiss: () => set({ text: null }),
}));

const scenesWord = (n: number) => `${n} ${n === 1 ? "scene" : "scenes"}`;

export function recoveryNoticeText(title: string | null, restored: number, afterPageCrash: boolean): string | null {
  const kept = restored > 0 ? `The unsaved text of ${scenesWord(restored)} was restored from the recovery journal and saved.` : "";
  if (!afterPageCrash) return restored > 0 ? `The program stopped before your last changes were saved. ${kept}` : null;
  const name = title ? `“${title}”` : "Your project";
  return `The window's page stopped unexpectedly and was reloaded. ${name} was opened again.${kept ? ` ${kept}` : ""}`;
}

/** Shows the notice; the page's log keeps it too (the program writes that log out when asked to). */
function tell(text: string): void {
  console.info(`[recovery] ${text}`);
  useRecoveryNotice.setState({ text });
}

const warn = (what: string) => (error: unknown) => console.warn(`[recovery] ${what} failed:`, error);

/** A scene file as an open read it, the HTML it made of it, and the HTML the editor writes of that once it read it. */
interface OpenedFile {
  project: string;
  path: string;
  text: string;
  html: string;
  base?: string;
  /** The editor's read that made `base`, when its next write goes on from it. */
  baseRead?: number;
}

export function createPageRecovery(env: RecoveryEnv) {
  const { port, persistence, editor } = env;
  let lastSeq = 0;
  let coveredBySave = 0;
  let resuming = false;
  let lastRestored = 0;
  // What the last replay could not restore, told with what follows it.
  let unappliedNotice: string | null = null;
  function tellAfterReplay(text: string | null): void {
    const told = [text, unappliedNotice].filter((t) => t !== null).join(" ");
    unappliedNotice = null;
    if (told) tell(told);
  }

  /** Rising numbers across pages of a run and across runs: the time in microseconds, never repeated. */
  const nextSeq = () => (lastSeq = Math.max(lastSeq + 1, Date.now() * 1000));

  // Long texts waiting for a gap in the typing, the newest of each item, with the wait that writes it.
  const waitingLong = new Map<string, { project: string; html: string; wait: number; read?: number }>();
  let waits = 0;

  // What the program's journal holds of each item as this page sent it: the text, its sequence
  // number, the editor's read it was (when known), the whole write it follows from, and, for a
  // text taken from its scene file, whether the program took it (the changes wait for that).
  const held = new Map<string, { project: string; html: string; seq: number; read?: number; whole: number; taken?: Promise<boolean> }>();
  let wholes = 0;

  // The long scenes' and sections' files as the open read them, until the journal takes the text from one.
  const opened = new Map<string, OpenedFile>();

  /** Called by the open with each scene's or section's file it read and the HTML it made of it. */
  function sceneFileRead(project: string, id: string, path: string, text: string, html: string, kind: ContentKind = "scene"): void {
    if (html.length >= LONG_JOURNAL_CHARS && port.writeFromFile) opened.set(`${kind}:${id}`, { project, path, text, html });
  }

  /**
   * Called by the editor with the text it opened, read whole: the base, when it is what the open
   * made of its file. Typed into before this came, the item's newest text waits for its gap (or a
   * running save took it): the journal takes the file now and that text as a change from it.
   */
  function editorOpened(kind: ContentKind, id: string, text: string, read: OpenedRead): void {
    const key = `${kind}:${id}`;
    const file = opened.get(key);
    if (!file || file.base !== undefined || file.html !== text) return;
    const base = read();
    file.base = typeof base === "string" ? base : base.html;
    file.baseRead = typeof base === "string" ? undefined : base.read;
    const newest = waitingLong.get(key) ?? heldBySave.get(key);
    if (!newest || newest.project !== file.project || held.has(key) || persistence.getState().projectHandle !== file.project) return;
    waitingLong.delete(key);
    opened.delete(key);
    takeFromFile(key, file, file.base, file.baseRead);
    // One change for each stretch typed into: the last first, so that the places before it hold.
    const splices = splicesBetween(file.base, newest.html);
    // Each change is held as the text it makes; the editor's next read builds on the last only if it is the newest.
    let made = file.base;
    for (let i = splices.length - 1; i >= 0; i--) {
      made = applySplice(made, splices[i]!);
      sendChange(file.project, key, held.get(key)!, made, splices[i]!, i === 0 && made === newest.html ? newest.read : undefined);
    }
  }

  /**
   * Journals the text the open built from the item's file without sending it: the program copies
   * the file, and the changes from it follow once it has; if it cannot, the newest text goes whole.
   */
  function takeFromFile(key: string, file: OpenedFile, base: string, read?: number): void {
    const seq = nextSeq();
    const whole = ++wholes;
    const taken = Promise.all([contentFingerprintInTurns(file.text), contentFingerprintInTurns(base)])
      .then(([expect, fingerprint]) => port.writeFromFile!(file.project, key, { seq, file: file.path, expect, fingerprint, length: base.length }))
      .then(
        () => true,
        (error: unknown) => {
          warn("journal write from the scene file")(error);
          const now = held.get(key);
          if (now?.whole !== whole) return false;
          held.delete(key);
          recordWhole(now.project, key, now.html, now.read);
          return false;
        },
      );
    held.set(key, { project: file.project, html: base, seq, read, whole, taken });
  }

  /** Sends `html` whole; the changes after it build on it. */
  function sendWhole(project: string, key: string, html: string, read?: number): Promise<void> {
    const seq = nextSeq();
    const whole = ++wholes;
    held.set(key, { project, html, seq, read, whole });
    return port.write(project, key, html, seq).catch((error: unknown) => {
      if (held.get(key)?.whole === whole) held.delete(key);
      warn("journal write")(error);
    });
  }

  /** Journals `html` whole: a long text in a gap of the typing, the newest only. */
  function recordWhole(project: string, key: string, html: string, read?: number): void {
    if (html.length < LONG_JOURNAL_CHARS) {
      waitingLong.delete(key);
      void sendWhole(project, key, html, read);
      return;
    }
    const queued = waitingLong.get(key);
    waitingLong.set(key, { project, html, wait: queued?.wait ?? ++waits, read });
    if (!queued) writeInGap(key, LONG_JOURNAL_WAIT_MS, waits);
  }

  /**
   * Journals the text the editor has just written to the store: once the program holds an
   * earlier text of the item, only the stretch that changed (told by the editor's read when it
   * made this text from the one held, else found by comparing the two).
   */
  function record(kind: ContentKind, id: string, html: string, edit?: TextEdit): void {
    const project = persistence.getState().projectHandle;
    if (!project) return;
    const key = `${kind}:${id}`;
    const file = opened.get(key);
    // Until the editor has read the opened text the file waits: the text goes whole unless that read comes first.
    if (held.get(key)?.project !== project && file?.project === project) {
      if (file.base !== undefined) {
        opened.delete(key);
        takeFromFile(key, file, file.base, file.baseRead);
      }
    } else opened.delete(key);
    const known = held.get(key);
    if (!known || known.project !== project) {
      recordWhole(project, key, html, edit?.read);
      return;
    }
    const splice =
      edit && known.read !== undefined && edit.read === known.read
        ? null
        : edit?.splice && edit.from !== undefined && edit.from === known.read
          ? edit.splice
          : spliceBetween(known.html, html);
    if (splice) sendChange(project, key, known, html, splice, edit?.read);
  }

  /** Sends the change that makes `html` of the text the program holds (`known`). */
  function sendChange(project: string, key: string, known: NonNullable<ReturnType<typeof held.get>>, html: string, splice: Splice, read?: number): void {
    const seq = nextSeq();
    held.set(key, { ...known, html, seq, read });
    const change = { ...splice, seq, base: known.seq, length: html.length };
    const sent = known.taken ? known.taken.then((ok) => (ok ? port.change(project, key, change) : undefined)) : port.change(project, key, change);
    sent.catch((error: unknown) => {
      // The program holds another text (a new program, or a write lost): the newest goes whole.
      const now = held.get(key);
      if (now?.whole !== known.whole) return;
      held.delete(key);
      warn("journal change")(error);
      recordWhole(now.project, key, now.html, now.read);
    });
  }

  /**
   * Writes the newest waiting text of `key` after `waitMs`, in a gap of the typing, unless a save
   * took it meanwhile; a text that came after such a save waits its own time.
   */
  function writeInGap(key: string, waitMs: number, wait: number): void {
    void new Promise((resolve) => setTimeout(resolve, waitMs))
      .then(typingGap)
      .then(() => {
        const entry = waitingLong.get(key);
        if (entry?.wait !== wait) return;
        waitingLong.delete(key);
        if (entry) return sendWhole(entry.project, key, entry.html, entry.read);
      });
  }

  // The long texts a running save writes instead of the journal: the store held each when the save began.
  let heldBySave = new Map<string, { project: string; html: string; wait: number; read?: number }>();
  const takenOnce = new Set<string>();

  /** Follows the open project, and drops what each successful save covered. */
  function watch(): () => void {
    return persistence.subscribe((s, prev) => {
      if (s.projectHandle !== prev.projectHandle) {
        coveredBySave = 0;
        held.clear();
        takenOnce.clear();
        for (const [key, file] of opened) if (file.project !== s.projectHandle) opened.delete(key);
        void port.openProject(s.projectHandle).catch(warn("session"));
      }
      // What was journaled before a save began is in what it writes.
      // A save takes over an item's long text once: the next one waits for its gap whatever
      // saves begin, so that the journal holds the text and takes each later write's change.
      // The taken text keeps its wait: a save that has not written it by then leaves it to the journal.
      if (s.isSaving && !prev.isSaving) {
        coveredBySave = lastSeq;
        heldBySave = new Map();
        for (const [key, entry] of waitingLong) {
          if (takenOnce.has(key)) continue;
          takenOnce.add(key);
          heldBySave.set(key, entry);
        }
      }
      if (!s.isSaving && prev.isSaving) {
        const upTo = coveredBySave;
        coveredBySave = 0;
        // A save that did not write them leaves the held texts to the journal.
        const taken = heldBySave;
        heldBySave = new Map();
        if (s.saveError || s.lastSavedAt === prev.lastSavedAt) {
          for (const [key, entry] of taken) {
            const waiting = waitingLong.get(key);
            if ((waiting && waiting !== entry) || held.get(key)?.project === entry.project) continue;
            waitingLong.set(key, { ...entry, wait: ++waits });
            writeInGap(key, 0, waits);
          }
        } else {
          for (const [key, entry] of taken) {
            // Written: the journal need not take it; a file the save wrote is no longer the one the open read.
            if (waitingLong.get(key) === entry) waitingLong.delete(key);
            opened.delete(key);
          }
        }
        if (s.projectHandle && upTo > 0 && !s.saveError && s.lastSavedAt !== prev.lastSavedAt) {
          void port.clear(s.projectHandle, upTo).catch(warn("journal clear"));
        }
      }
    });
  }

  /** Waits until an open has read every chapter, so that every scene of the journal can be found. */
  function chaptersRead(): Promise<void> {
    if (!persistence.getState().loadingChapters) return Promise.resolve();
    return new Promise((resolve) => {
      const stop = persistence.subscribe((s) => {
        if (s.loadingChapters) return;
        stop();
        resolve();
      });
    });
  }

  /** Puts the journal's text of the project back into the store; answers how many items it restored. */
  async function replay(project: string): Promise<number> {
    await chaptersRead();
    let scenes: Record<string, JournalEntry>;
    try {
      scenes = (await port.read(project)).scenes ?? {};
    } catch (error) {
      warn("journal read")(error);
      return 0;
    }
    const entries = Object.entries(scenes);
    if (entries.length === 0) return 0;
    const upTo = Math.max(...entries.map(([, e]) => e.seq));
    let restored = 0;
    const unapplied: string[] = [];
    for (const [key, entry] of entries) {
      const [kind, id] = [key.slice(0, key.indexOf(":")), key.slice(key.indexOf(":") + 1)];
      const html = textOf(project, entry);
      if (html === null) {
        unapplied.push(key);
        continue;
      }
      const s = editor.getState();
      const list = kind === "scene" ? s.scenes : kind === "section" ? [...s.frontMatter, ...s.backMatter] : [];
      const item = list.find((x) => x.id === id);
      const words = countWordsInHtmlText(html);
      // The program keeps the entry's text past the save's clear: the first change builds on it.
      const base = () => {
        if (persistence.getState().projectHandle === project) held.set(key, { project, html, seq: entry.seq, whole: ++wholes });
      };
      if (!item) {
        // A program stopped while it wrote the scene's file again leaves the scene out at the next open.
        if (kind === "scene" && persistence.getState().restoreMissingScene?.(id, html, words)) {
          restored += 1;
          base();
        }
        continue;
      }
      base();
      if ((item.content ?? "") === html) continue;
      if (kind === "scene") s.updateSceneContent(id, html, words);
      else s.updateSectionContent(id, html, words);
      env.replaceOpen?.(kind as ContentKind, id, html);
      restored += 1;
    }
    // Kept as it is for a later version or a hand: none of it is taken as if it fitted. Out of
    // the journal first, or the next save's clear (or typing in that scene) would drop it.
    let keptIn: string | null = null;
    if (unapplied.length > 0 && port.setAside) {
      try {
        keptIn = (await port.setAside(project, unapplied)).file;
      } catch (error) {
        warn("journal set aside")(error);
      }
    }
    if (unapplied.length > 0) unappliedNotice = `The recovery journal holds the unsaved text of ${scenesWord(unapplied.length)} that could not be restored exactly; it was kept as it is${keptIn ? ` in “${keptIn}”` : ""} and nothing of it was put into your project.`;
    if (restored > 0) {
      try {
        await persistence.getState().save("all");
      } catch (error) {
        // The journal stays until a save has written its text.
        warn("save of the restored text")(error);
        return restored;
      }
    }
    if (unapplied.length === 0 || keptIn) await port.clear(project, upTo).catch(warn("journal clear"));
    return restored;
  }

  /**
   * An entry's text: its HTML, or the HTML built again from its scene file with the changes since
   * made to it; null when that build is not the text the changes were made to.
   */
  function textOf(project: string, entry: JournalEntry): string | null {
    if (!entry.source) return entry.html ?? null;
    const { file, fingerprint, length, changes } = entry.source;
    let html: string;
    try {
      html = env.sceneHtml?.(project, file) ?? "";
    } catch (error) {
      warn("the scene file's build")(error);
      return null;
    }
    if (html.length !== length || contentFingerprint(html) !== fingerprint) return null;
    html = applySplicesInTurn(html, changes);
    return html;
  }

  /** After an open of a folder that was moved while open here: the text journaled at its old place, saved in the new one. */
  async function bringAlong(from: string): Promise<void> {
    const restored = await replay(from);
    const title = editor.getState().projectTitle;
    tellAfterReplay(restored === 0 ? null : `${title ? `“${title}”` : "This project"} was moved while it was open. The text of ${scenesWord(restored)} written since it moved was kept and is now saved in its new folder.`);
  }

  /** Drops the journal of a folder the open project left, once its text was written elsewhere. */
  function dropJournal(project: string): void {
    void port.clear(project, Number.MAX_SAFE_INTEGER).catch(warn("journal clear"));
  }

  /** Called with the project once it is loaded: replays its journal and tells the author. */
  async function onProjectLoaded(project: string): Promise<void> {
    const restored = await replay(project);
    if (resuming) {
      lastRestored = restored;
      return;
    }
    const text = recoveryNoticeText(editor.getState().projectTitle ?? null, restored, false);
    tellAfterReplay(text);
  }

  /** At the start of a page: reopens the project the previous page of this run had open. */
  async function resume(): Promise<boolean> {
    let path: string | null = null;
    try {
      path = await port.reopen();
    } catch (error) {
      warn("session")(error);
    }
    if (!path) return false;
    console.warn("[recovery] the previous page went away with a project open; reopening", path);
    resuming = true;
    lastRestored = 0;
    let opened = false;
    try {
      opened = await persistence.getState().reopenProject(path);
    } catch (error) {
      console.error("[recovery] reopening failed:", errorMessage(error));
    } finally {
      resuming = false;
    }
    if (opened) tellAfterReplay(recoveryNoticeText(editor.getState().projectTitle ?? null, lastRestored, true)!);
    return opened;
  }

  return { record, watch, replay, resume, onProjectLoaded, dropJournal, bringAlong, sceneFileRead, editorOpened };
}

export const liveRecoveryPort: RecoveryPort = {
  openProject: sessionOpenProject,
  reopen: sessionReopen,
  write: journalWrite,
  writeFromFile: journalWriteFromFile,
  change: journalChange,
  read: journalRead,
  clear: journalClear,
  setAside: journalSetAside,
};
