import { FolderOpen } from "lucide-react";

import { slugify } from "../../services/project/format";
import { type ProjectLocation, shortenPath } from "../project/projectLocation";
import { Button } from "../ui/Button";
import { useCloudSyncPathCheck } from "./useCloudSyncPathCheck";
import "./import.css";

export const FOLDER_EXISTS_MESSAGE = "A folder with this name already exists at the selected location.";

/** What the location box shows: the project's path, else what is still missing for one. */
export function locationText(name: string, container: string, projectPath: string): string {
  if (projectPath) return `${shortenPath(projectPath)}/`;
  const named = slugify(name) !== "";
  if (container) return "Set project name to see path";
  return named ? "Choose a folder to save the project" : "Set a project name and choose a folder";
}

/** The location box with its browse button, and the folder-exists and cloud-sync warnings. */
export function ProjectLocationField({ location, name }: { location: ProjectLocation; name: string }) {
  const { container, projectPath, folderExists, checking } = location;
  const cloud = useCloudSyncPathCheck(container || null);
  const shown = locationText(name, container, projectPath);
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
