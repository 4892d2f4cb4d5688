// Shortcut texts as the platform writes them: "⌘⇧G" on macOS, "Ctrl+Shift+G" on Windows and
// Linux. Every toast, tooltip and guidance text that names a key goes through here.

export const isMacPlatform = (): boolean => {
  if (typeof navigator === "undefined") return false;
  return /Mac|iPhone|iPad/i.test(navigator.platform || navigator.userAgent || "");
};

const MAC_SIGNS: Record<string, string> = { Mod: "\u2318", Shift: "\u21E7", Alt: "\u2325", Ctrl: "\u2303" };
const OTHER_NAMES: Record<string, string> = { Mod: "Ctrl", Shift: "Shift", Alt: "Alt", Ctrl: "Ctrl" };

/** A shortcut written "Mod+Shift+G" (Mod: Command on macOS, Ctrl elsewhere) as the platform shows it. */
export function shortcutLabel(keys: string, mac = isMacPlatform()): string {
  const parts = keys.split(/\+(?=.)/);
  const key = parts.pop() ?? "";
  if (mac) return parts.map((m) => MAC_SIGNS[m] ?? m).join("") + (key === "Backspace" ? "\u232B" : key);
  return [...parts.map((m) => OTHER_NAMES[m] ?? m), key].join("+");
}

/** A text whose shortcuts are written "Mod+…", with each one as the platform shows it. */
export function withShortcuts(text: string, mac = isMacPlatform()): string {
  return text.replace(/\bMod\+(?:(?:Shift|Alt)\+)*(?:[A-Za-z0-9]\b|[[\]\\,.↵]|Delete|Backspace|Enter)/g, (keys) => shortcutLabel(keys, mac));
}
