// Naming, identifiers and the project.json model of a project folder.

export const PROJECT_FILE_NAME = "project.json";
export const PROJECT_FORMAT_VERSION = "2.0";
export const TXN_FILE_NAME = "proselane-txn.json";
/** The lock of a project open in a program (written by the native side). */
export const LOCK_FILE_NAME = "proselane-lock.json";
export const UNASSIGNED_DIR = "_unassigned";

const ID_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
const ID_LENGTH = 21;

/** A 21-character random identifier over the URL-safe alphabet. */
export function createId(): string {
  const bytes = new Uint8Array(ID_LENGTH);
  crypto.getRandomValues(bytes);
  let id = "";
  // 64 symbols: the low six bits of a byte are uniform.
  for (const byte of bytes) id += ID_ALPHABET[byte & 63];
  return id;
}

/** ISO 8601 UTC time with milliseconds. */
export const isoNow = (date: Date = new Date()): string => date.toISOString();

/** Lower-case ASCII slug; letters outside ASCII are dropped, not transliterated. */
export function slugify(text: string): string {
  return String(text ?? "")
    .toLowerCase()
    .trim()
    .replace(/\s+/g, "-")
    .replace(/[^a-z0-9_-]/g, "")
    .replace(/-{2,}/g, "-")
    .replace(/^-+|-+$/g, "");
}

/** The 1-based position, zero-padded to at least three digits. */
export const orderPrefix = (index: number): string => String(index + 1).padStart(3, "0");

export function sceneFileName(index: number, title: string | null | undefined): string {
  return `${orderPrefix(index)}--${slugify(title ?? "") || "untitled"}.md`;
}

export const sectionFileName = (index: number, type: string): string => `${orderPrefix(index)}--${type}.md`;

/** First free name among `taken`: base, base-2, base-3, … */
export function uniqueName(base: string, taken: ReadonlySet<string>): string {
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(`${base}-${n}`)) n++;
  return `${base}-${n}`;
}

/** Folder name of a chapter, unique among `taken` (the other chapters' folders). */
export function chapterFolderName(
  title: string | null | undefined,
  chapterType: string | null | undefined,
  taken: ReadonlySet<string>,
): string {
  const base = slugify(title ?? "") || slugify(chapterType ?? "") || "chapter";
  // The unassigned-scenes folder is reserved.
  const reserved = new Set(taken);
  reserved.add(UNASSIGNED_DIR);
  return uniqueName(base, reserved);
}

export const notebookItemFileName = (title: string | null | undefined, id: string): string =>
  `${slugify(title ?? "") || "item"}-${id.slice(0, 6)}.json`;

export const chatFileName = (id: string): string => `chat-${id.slice(0, 8)}.json`;

const STALE_TEMP = /\.pl-tmp(-\d+-[a-z0-9]+)?$/;

/** Whether a file name is a left-over atomic-write temporary. */
export const isStaleTempFile = (name: string): boolean => STALE_TEMP.test(name);

// ---- project.json model ----

export interface SectionEntry {
  type: string;
  id: string;
  file: string;
}

export interface SceneEntry {
  type: "scene";
  id: string;
  file: string;
}

export interface ChapterEntry {
  type: "chapter";
  id: string;
  dir: string;
  children: SceneEntry[];
}

export interface PartEntry {
  type: "part";
  id: string;
  title: string;
  createdAt: string;
  modifiedAt: string;
  children: ChapterEntry[];
}

export interface UnassignedEntry {
  type: "_unassigned";
  children: SceneEntry[];
}

export type BodyEntry = PartEntry | ChapterEntry | UnassignedEntry;

export interface ProjectStructure {
  frontMatter: SectionEntry[];
  body: BodyEntry[];
  backMatter: SectionEntry[];
}

export interface AutoBackupSettings {
  enabled: boolean;
  directory: string;
  intervalMinutes: number;
  maxBackups: number;
}

export interface ProjectAiSettings {
  mode: string;
  [key: string]: unknown;
}

/** Per-project settings; members are present only under the rules of their writers. */
export interface ProjectSettings {
  ai?: ProjectAiSettings;
  spellCheckEnabled?: false;
  continuousScrollEnabled?: false;
  sceneMarkersEnabled?: false;
  trimSize?: string;
  facingPages?: true;
  sceneHeaderOrder?: unknown;
  sceneHeaderVisibility?: unknown;
  showSceneNumbers?: true;
  sidebarWidth?: number;
  sidebarCollapsed?: true;
  collapsedPartIds?: string[];
  expandedNavGroup?: string | null;
  typewriterScrolling?: true;
  focusHighlight?: "paragraph" | "sentence";
  activeView?: string;
  activeChapterId?: string;
  activeSceneId?: string;
  labels?: unknown;
  activeTemplateId?: string;
  styleOverrides?: Record<string, unknown>;
  customOrnaments?: unknown[];
  notebookFolders?: unknown[];
  plotGrid?: { plotlines: unknown[]; beats: Record<string, unknown> };
  writingGoals?: unknown;
  autoBackup?: AutoBackupSettings;
  cloudSync?: boolean;
  cloudSyncWarningSnoozed?: true;
  [key: string]: unknown;
}

export interface ProjectJson {
  id: string;
  title: string;
  subtitle?: string | null;
  author?: string | null;
  genre?: string | null;
  modified: string;
  version: string;
  settings: ProjectSettings;
  structure: ProjectStructure;
}

export const DEFAULT_AUTO_BACKUP: Readonly<AutoBackupSettings> = {
  enabled: true,
  directory: "",
  intervalMinutes: 30,
  maxBackups: 10,
};

/** The marker of a running or interrupted multi-file operation. */
export interface TransactionMarker {
  startedAt: string;
  operation: string;
  chapterIdSuffix?: string;
  partIdSuffix?: string;
  [key: string]: unknown;
}

/**
 * Two-space JSON without a trailing newline. Functions are dropped; an object met
 * again while it is still being written (a cycle) is dropped with a warning.
 */
export function serializeProjectJson(value: unknown): string {
  const open: object[] = [];
  return JSON.stringify(
    value,
    function (this: unknown, key: string, current: unknown) {
      if (typeof current === "function") return undefined;
      if (current === null || typeof current !== "object") return current;
      // `this` is the holder; everything on the stack after it has been closed.
      while (open.length > 0 && open[open.length - 1] !== this) open.pop();
      if (open.includes(current)) {
        console.warn("writeProjectJson: circular reference at key:", key);
        return undefined;
      }
      open.push(current);
      return current;
    },
    2,
  );
}
