import { invoke } from "./bridge";

// The program's own commands (no "plugin:" prefix).

export const setFindEnabled = (enabled: boolean) => invoke<void>("set_find_enabled", { enabled });

export const setDuplicateEnabled = (enabled: boolean) => invoke<void>("set_duplicate_enabled", { enabled });

export const openKeyboardShortcuts = () => invoke<void>("open_keyboard_shortcuts");

export const setNativeTelemetryEnabled = (enabled: boolean) =>
  invoke<void>("set_native_telemetry_enabled", { enabled });

/** Typesets `book` and writes the PDF to `outputPath`; the bytes never come back to the page. */
export const generatePdf = (book: object, outputPath: string) => invoke<void>("generate_pdf", { book, outputPath });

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
