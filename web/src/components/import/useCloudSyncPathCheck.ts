import { useEffect, useState } from "react";

import { detectCloudSyncRoot } from "../../services/import/cloudSync";

/** The cloud-sync service that holds the path, if any; never the answer for an earlier path. */
export function useCloudSyncPathCheck(path: string | null | undefined): { service: string } | null {
  const [answer, setAnswer] = useState<{ path: string; result: { service: string } | null } | null>(null);
  useEffect(() => {
    if (!path) return;
    let current = true;
    detectCloudSyncRoot(path)
      .then((result) => current && setAnswer({ path, result }))
      .catch(() => current && setAnswer({ path, result: null }));
    return () => {
      current = false;
    };
  }, [path]);
  return path && answer?.path === path ? answer.result : null;
}
