// Research files attached to the notebook (copied under "assets/research/"): their types,
// previews and size labels.
export const RESEARCH_DIR = "assets/research";

const MIME_BY_EXTENSION: Record<string, string> = {
  pdf: "application/pdf",
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
  svg: "image/svg+xml",
  html: "text/html",
  htm: "text/html",
  mhtml: "message/rfc822",
  txt: "text/plain",
  md: "text/markdown",
  rtf: "text/rtf",
};

export const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "webp", "gif", "svg"];

/** The last component of a path, whichever separator the platform uses. */
export const baseName = (path: string): string => path.split(/[\\/]/).filter(Boolean).pop() ?? "";

export const extensionOf = (name: string): string => {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
};

export const mimeTypeOf = (name: string): string => MIME_BY_EXTENSION[extensionOf(name)] ?? "application/octet-stream";

export type PreviewCategory = "pdf" | "image" | "web" | "text" | "other";

export function previewCategory(mimeType: string | null | undefined): PreviewCategory {
  if (!mimeType) return "other";
  if (mimeType === "application/pdf") return "pdf";
  if (mimeType.startsWith("image/")) return "image";
  if (mimeType.includes("html") || mimeType === "message/rfc822") return "web";
  if (mimeType.startsWith("text/")) return "text";
  return "other";
}

/** "512 B", "1.5 KB", "3.0 MB"; empty for no size. */
export function formatFileSize(size: number | null | undefined): string {
  if (!size) return "";
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

/** The project path of an attachment's file; null unless its name is a plain file name. */
export function attachmentPath(filename: unknown): string | null {
  if (typeof filename !== "string" || filename === "" || filename === "." || filename === ".." || /[/\\\0]/.test(filename)) return null;
  return `${RESEARCH_DIR}/${filename}`;
}

/** The stored name of a research file attached at `now`. */
export const researchFileName = (name: string, now: number): string => `${now}-${name}`;

