// Where a new project goes: the container folder, the slug of its name and whether a
// folder of that name is already there. Shared by the new-project and import dialogs.
import { useCallback, useEffect, useRef, useState } from "react";

import { resolveDirectory } from "../../platform/path";
import { fileSystem } from "../../services/project/fileSystem";
import { slugify } from "../../services/project/format";
import { projectDirectories } from "../../stores/persistenceStore";

/** A name holds at least one ASCII letter or digit. */
export const isValidProjectName = (name: string): boolean => /[A-Za-z0-9]/.test(name.trim());

export const projectPathOf = (container: string, name: string): string => {
  const slug = slugify(name);
  return container && slug ? `${container}/${slug}` : "";
};

// The home folder, read once from the shell; "~" stands for it and for nothing else.
let homeFolder: string | null = null;

/** Reads the home folder for `shortenPath`; until it arrives, no path is written with "~". */
export function rememberHomeFolder(read: () => Promise<unknown> = () => resolveDirectory("home")): Promise<void> {
  return read().then(
    (home) => void (homeFolder = typeof home === "string" ? home.replace(/\/+$/, "") || null : null),
    () => undefined,
  );
}

/**
 * A path short enough for a location box: inside the home folder "~/" and the path below it;
 * with more than three segments (below home, or in all), only the last three after "…/".
 */
export function shortenPath(path: string, home: string | null = homeFolder): string {
  const inside = !!home && (path === home || path.startsWith(`${home}/`));
  const segments = (inside ? path.slice(home!.length) : path).split("/").filter(Boolean);
  const tail = segments.length > 3 ? `…/${segments.slice(-3).join("/")}` : segments.join("/");
  if (inside) return tail ? `~/${tail}` : "~";
  return segments.length > 3 ? tail : path;
}

export interface ProjectLocation {
  container: string;
  setContainer(folder: string): void;
  projectPath: string;
  folderExists: boolean;
  checking: boolean;
  browse(): Promise<void>;
  /** Fills the container from the last project folder. */
  reset(): Promise<void>;
}

// One function for every render, so the folder check runs only when the path changes.
const directoryExists = (path: string): Promise<boolean> => fileSystem.directoryExists(path);

export function useProjectLocation(name: string, exists: (path: string) => Promise<boolean> = directoryExists): ProjectLocation {
  const [container, setContainer] = useState("");
  const [folderExists, setFolderExists] = useState(false);
  const [checking, setChecking] = useState(false);
  const projectPath = projectPathOf(container, name);
  const latest = useRef(projectPath);
  latest.current = projectPath;

  useEffect(() => {
    if (!projectPath) {
      setFolderExists(false);
      setChecking(false);
      return;
    }
    setChecking(true);
    let stale = false;
    exists(projectPath).then(
      (found) => {
        if (stale || latest.current !== projectPath) return;
        setFolderExists(found);
        setChecking(false);
      },
      () => {
        if (!stale) setChecking(false);
      },
    );
    return () => {
      stale = true;
    };
  }, [projectPath, exists]);

  const browse = useCallback(async () => {
    const folder = await projectDirectories.openContainerDirectory();
    if (folder !== null) setContainer(folder);
  }, []);
  const reset = useCallback(async () => {
    setFolderExists(false);
    setContainer("");
    const last = (await projectDirectories.getLastProjectDirectory()) ?? "";
    // A folder picked while the last one was looked up stays.
    setContainer((current) => (current === "" ? last : current));
  }, []);
  return { container, setContainer, projectPath, folderExists, checking, browse, reset };
}
