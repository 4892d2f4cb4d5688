// Timed backups of the open project into the backup folder.
import { useEffect, useRef } from "react";

import { resolveDirectory } from "../platform/path";
import { useEditorStore } from "../stores/editorStore";
import { usePersistenceStore } from "../stores/persistenceStore";
import { DEFAULT_MAX_BACKUPS, createAutoBackup } from "../services/archive/projectArchive";

export const DEFAULT_BACKUP_FOLDER_NAME = "Proselane Backups";
export const FIRST_BACKUP_DELAY_MS = 10_000;
export const MIN_BACKUP_SPACING_MS = 60_000;
const DEFAULT_INTERVAL_MINUTES = 30;

let defaultFolder: Promise<string> | null = null;

/** "Proselane Backups" in the user's documents folder, looked up once. */
export function defaultBackupDirectory(): Promise<string> {
  if (!defaultFolder) {
    defaultFolder = resolveDirectory("document").then((docs) => `${docs.replace(/\\/g, "/").replace(/\/+$/, "")}/${DEFAULT_BACKUP_FOLDER_NAME}`);
    defaultFolder.catch(() => {
      defaultFolder = null;
    });
  }
  return defaultFolder;
}

export function useAutoBackup(): void {
  const projectHandle = usePersistenceStore((s) => s.projectHandle);
  const settings = useEditorStore((s) => s.autoBackup);
  const title = useEditorStore((s) => s.projectTitle);
  const lastSuccess = useRef(0);

  const enabled = settings?.enabled === true;
  const directory = settings?.directory ?? "";
  const intervalMinutes = settings?.intervalMinutes;
  const maxBackups = settings?.maxBackups;

  useEffect(() => {
    if (!projectHandle || !enabled) return;
    const intervalMs = (intervalMinutes || DEFAULT_INTERVAL_MINUTES) * 60_000;
    const limit = maxBackups || DEFAULT_MAX_BACKUPS;
    const run = async () => {
      try {
        if (Date.now() - lastSuccess.current < MIN_BACKUP_SPACING_MS) return;
        const backupDir = directory || (await defaultBackupDirectory());
        const result = await createAutoBackup({ projectPath: projectHandle, projectTitle: title, backupDir, maxBackups: limit });
        if (result.ok) {
          lastSuccess.current = Date.now();
          console.log("Auto-backup created:", result.path);
        } else {
          console.warn("Auto-backup failed:", result.error);
        }
      } catch (error) {
        console.error("Auto-backup error:", error);
      }
    };
    const first = setTimeout(run, FIRST_BACKUP_DELAY_MS);
    const every = setInterval(run, intervalMs);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, [projectHandle, enabled, directory, intervalMinutes, maxBackups, title]);
}
