import type { ResolvedStyle } from "@proselane/shared/models/styleDefinition.js";
import { invoke } from "./bridge";

// The program's own commands (no "plugin:" prefix), with the records they take and answer.

export const setFindEnabled = (enabled: boolean) => invoke<void>("set_find_enabled", { enabled });

export const setDuplicateEnabled = (enabled: boolean) => invoke<void>("set_duplicate_enabled", { enabled });

export const openKeyboardShortcuts = () => invoke<void>("open_keyboard_shortcuts");

export const setNativeTelemetryEnabled = (enabled: boolean) =>
  invoke<void>("set_native_telemetry_enabled", { enabled });

/** How a part or chapter heading is written: its label and title, and their layout. */
export interface HeadingData {
  id: string;
  title: string;
  headingLabel: string;
  headingTitle: string;
  headingLayout: string;
  headingSeparator: string;
}

/** One chapter of the book: its heading settings and the HTML of all its scenes. */
export interface ChapterData extends HeadingData {
  headingTitlePage: string;
  subtitle: string;
  content: string;
  partId: string | null;
  ornamentOverrides: Record<string, unknown> | null;
}

export type PartData = HeadingData;

/** A front- or back-matter section. */
export interface SectionData {
  label: string;
  content: string;
  sectionType: string;
}

/** One ornament of the book's ornament library, with its artwork in Base64 when it has any. */
export interface OrnamentData {
  type: string;
  value: string;
  previewText: string;
  defaultSize: number;
  defaultSpacingAbove: string | number | null;
  defaultSpacingBelow: string | number | null;
  imageData?: string;
  imageExt?: string;
  imageWidth?: number;
  imageHeight?: number;
}

/** The book that `generate_pdf` typesets. */
export interface BookData {
  title: string;
  subtitle: string | null;
  author: string | null;
  trimSize: string;
  facingPages: boolean;
  chapters: ChapterData[];
  parts: PartData[];
  frontMatter: SectionData[];
  backMatter: SectionData[];
  /** The resolved print style of every style target, by name. */
  styles: Record<string, ResolvedStyle>;
  ornamentLibrary: Record<string, OrnamentData>;
}

/**
 * Typesets `book` and writes the PDF to `outputPath`; the bytes never come back to the page.
 * Resolves to the warnings of the finished book (fonts that stood in, values replaced by defaults).
 */
export async function generatePdf(book: BookData, outputPath: string, projectPath?: string | null): Promise<string[]> {
  // The project folder is where the pictures placed in the text are read from.
  const args = projectPath ? { book, outputPath, projectPath } : { book, outputPath };
  const answer = await invoke<{ warnings?: unknown } | null>("generate_pdf", args);
  const list = answer && typeof answer === "object" ? answer.warnings : undefined;
  return Array.isArray(list) ? list.filter((w): w is string => typeof w === "string") : [];
}

export interface ChapterScene {
  filename: string;
  content: string;
}

export interface ChapterSceneError {
  filename: string;
  error: string;
}

export interface ChapterBundle {
  metaYaml: string | null;
  scenes: ChapterScene[];
  errors: ChapterSceneError[];
}

/** The rejection value of `readChapterBundle`. */
export type ChapterBundleError =
  | { kind: "invalid_path"; detail: string }
  | { kind: "not_a_directory"; path: string }
  | { kind: "read_dir_failed"; path: string; error: string };

interface ChapterBundleReply {
  meta_yaml?: string | null;
  scenes?: unknown;
  errors?: unknown;
}

/** Reads a chapter folder in one call; rejects with a `ChapterBundleError` as sent. */
export async function readChapterBundle(projectPath: string, chapterDirname: string): Promise<ChapterBundle> {
  const reply = await invoke<ChapterBundleReply | null>("read_chapter_bundle", { projectPath, chapterDirname });
  return {
    metaYaml: reply?.meta_yaml ?? null,
    scenes: Array.isArray(reply?.scenes) ? (reply.scenes as ChapterScene[]) : [],
    errors: Array.isArray(reply?.errors) ? (reply.errors as ChapterSceneError[]) : [],
  };
}

/** The project the page has open, kept by the program while the page's process lives and after it dies. */
export const sessionOpenProject = (path: string | null) => invoke<void>("session_open_project", { path });

/** The project that was open when the previous page of this run went away, or null. */
export const sessionReopen = () => invoke<string | null>("session_reopen");

/**
 * A text the journal holds as the scene file it was built from: the file's text as read, the
 * length and `contentFingerprint` of the HTML the open made of it, and the changes since.
 */
export interface JournalSource {
  file: string;
  fingerprint: string;
  length: number;
  changes: { at: number; removed: number; text: string }[];
}

/** An item's newest text in the journal: its HTML, or its `source`. */
export interface JournalEntry {
  html?: string;
  source?: JournalSource;
  seq: number;
}

/** Keeps the newest text of a scene or section handed to the store and not yet saved. */
export const journalWrite = (project: string, scene: string, html: string, seq: number) =>
  invoke<void>("journal_write", { project, scene, html, seq });

/**
 * The text of the scene file at `file` (read with the fingerprint `expect`), whose HTML has
 * `length` units and the fingerprint `fingerprint`, as the journal's text at `seq`: the program
 * copies the file into the journal. Rejects when the file changed since it was read.
 */
export interface JournalFileBase {
  seq: number;
  file: string;
  expect: string;
  fingerprint: string;
  length: number;
}
export const journalWriteFromFile = (project: string, scene: string, base: JournalFileBase) =>
  invoke<void>("journal_write", { project, scene, ...base });

/** What a write changed in the text the journal holds at `base`: `removed` UTF-16 units at `at` gave way to `text`, leaving `length`. */
export interface JournalChange {
  seq: number;
  base: number;
  at: number;
  removed: number;
  text: string;
  length: number;
}

/** Applies a change to the text of a scene or section the journal holds; rejects when it holds another text. */
export const journalChange = (project: string, scene: string, change: JournalChange) =>
  invoke<void>("journal_change", { project, scene, ...change });

export const journalRead = (project: string) => invoke<{ scenes: Record<string, JournalEntry> }>("journal_read", { project });

/**
 * Moves the named entries out of the journal, as they are, into the project's file of texts kept
 * aside, where no later write or clear reaches them; answers that file's path.
 */
export const journalSetAside = (project: string, scenes: string[]) => invoke<{ file: string }>("journal_set_aside", { project, scenes });

/** Drops the journal's entries written at or before `upTo`. */
export const journalClear = (project: string, upTo: number) => invoke<void>("journal_clear", { project, upTo });
