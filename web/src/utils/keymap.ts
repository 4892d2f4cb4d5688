// The window's keys in one table. The key handlers match presses against it, and every tooltip,
// menu and help text that names a key reads it from here, so a key does one thing where the
// author is and is shown as it really works.
//
// Places: "menu" keys are the native menu's accelerators (the window sees them before the page);
// "window" keys work everywhere; "editor" keys only in the manuscript editor, "notebook" keys only
// in the notebook. A key may be claimed once among the places that are active together.

import { isMacPlatform, shortcutLabel } from "./shortcuts";

export type KeyPlace = "menu" | "window" | "editor" | "notebook";

interface Binding {
  keys: string;
  place: KeyPlace;
  /** The key works with Shift held too (Mod+Shift+H is Mod+H). */
  anyShift?: boolean;
}

const bind = (keys: string, place: KeyPlace, anyShift = false): Binding => (anyShift ? { keys, place, anyShift } : { keys, place });

export const KEYS = {
  // The native menu (File, Edit, View, Proselane).
  newProject: bind("Mod+N", "menu", true),
  openProject: bind("Mod+O", "menu"),
  restoreFromArchive: bind("Mod+Shift+O", "menu"),
  duplicateProject: bind("Mod+D", "menu", true),
  importManuscript: bind("Mod+Shift+I", "menu"),
  save: bind("Mod+S", "menu"),
  exportBook: bind("Mod+Shift+E", "menu"),
  closeProject: bind("Mod+W", "menu"),
  quit: bind("Mod+Q", "menu"),
  find: bind("Mod+F", "menu"),
  findAndReplace: bind("Mod+H", "menu", true),
  goTo: bind("Mod+P", "menu"),
  goBack: bind("Mod+[", "menu"),
  goForward: bind("Mod+]", "menu"),
  settings: bind("Mod+,", "menu"),

  // The page's own keys, wherever the focus is.
  toggleSidebar: bind("Mod+Alt+\\", "window"),
  toggleRibbon: bind("Mod+Shift+T", "window"),
  findInProject: bind("Mod+Shift+F", "window"),
  togglePreview: bind("Mod+Shift+P", "window"),
  toggleSnapshots: bind("Mod+Shift+S", "window"),
  toggleSplitPane: bind("Mod+\\", "window"),
  toggleSplitOrientation: bind("Mod+Shift+\\", "window"),
  toggleDetails: bind("Mod+Shift+M", "window"),
  toggleGoals: bind("Mod+Shift+G", "window"),
  toggleRewrite: bind("Mod+Shift+R", "window"),
  lineEdit: bind("Mod+Shift+L", "window"),
  sendFeedback: bind("Mod+Shift+.", "window"),
  nextScene: bind("Mod+Shift+]", "window"),
  previousScene: bind("Mod+Shift+[", "window"),
  undoReplaceAll: bind("Mod+Z", "window"),

  // The manuscript editor.
  bold: bind("Mod+B", "editor"),
  italic: bind("Mod+I", "editor"),
  underline: bind("Mod+U", "editor"),
  strike: bind("Mod+Shift+X", "editor"),
  ornamentPicker: bind("Mod+Alt+O", "editor"),
  redo: bind("Mod+Shift+Z", "editor"),

  // The notebook.
  newNote: bind("Mod+Alt+N", "notebook"),
} as const;

export type KeyAction = keyof typeof KEYS;

// Shift changes what a key reports ("M" for m, "{" for [ on a US keyboard); a chord names the key
// itself, so Ctrl+Shift+[ reads "Mod+Shift+[" whatever the event says.
const SHIFTED: Record<string, string> = { "{": "[", "}": "]", "|": "\\", ">": ".", "<": ",", "?": "/", ":": ";", '"': "'", "_": "-", "+": "=", "~": "`" };

/** The chord a key press stands for, written as the table writes keys ("Mod+Shift+M"). */
export function chordOf(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): string {
  let key = event.key;
  if (key.length === 1) {
    if (event.shiftKey) key = SHIFTED[key] ?? key;
    key = key.toUpperCase();
  }
  const mods = [event.ctrlKey || event.metaKey ? "Mod" : "", event.altKey ? "Alt" : "", event.shiftKey ? "Shift" : ""];
  return [...mods.filter(Boolean), key].join("+");
}

/** Whether a key press is the action's key. */
export function pressed(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">, action: KeyAction): boolean {
  const binding: Binding = KEYS[action];
  if (chordOf(event) === binding.keys) return true;
  // A browser's event keeps its fields on the prototype: copy them one by one.
  const { key, ctrlKey, metaKey, altKey } = event;
  return !!binding.anyShift && event.shiftKey && chordOf({ key, ctrlKey, metaKey, altKey, shiftKey: false }) === binding.keys;
}

/** Every chord an action answers: its key, and with Shift held where Shift does not matter. */
export function chordsOf(action: KeyAction): string[] {
  const binding: Binding = KEYS[action];
  return binding.anyShift ? [binding.keys, binding.keys.replace(/\+(?=[^+]+$)/, "+Shift+")] : [binding.keys];
}

/** The places that are active together with a place: the menu and the window's keys are always on. */
export function placesWith(place: KeyPlace): KeyPlace[] {
  return place === "menu" || place === "window" ? ["menu", "window", "editor", "notebook"] : ["menu", "window", place];
}

/** The ProseMirror keymap name of a chord ("Mod+Alt+L" → "Mod-Alt-l"). */
export function prosemirrorKey(action: KeyAction): string {
  const parts = KEYS[action].keys.split(/\+(?=.)/);
  const key = parts.pop() ?? "";
  return [...parts, key.length === 1 ? key.toLowerCase() : key].join("-");
}

/** The action's key as the platform writes it ("Ctrl+Shift+M", "⌘⇧M"). */
export function keyLabel(action: KeyAction, mac = isMacPlatform()): string {
  return shortcutLabel(KEYS[action].keys, mac);
}
