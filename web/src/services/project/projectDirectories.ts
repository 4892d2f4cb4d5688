// Recent projects, remembered folders and the native pickers of the project store. The
// list and the folders live in the settings store; every path handed out is normalized.
import { type OpenDialogOptions, openDialog } from "../../platform/dialog";
import { errorMessage } from "../../platform/errors";
import { readSetting, writeSetting } from "../settingsStore";
import { withDialogCursor } from "../../utils/dialogCursor";

import { PROJECT_FILE_NAME } from "./format";
import { type FileSystem, normalizePath } from "./fileSystem";

export const MAX_RECENT_PROJECTS = 5;
export const IMPORT_EXTENSIONS = ["md", "markdown", "txt", "docx", "epub"];
const FOLDER_IMPORT_EXTENSIONS = new Set(["md", "markdown", "docx", "epub"]);

export interface RecentProject {
  path: string;
  lastOpened: number;
  title?: string;
}

/** The settings keys this module uses, behind an interface so tests can keep them in memory. */
export interface SettingsApi {
  get<T>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
}

export type DialogApi = (options: OpenDialogOptions) => Promise<string | string[] | null>;

export const shellSettings: SettingsApi = { get: readSetting, set: writeSetting };
export const shellDialog: DialogApi = (options) => withDialogCursor(() => openDialog(options))();

const parentOf = (path: string) => path.slice(0, Math.max(0, path.lastIndexOf("/")));
const extensionOf = (path: string) => {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
};

export function createProjectDirectories(fs: FileSystem, settings: SettingsApi = shellSettings, dialog: DialogApi = shellDialog) {
  async function readList(): Promise<RecentProject[]> {
    const list = await settings.get<unknown>("recentProjects");
    return Array.isArray(list) ? (list.filter((e) => e && typeof e === "object") as RecentProject[]) : [];
  }

  async function remember(key: string, folder: string, label: string): Promise<void> {
    if (!folder) return;
    try {
      await settings.set(key, folder);
    } catch (error) {
      console.warn(`Failed to store ${label}:`, error);
    }
  }

  async function remembered(key: string): Promise<string | null> {
    try {
      const value = await settings.get<unknown>(key);
      return typeof value === "string" && value !== "" ? value : null;
    } catch {
      return null;
    }
  }

  /** Puts the folder at the top of the list, under `title` or the title it was listed with. */
  async function addRecentProject(path: string, title?: string): Promise<void> {
    const normalized = normalizePath(path);
    try {
      const all = await readList();
      const known = all.find((e) => normalizePath(e.path) === normalized)?.title;
      const list = all.filter((e) => normalizePath(e.path) !== normalized);
      const named = title ?? known;
      const entry: RecentProject = { path: normalized, lastOpened: Date.now(), ...(named ? { title: named } : {}) };
      await settings.set("recentProjects", [entry, ...list].slice(0, MAX_RECENT_PROJECTS));
    } catch (error) {
      console.warn("Failed to store recent project:", error);
    }
  }

  async function pick(options: OpenDialogOptions, failure: string): Promise<string | string[] | null> {
    try {
      return await dialog(options);
    } catch (error) {
      console.error(failure, error);
      return null;
    }
  }

  async function startFolder(key: string): Promise<Partial<OpenDialogOptions>> {
    const folder = await remembered(key);
    return folder ? { defaultPath: folder } : {};
  }

  return {
    addRecentProject,
    async getRecentProjects(): Promise<RecentProject[]> {
      try {
        const newest = new Map<string, RecentProject>();
        for (const entry of await readList()) {
          const path = normalizePath(typeof entry.path === "string" ? entry.path : "");
          if (!path) continue;
          const seen = newest.get(path);
          if (!seen || (entry.lastOpened ?? 0) > (seen.lastOpened ?? 0)) newest.set(path, { ...entry, path });
        }
        return [...newest.values()].sort((a, b) => (b.lastOpened ?? 0) - (a.lastOpened ?? 0));
      } catch (error) {
        console.error("Failed to get recent projects:", error);
        return [];
      }
    },
    async updateRecentProjectTitle(path: string, title: string): Promise<void> {
      const normalized = normalizePath(path);
      try {
        const list = (await readList()).map((e) => (normalizePath(e.path) === normalized ? { ...e, title } : e));
        await settings.set("recentProjects", list);
      } catch (error) {
        console.warn("Failed to update project title:", error);
      }
    },
    async removeRecentProject(path: string): Promise<void> {
      const normalized = normalizePath(path);
      try {
        await settings.set("recentProjects", (await readList()).filter((e) => normalizePath(e.path) !== normalized));
      } catch (error) {
        console.warn("Failed to remove recent project:", error);
      }
    },
    /** The folder when it still holds a project (it moves to the top of the list); else null. */
    async reopenProject(path: string): Promise<string | null> {
      if (!path) return null;
      try {
        const normalized = normalizePath(path);
        if (!(await fs.directoryExists(`${normalized}/${PROJECT_FILE_NAME}`))) return null;
        await addRecentProject(normalized);
        return normalized;
      } catch (error) {
        console.error("Failed to reopen project:", error);
        return null;
      }
    },
    /** Makes the folder; the caller adds it to the recent projects once the project is in it. */
    createProjectDirectory: (path: string): Promise<string> => fs.createProjectDirectory(path),
    /**
     * The folder to offer for a new project: the last one remembered, while the program may reach
     * it (the parent of a project opened earlier may not be); otherwise null, and the author chooses.
     */
    async getLastProjectDirectory(): Promise<string | null> {
      const last = await remembered("lastProjectDirectory");
      return last && (await fs.directoryExists(last)) ? last : null;
    },

    async openProjectDirectory(): Promise<string | null> {
      const chosen = await pick(
        { title: "Select Project Directory", directory: true, multiple: false, ...(await startFolder("lastProjectDirectory")) },
        "Failed to open directory:",
      );
      if (typeof chosen !== "string" || !chosen) return null;
      const folder = normalizePath(chosen);
      // The folder joins the recent projects only once a project opened from it.
      await remember("lastProjectDirectory", parentOf(folder), "last project directory");
      return folder;
    },
    async openContainerDirectory(): Promise<string | null> {
      const chosen = await pick(
        { title: "Select Project Location", directory: true, multiple: false, ...(await startFolder("lastProjectDirectory")) },
        "Failed to open container directory:",
      );
      if (typeof chosen !== "string" || !chosen) return null;
      const folder = normalizePath(chosen);
      await remember("lastProjectDirectory", folder, "last project directory");
      return folder;
    },
    async openFilesForImport(): Promise<string[] | null> {
      const chosen = await pick(
        {
          title: "Import Manuscript",
          multiple: true,
          filters: [{ name: "Manuscripts", extensions: IMPORT_EXTENSIONS }],
          ...(await startFolder("lastImportDirectory")),
        },
        "Failed to open files for import:",
      );
      const list = (Array.isArray(chosen) ? chosen : typeof chosen === "string" ? [chosen] : []).map((p) => normalizePath(p));
      if (list.length === 0) return null;
      await remember("lastImportDirectory", parentOf(list[0]!), "last import directory");
      return list;
    },
    /** The importable files of a chosen folder, sorted; [] when it holds none; null on cancel. */
    async openFolderForImport(): Promise<string[] | null> {
      const chosen = await pick(
        { title: "Import Folder", directory: true, multiple: false, ...(await startFolder("lastImportDirectory")) },
        "Failed to open folder for import:",
      );
      if (typeof chosen !== "string" || !chosen) return null;
      const folder = normalizePath(chosen);
      await remember("lastImportDirectory", parentOf(folder), "last import directory");
      try {
        const files = await fs.listFilesRecursive(folder);
        return files.filter((f) => FOLDER_IMPORT_EXTENSIONS.has(extensionOf(f))).sort((a, b) => a.localeCompare(b));
      } catch (error) {
        console.error("Failed to open folder for import:", errorMessage(error));
        return null;
      }
    },
    async openImageFile(): Promise<string | null> {
      const chosen = await pick(
        { title: "Import Ornament Image", multiple: false, filters: [{ name: "Images", extensions: ["svg", "png", "jpg", "jpeg", "webp"] }] },
        "Failed to open image file:",
      );
      return typeof chosen === "string" && chosen ? normalizePath(chosen) : null;
    },
    async openResearchFile(): Promise<string | null> {
      const chosen = await pick(
        {
          title: "Add Research File",
          multiple: false,
          filters: [
            { name: "All Supported", extensions: ["pdf", "png", "jpg", "jpeg", "webp", "gif", "svg", "html", "htm", "mhtml", "txt", "md", "rtf"] },
            { name: "PDF Documents", extensions: ["pdf"] },
            { name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "gif", "svg"] },
            { name: "Web Archives", extensions: ["html", "htm", "mhtml"] },
            { name: "Text Files", extensions: ["txt", "md", "rtf"] },
          ],
        },
        "Failed to open research file:",
      );
      return typeof chosen === "string" && chosen ? normalizePath(chosen) : null;
    },
  };
}

export type ProjectDirectories = ReturnType<typeof createProjectDirectories>;
