// Where ornament image files live, and the checks that keep paths from project and settings
// data inside their folders before anything is read, shown or deleted.

/** The project folder of imported ornament images. */
export const PROJECT_ORNAMENT_DIR = "assets/ornaments";
/** The folder of global ornament images inside the application-data folder. */
export const GLOBAL_ORNAMENT_DIR = "ornaments";

/** A plain file name: no separators, no "." or "..", no drive or control characters. */
export function isPlainFileName(name: string): boolean {
  return (
    name.length > 0 &&
    name !== "." &&
    name !== ".." &&
    !/[/\\:]/.test(name) &&
    // eslint-disable-next-line no-control-regex
    !/[\u0000-\u001f]/.test(name)
  );
}

/**
 * Whether a project-relative ornament path names a file directly inside "assets/ornaments/";
 * absolute paths, ".." and backslash tricks are refused.
 */
export function isSafeProjectOrnamentPath(path: unknown): path is string {
  if (typeof path !== "string") return false;
  const prefix = `${PROJECT_ORNAMENT_DIR}/`;
  return path.startsWith(prefix) && isPlainFileName(path.slice(prefix.length));
}

/** Whether an absolute path names a file directly inside the global ornament folder. */
export function isSafeGlobalOrnamentPath(path: unknown, globalDir: string): path is string {
  if (typeof path !== "string" || !globalDir) return false;
  const dir = globalDir.replace(/\\/g, "/").replace(/\/+$/, "");
  const normalized = path.replace(/\\/g, "/");
  return normalized.startsWith(`${dir}/`) && isPlainFileName(normalized.slice(dir.length + 1));
}

/** The text after the last dot, lower-cased; empty when there is none. */
export function fileExtension(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The web view's address of a file of the project folder (the shell's asset protocol). */
export function projectAssetUrl(projectPath: string, relativePath: string): string {
  return `asset://localhost/${encodeURIComponent(`${projectPath}/${relativePath}`)}`;
}

/** "<id>.<extension>" when both make a plain file name, else null. */
export function ornamentFileName(id: string, extension: string): string | null {
  const name = extension ? `${id}.${extension}` : id;
  return isPlainFileName(id) && isPlainFileName(name) ? name : null;
}
