// The open project as the export writers take it: the book design, the export content and the
// project values, read from the stores at the moment they are asked for.
import { buildExportContent, projectValues } from "../services/export/exportContent";
import type { BookDesign, ExportContent } from "../services/export/types";
import { resolveLabels } from "../services/import/labels/structuralLabels";
import { hasFrontCover } from "../services/marketing/records";
import { useEditorStore } from "./editorStore";
import { useLocationStore } from "./locationStore";
import { useOrnamentStore } from "./ornamentStore";
import { useStyleStore } from "./styleStore";

/** The design of the style and ornament stores, read from them as each part of it is asked for. */
export function currentBookDesign(): BookDesign {
  return {
    resolve: (target, context) => useStyleStore.getState().resolveTarget(target, context),
    userFontOverride(target) {
      const value = useStyleStore.getState().getUserOverride(target, "typography", "fontFamily");
      return value !== undefined && value !== null;
    },
    get customOrnaments() {
      return useOrnamentStore.getState().customOrnaments ?? [];
    },
  };
}

/** The export content of the open manuscript. */
export function currentExportContent(): ExportContent {
  const editor = useEditorStore.getState();
  return buildExportContent(
    editor,
    resolveLabels(editor.projectLabels, editor.globalLabels),
    currentBookDesign(),
    useLocationStore.getState().locations,
  );
}

/** Title, subtitle, author, trim size and facing pages of the open project. */
export const currentProjectValues = () => projectValues(useEditorStore.getState());

/** Whether the saved front cover goes into an EPUB: the project has one (an approved concept or the author's own picture) saved for the EPUB, so a stale file is left out. */
export function epubCoverApproved(): boolean {
  const editor = useEditorStore.getState();
  return hasFrontCover(editor) && editor.epubCoverSaved === true;
}
