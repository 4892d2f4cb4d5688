import { FolderOpen } from "lucide-react";

import { type ProjectLocation, shortenPath } from "../project/projectLocation";
import { Button } from "../ui/Button";
import { useCloudSyncPathCheck } from "./useCloudSyncPathCheck";
import "./import.css";

export const FOLDER_EXISTS_MESSAGE = "A folder with this name already exists at the selected location.";

/** What the location box shows: the project's path, else what is still missing for one. */
export function locationText(container: string, projectPath: string): string {
  if (projectPath) return `${shortenPath(projectPath)}/`;
  return container ? "Set project name to see path" : "Choose a folder to save the project";
}

/** The location box with its browse button, and the folder-exists and cloud-sync warnings. */
export function ProjectLocationField({ location }: { location: ProjectLocation }) {
  const { container, projectPath, folderExists, checking } = location;
  const cloud = useCloudSyncPathCheck(container || null);
  const shown = locationText(container, projectPath);
  return (
    <div className="settings-field">
      <span className="settings-label">Project Location</span>
      <div className="settings-row">
        <div className="project-location" title={projectPath || container}>
          {shown}
        </div>
        <Button type="button" variant="secondary" title="Browse for folder" aria-label="Browse for folder" onClick={() => void location.browse()}>
          <FolderOpen size={14} />
        </Button>
      </div>
      {folderExists && !checking && <p className="settings-warning">{FOLDER_EXISTS_MESSAGE}</p>}
      {cloud && (
        <p className="settings-warning">
          This location is inside <strong>{cloud.service}</strong>. Cloud-sync services intercept every file read and write, which
          can make project operations significantly slower — 10× or worse on Windows. Consider choosing a local-only folder for
          best performance.
        </p>
      )}
    </div>
  );
}
