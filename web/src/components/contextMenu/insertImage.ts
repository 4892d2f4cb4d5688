// The menu's "Image" entry: a picked file is copied into the project's "assets/images" and
// inserted at the cursor. A file of the same name that holds other bytes is never replaced:
// the copy gets the first free name "name-2.ext", "name-3.ext"…
import type { Editor } from "@tiptap/core";
import { type FileSystem, fileSystem, getAssetUrl } from "../../services/project/fileSystem";
import { projectDirectories, usePersistenceStore } from "../../stores/persistenceStore";

export const IMAGE_FOLDER = "assets/images";

const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);

function splitName(name: string): [string, string] {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
}

/** The name under which the bytes go into the folder: their own, or the first free variant. */
export async function imageFileName(fs: Pick<FileSystem, "fileExists" | "readBinaryFile">, project: string, name: string, bytes: Uint8Array): Promise<{ name: string; exists: boolean }> {
  const [stem, ext] = splitName(name);
  for (let n = 1; ; n++) {
    const candidate = n === 1 ? name : `${stem}-${n}${ext}`;
    const relative = `${IMAGE_FOLDER}/${candidate}`;
    if (!(await fs.fileExists(project, relative))) return { name: candidate, exists: false };
    if (sameBytes(await fs.readBinaryFile(project, relative), bytes)) return { name: candidate, exists: true };
  }
}

export async function insertImageFromDisk(editor: Editor, fs: FileSystem = fileSystem): Promise<void> {
  try {
    const chosen = await projectDirectories.openImageFile();
    const project = usePersistenceStore.getState().projectHandle;
    if (!chosen || !project) return;
    const slash = chosen.lastIndexOf("/");
    const fileName = chosen.slice(slash + 1);
    const bytes = await fs.readBinaryFile(chosen.slice(0, slash) || "/", fileName);
    await fs.ensureDirectory(project, IMAGE_FOLDER);
    const target = await imageFileName(fs, project, fileName, bytes);
    if (!target.exists) await fs.writeBinaryFile(project, `${IMAGE_FOLDER}/${target.name}`, bytes);
    editor.chain().focus().setImage({ src: getAssetUrl(project, `${IMAGE_FOLDER}/${target.name}`), alt: fileName }).run();
  } catch (error) {
    console.error("Failed to insert image:", error);
  }
}
