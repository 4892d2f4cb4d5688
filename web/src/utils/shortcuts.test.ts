import { describe, expect, it } from "vitest";
import { shortcutLabel, withShortcuts } from "./shortcuts";

describe("shortcut texts", () => {
  it.each([
    ["Mod+P", "⌘P", "Ctrl+P"],
    ["Mod+Shift+G", "⌘⇧G", "Ctrl+Shift+G"],
    ["Mod+Alt+1", "⌘⌥1", "Ctrl+Alt+1"],
    ["Mod+\\", "⌘\\", "Ctrl+\\"],
    ["Mod+Shift+[", "⌘⇧[", "Ctrl+Shift+["],
    ["Mod++", "⌘+", "Ctrl++"],
    ["Esc", "Esc", "Esc"],
  ])("%s: %s on macOS, %s elsewhere", (keys, mac, other) => {
    expect(shortcutLabel(keys, true)).toBe(mac);
    expect(shortcutLabel(keys, false)).toBe(other);
  });

  it("rewrites every shortcut of a text and nothing else", () => {
    const text = "Press Mod+P, then Mod+Shift+\\ and Mod+Delete; Model stays.";
    expect(withShortcuts(text, false)).toBe("Press Ctrl+P, then Ctrl+Shift+\\ and Ctrl+Delete; Model stays.");
    expect(withShortcuts(text, true)).toBe("Press ⌘P, then ⌘⇧\\ and ⌘Delete; Model stays.");
  });
});
