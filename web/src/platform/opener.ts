import { invokePlugin } from "./bridge";

/** Opens an address with the system's handler (browser, mail program). */
export const openUrl = (url: string) => invokePlugin<void>("opener", "open_url", { url });

/** Shows the item selected in the system's file manager. */
export const revealItemInDir = (path: string) =>
  invokePlugin<void>("opener", "reveal_item_in_dir", { path });
