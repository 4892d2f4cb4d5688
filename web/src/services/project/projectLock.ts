// One project is open in one program at a time: the lock file in the project folder (taken by
// the native side) names the program that has it, and a second program is refused with words.
import type { ProjectLockHolder } from "../../platform/fs";
import { LOCK_FILE_NAME } from "./format";

export class ProjectLockedError extends Error {
  constructor(
    readonly folder: string,
    readonly holder: ProjectLockHolder,
  ) {
    super(describeLockHolder(folder, holder));
    this.name = "ProjectLockedError";
  }
}

export function describeLockHolder(folder: string, holder: ProjectLockHolder): string {
  const name = `“${folder.slice(folder.lastIndexOf("/") + 1) || folder}”`;
  const time = holder.since ? new Date(holder.since) : null;
  const since = time && !Number.isNaN(time.getTime()) ? ` since ${time.toLocaleString()}` : "";
  const why = "A project is open in one place at a time, so that neither overwrites the other's text";
  if (!holder.host) {
    return (
      `${name} seems to be open in another Proselane: its folder holds a lock file (${LOCK_FILE_NAME}) that could not be read. ` +
      `If no Proselane has the project open, delete that file and open the project again.`
    );
  }
  // Only a live program of this computer holding this folder refuses an open: a lock of another
  // computer, or one copied along with the folder, is taken over by the native side.
  return `${name} is already open in another Proselane window on this computer (process ${holder.pid}${since}). ${why}: switch to that window, or close the project there first.`;
}
