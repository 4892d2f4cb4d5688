// The recent-project list of the welcome screen; a folder that no longer holds a project
// falls back to the folder picker.
import { Clock, X } from "lucide-react";
import { useEffect, useState } from "react";

import type { RecentProject } from "../../services/project/projectDirectories";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { shortenPath } from "./projectLocation";
import "./recentProjects.css";

export function RecentProjects() {
  const [list, setList] = useState<RecentProject[]>([]);
  const handle = usePersistenceStore((s) => s.projectHandle);

  useEffect(() => {
    let live = true;
    void usePersistenceStore.getState().getRecentProjects().then((recent) => live && setList(recent));
    return () => {
      live = false;
    };
  }, [handle]);

  if (list.length === 0) return null;
  const open = async (path: string) => {
    const store = usePersistenceStore.getState();
    if (!(await store.reopenProject(path)) && !usePersistenceStore.getState().openFailure) await store.openProject();
  };
  const remove = async (path: string) => {
    await usePersistenceStore.getState().removeRecentProject(path);
    setList((l) => l.filter((e) => e.path !== path));
  };
  return (
    <div className="recent-projects" aria-label="Recent projects">
      <h2>Open Recent Projects</h2>
      <ul>
        {list.map((entry) => (
          <li key={entry.path} className="recent-project">
            <button type="button" className="recent-project-open" title={entry.path} onClick={() => void open(entry.path)}>
              <Clock size={12} /> <span className="recent-project-title">{entry.title || entry.path.split("/").pop()}</span>
              <span className="recent-project-path">{shortenPath(entry.path)}</span>
            </button>
            <button type="button" className="recent-project-remove" title="Remove from recent projects" aria-label="Remove from recent projects" onClick={() => void remove(entry.path)}>
              <X size={12} />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
