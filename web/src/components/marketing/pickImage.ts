// The picture picker of the cover editors: one image file through the shell's open dialog.
import { openDialog } from "../../platform/dialog";
import { withDialogCursor } from "../../utils/dialogCursor";

const IMAGE_FILTERS = [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp"] }];

/** The picked file's path, or null when the author cancels. */
export async function pickImage(title: string): Promise<string | null> {
  const picked = await withDialogCursor(() => openDialog({ title, multiple: false, filters: IMAGE_FILTERS }))();
  return typeof picked === "string" ? picked : null;
}
