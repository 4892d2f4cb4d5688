/** The DOM event on `window` whose detail is the id of the clicked menu item. */
export const MENU_EVENT = "hostkit-menu";

export const MENU_ITEM_IDS = [
  "new_project",
  "open_project",
  "restore_from_archive",
  "cloud_projects",
  "duplicate_project",
  "import_manuscript",
  "save",
  "close_project",
  "publish",
  "settings",
  "sign_out",
  "go_back",
  "go_forward",
  "toggle_focus_mode",
  "toggle_preview",
  "find",
  "find_and_replace",
  "help_documentation",
  "help_faq",
  "help_contact_support",
  "help_send_feedback",
  "help_keyboard_shortcuts",
  "help_check_for_updates",
  "help_release_notes",
  "help_about",
  "quick_open",
] as const;

export type MenuItemId = (typeof MENU_ITEM_IDS)[number];

const known: ReadonlySet<string> = new Set(MENU_ITEM_IDS);

export function isMenuItemId(value: unknown): value is MenuItemId {
  return typeof value === "string" && known.has(value);
}

/** Calls `handler` for every menu click that reaches the page; ids it does not know are dropped. */
export function onMenuEvent(handler: (id: MenuItemId) => void): () => void {
  const listener = (event: Event) => {
    const id = (event as CustomEvent<unknown>).detail;
    if (isMenuItemId(id)) handler(id);
  };
  window.addEventListener(MENU_EVENT, listener);
  return () => window.removeEventListener(MENU_EVENT, listener);
}
