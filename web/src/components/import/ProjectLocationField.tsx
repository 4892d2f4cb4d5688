import { FolderOpen } from "lucide-react";

import { type ProjectLocation, shortenPath } from "../project/projectLocation";
import { Button } from "../ui/Button";
import { useCloudSyncPathCheck } from "./useCloudSyncPathCheck";

export const FOLDER_EXISTS_MESSAGE = "A folder with this name already exists at the selected location.";

/** The location box with its browse button, and the folder-exists and cloud-sync warnings. */
export function ProjectLocationField({ location, noContainerText }: { location: ProjectLocation; noContainerText: string }) {
  const { container, projectPath, folderExists, checking } = location;
  const cloud = useCloudSyncPathCheck(container || null);
  const shown = projectPath ? `${shortenPath(projectPath)}/` : container ? "Set project name to see path" : noContainerText;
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
