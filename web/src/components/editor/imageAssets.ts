// Images placed in the text are copied into the project's "assets/images" folder under a name
// that no other image there uses, so an insert never replaces a picture other content shows.
import { type FileSystem, fileSystem as defaultFileSystem, getAssetUrl } from "../../services/project/fileSystem";

export const IMAGE_FOLDER = "assets/images";

/** `name`, else "stem-2.ext", "stem-3.ext" …: the first that is not taken (compared without case). */
export function freeImageName(name: string, taken: Iterable<string>): string {
  const used = new Set([...taken].map((n) => n.toLowerCase()));
  if (!used.has(name.toLowerCase())) return name;
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot) : "";
  for (let n = 2; ; n++) {
    const candidate = `${stem}-${n}${ext}`;
    if (!used.has(candidate.toLowerCase())) return candidate;
  }
}

/** The last segment of a picked path, with characters that cannot name a file replaced. */
export function imageFileName(path: string): string {
  const last = path.split(/[\\/]/).pop() ?? "";
  const clean = last.replace(/[\u0000-\u001f<>:"|?*]/g, "_").replace(/^\.+/, "");
  return clean === "" ? "image" : clean;
}

export interface StoredImage {
  /** Project-relative path of the stored file. */
  path: string;
  fileName: string;
  /** What the web view loads for it. */
  url: string;
}

/** Writes the image bytes into the project under a free name and returns where they went. */
export async function storeProjectImage(
  projectHandle: string,
  sourcePath: string,
  bytes: Uint8Array,
  fs: FileSystem = defaultFileSystem,
): Promise<StoredImage> {
  await fs.ensureDirectory(projectHandle, IMAGE_FOLDER);
  const existing = await fs.listDirectory(projectHandle, IMAGE_FOLDER);
  const fileName = freeImageName(imageFileName(sourcePath), existing);
  const path = `${IMAGE_FOLDER}/${fileName}`;
  await fs.writeBinaryFile(projectHandle, path, bytes);
  return { path, fileName, url: getAssetUrl(projectHandle, path) };
}
