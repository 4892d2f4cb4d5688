// Files the notebook copies into the project: research attachments and dropped images.
import type { Editor } from "@tiptap/core";
import { baseName, mimeTypeOf, researchFileName, RESEARCH_DIR } from "../../services/notebook/attachments";
import { type FileSystem, fileSystem } from "../../services/project/fileSystem";
import { useNotebookStore } from "../../stores/notebookStore";
import { projectDirectories, usePersistenceStore } from "../../stores/persistenceStore";
import { storeProjectImage } from "../editor/imageAssets";

/** Reads a file the user picked or dropped, by its absolute path. */
function readPicked(fs: FileSystem, path: string): Promise<Uint8Array> {
  const slash = path.lastIndexOf("/");
  return fs.readBinaryFile(path.slice(0, slash) || "/", path.slice(slash + 1));
}

/** Picks a research file, copies it to "assets/research/<ms>-<name>" and adds its item to the active folder. */
export async function attachResearchFile(fs: FileSystem = fileSystem, now: () => number = Date.now): Promise<string | null> {
  try {
    const chosen = await projectDirectories.openResearchFile();
    const project = usePersistenceStore.getState().projectHandle;
    if (!chosen || !project) return null;
    const path = chosen.replace(/\\/g, "/");
    const bytes = await readPicked(fs, path);
    const name = baseName(path);
    const filename = researchFileName(name, now());
    await fs.ensureDirectory(project, RESEARCH_DIR);
    await fs.writeBinaryFile(project, `${RESEARCH_DIR}/${filename}`, bytes);
    const nb = useNotebookStore.getState();
    return nb.addAttachmentItem(nb.activeFolderId, { filename, originalName: name, mimeType: mimeTypeOf(name), size: bytes.length });
  } catch (error) {
    console.error("Failed to attach file:", error);
    return null;
  }
}

/** Copies a dropped image into "assets/images/" under a free name and inserts it at `pos`. */
export async function insertDroppedImage(editor: Editor, path: string, pos: number, fs: FileSystem = fileSystem): Promise<void> {
  try {
    const project = usePersistenceStore.getState().projectHandle;
    if (!project) return;
    const normal = path.replace(/\\/g, "/");
    const stored = await storeProjectImage(project, normal, await readPicked(fs, normal), fs);
    editor.chain().focus().insertContentAt(pos, { type: "image", attrs: { src: stored.url, alt: stored.fileName } }).scrollIntoView().run();
  } catch (error) {
    console.error("Failed to insert dropped image:", error);
  }
}
