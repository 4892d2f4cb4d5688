import { openDialog } from "../../platform";
import { normalizePath } from "../project/fileSystem";

/** The native open dialog for one ornament image; the chosen path, or null. */
export async function openImageFile(): Promise<string | null> {
  try {
    const path = await openDialog({
      title: "Import Ornament Image",
      multiple: false,
      filters: [{ name: "Images", extensions: ["svg", "png", "jpg", "jpeg", "webp"] }],
    });
    return typeof path === "string" && path ? normalizePath(path) : null;
  } catch (error) {
    console.error("Failed to open image file:", error);
    return null;
  }
}
