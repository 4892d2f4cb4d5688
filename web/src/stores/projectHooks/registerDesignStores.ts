// Hands the book design to the project store: the style store (templates as "styles/<id>.json",
// the active template and the overrides in project.json) and the ornament store (the project's
// custom ornaments in project.json). Registered once at start-up.
import { customOrnamentsForManifest } from "../../services/ornaments/projectOrnaments";
import { useOrnamentStore } from "../ornamentStore";
import { registerProjectHooks, usePersistenceStore } from "../persistenceStore";
import { useStyleStore } from "../styleStore";
import {
  STYLES_FOLDER,
  type StyleFile,
  type StyleLoadFailure,
  loadProjectStyles,
  markOverridesWritten,
  markTemplateWritten,
  pendingTemplateWrites,
  styleSettings,
  templateFileToDelete,
} from "../styleStorePersistence";
import { type FileSystem, fileSystem, isMissingError, isSafeName } from "../../services/project/fileSystem";
import type { ProjectFileChange, ProjectFileReader, ProjectHooks } from "../../services/project/persistence";
import { errorMessage } from "../../platform/errors";

async function readStyleFiles(files: ProjectFileReader): Promise<{ read: StyleFile[]; unread: StyleLoadFailure[] }> {
  const read: StyleFile[] = [];
  const unread: StyleLoadFailure[] = [];
  let names: string[];
  try {
    names = await files.listFiles(STYLES_FOLDER);
  } catch (error) {
    if (!isMissingError(error)) console.error("Failed to load styles:", error);
    return { read, unread };
  }
  for (const name of names) {
    if (!name.endsWith(".json")) continue;
    try {
      read.push({ name, text: await files.readText(`${STYLES_FOLDER}/${name}`) });
    } catch (error) {
      console.error("Failed to load styles:", error);
      unread.push({ fileName: name, error: errorMessage(error) });
    }
  }
  return { read, unread };
}

/** Template files to write; a template whose id makes no safe file name is left unsaved. */
function templateFileChanges(): ProjectFileChange[] {
  const changes: ProjectFileChange[] = [];
  for (const write of pendingTemplateWrites()) {
    if (!isSafeName(write.fileName)) {
      console.error("Style template autosave failed:", `unusable template id ${JSON.stringify(write.id)}`);
      continue;
    }
    changes.push({ path: `${STYLES_FOLDER}/${write.fileName}`, text: write.text, done: () => markTemplateWritten(write) });
    if (write.staleFileName && isSafeName(write.staleFileName)) changes.push({ path: `${STYLES_FOLDER}/${write.staleFileName}` });
  }
  return changes;
}

/** The project-store hooks of the style and ornament stores. */
export function designStoreHooks(): ProjectHooks {
  // Revisions of what the last built manifest holds; marked clean once it is on disk.
  let written: { styles: number; ornaments: number } | null = null;
  return {
    async loadProjectFiles(files, settings) {
      useOrnamentStore.getState().loadProjectOrnaments(settings.customOrnaments);
      const { read, unread } = await readStyleFiles(files);
      const { failures } = loadProjectStyles(read, settings.activeTemplateId, settings.styleOverrides, unread);
      if (failures.length > 0) console.warn("Style templates not loaded:", failures);
    },
    manifestExtras() {
      const styles = styleSettings();
      const ornaments = useOrnamentStore.getState();
      written = { styles: styles.revision, ornaments: ornaments.customOrnamentsRevision };
      return {
        activeTemplateId: styles.settings.activeTemplateId,
        styleOverrides: styles.settings.styleOverrides ?? null,
        customOrnaments: customOrnamentsForManifest(ornaments.customOrnaments) ?? null,
      };
    },
    manifestWritten() {
      if (!written) return;
      markOverridesWritten(written.styles);
      useOrnamentStore.getState().markCustomOrnamentsClean(written.ornaments);
      written = null;
    },
    pendingProjectFiles: templateFileChanges,
    projectSettingsDirty: () => useStyleStore.getState().overridesDirty || useOrnamentStore.getState().customOrnamentsDirty,
    clearProjectStores() {
      useStyleStore.getState().clearTemplates();
      useOrnamentStore.getState().clearProjectOrnaments();
    },
  };
}

/**
 * Deletes a custom template and its file: the file is removed only when a project is open and
 * the template had been read from or written to one.
 */
export function createDeleteStyleTemplateFile(fs: Pick<FileSystem, "deleteFile">, projectHandle: () => string | null) {
  return async (id: string): Promise<string | null> => {
    const fileName = templateFileToDelete(id);
    const deleted = useStyleStore.getState().deleteTemplate(id);
    const project = projectHandle();
    if (deleted && project && fileName && isSafeName(fileName)) {
      try {
        await fs.deleteFile(project, `${STYLES_FOLDER}/${fileName}`);
      } catch (error) {
        console.error("Failed to delete style template file:", error);
      }
    }
    return deleted;
  };
}

export function registerDesignStores(fs: Pick<FileSystem, "deleteFile"> = fileSystem): void {
  registerProjectHooks(designStoreHooks());
  const deleteStyleTemplateFile = createDeleteStyleTemplateFile(fs, () => usePersistenceStore.getState().projectHandle);
  usePersistenceStore.setState({ deleteStyleTemplateFile } as never);
}
