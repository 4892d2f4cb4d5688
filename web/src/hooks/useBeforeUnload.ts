import { useEffect } from "react";
import { onCloseRequested } from "../platform";
import { handleCloseRequest } from "../stores/closeConfirmStore";

/** While mounted, a close request of the main window comes here instead of closing it. */
export function useBeforeUnload(): void {
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    onCloseRequested(() => handleCloseRequest("main"))
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch((error) => console.error("Failed to set up close handler:", error));
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
}
