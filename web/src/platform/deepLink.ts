import { invokePlugin, listen } from "./bridge";

export const DEEP_LINK_EVENT = "deep-link://new-url";

/** The links the program was started with, or null. */
export const getCurrentDeepLinks = () => invokePlugin<string[] | null>("deep-link", "get_current");

/** Links handed over by a later launch of the program. */
export const onOpenUrl = (handler: (urls: string[]) => void) => listen<string[]>(DEEP_LINK_EVENT, handler);
