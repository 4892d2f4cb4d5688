import { useEffect } from "react";
import { destroyWindow, onCloseRequested } from "../platform";
import { handleCloseRequest } from "../stores/closeConfirmStore";

function requestClose(): void {
  handleCloseRequest("main").catch((error) => {
    console.error("Failed to handle close request:", error);
    destroyWindow("main").catch(() => {});
  });
}

/** Ctrl+Q (Cmd+Q), the shortcut of the menu item "exit", when the page receives it itself. */
export function isQuitShortcut(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "q";
}

/**
 * While mounted, a close request of the main window (its close button, the menu item
 * "exit", Ctrl+Q) comes here instead of closing it.
 */
export function useBeforeUnload(): void {
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    onCloseRequested(requestClose)
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch((error) => console.error("Failed to set up close handler:", error));
    // The native menu's accelerator takes the key first; this covers keys that reach the page.
    const onKey = (event: KeyboardEvent) => {
      if (!isQuitShortcut(event)) return;
      event.preventDefault();
      requestClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      gone = true;
      stop?.();
      window.removeEventListener("keydown", onKey, true);
    };
  }, []);
}
