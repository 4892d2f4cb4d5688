import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { chordOf, chordsOf, KEYS, placesWith, pressed, type KeyAction } from "./keymap";

const press = (key: string, mods: { shift?: boolean; alt?: boolean; meta?: boolean } = {}) =>
  ({ key, ctrlKey: !mods.meta, metaKey: !!mods.meta, shiftKey: !!mods.shift, altKey: !!mods.alt });

describe("key chords", () => {
  it.each([
    [press("m", { shift: true }), "Mod+Shift+M"],
    [press("M", { shift: true }), "Mod+Shift+M"],
    [press("{", { shift: true }), "Mod+Shift+["],
    [press("}", { shift: true }), "Mod+Shift+]"],
    [press("|", { shift: true }), "Mod+Shift+\\"],
    [press(">", { shift: true }), "Mod+Shift+."],
    [press("[", {}), "Mod+["],
    [press("n", { alt: true }), "Mod+Alt+N"],
    [press("s", { meta: true }), "Mod+S"],
    [press(",", {}), "Mod+,"],
  ])("%o is %s", (event, chord) => {
    expect(chordOf(event)).toBe(chord);
  });
});

describe("keys that work with Shift held too", () => {
  it.each([
    [press("h"), "findAndReplace", true],
    [press("H", { shift: true }), "findAndReplace", true],
    [press("N", { shift: true }), "newProject", true],
    [press("D", { shift: true, meta: true }), "duplicateProject", true],
    [press("N", { shift: true, alt: true }), "newProject", false],
    [press("F", { shift: true }), "find", false],
    [press("O", { shift: true }), "openProject", false],
    [press("S", { shift: true }), "save", false],
  ] as const)("%o is %s: %s", (event, action, expected) => {
    expect(pressed(event, action)).toBe(expected);
  });

  it("reads a browser's event, whose fields are getters of its prototype", () => {
    const fields = { key: "H", ctrlKey: true, metaKey: false, shiftKey: true, altKey: false };
    const proto = Object.fromEntries(Object.keys(fields).map((k) => [k, undefined]));
    for (const [k, v] of Object.entries(fields)) Object.defineProperty(proto, k, { get: () => v });
    expect(pressed(Object.create(proto) as typeof fields, "findAndReplace")).toBe(true);
  });

  it("claims the Shift chord of such a key", () => {
    expect(chordsOf("findAndReplace")).toEqual(["Mod+H", "Mod+Shift+H"]);
    expect(chordsOf("find")).toEqual(["Mod+F"]);
  });
});

describe("the key table", () => {
  it("binds no key to two actions among places active together", () => {
    const clashes: string[] = [];
    const actions = Object.keys(KEYS) as KeyAction[];
    for (const a of actions)
      for (const b of actions) {
        const shared = chordsOf(a).filter((chord) => chordsOf(b).includes(chord));
        if (a >= b || shared.length === 0) continue;
        if (placesWith(KEYS[a].place).includes(KEYS[b].place)) clashes.push(`${shared.join(", ")}: ${a} and ${b}`);
      }
    expect(clashes).toEqual([]);
  });

  it("has the native menu's accelerators as its menu keys, and no other key is one of them", () => {
    const menus = readFileSync(path.resolve(__dirname, "../../../native/app/menus.cpp"), "utf8");
    const native = [...menus.matchAll(/"(CmdOrCtrl\+[^"]+)"/g)].map((m) => (m[1] ?? "").replace("CmdOrCtrl", "Mod").replace(/\+([a-z])$/, (_, c: string) => `+${c.toUpperCase()}`));
    const menuKeys = Object.values(KEYS).filter((b) => b.place === "menu").map((b) => b.keys);
    expect(new Set(menuKeys)).toEqual(new Set(native));
  });
});

describe("the keyboard shortcuts PDF", () => {
  // The texts the PDF shows, in order: each key follows what it does.
  const pdf = readFileSync(path.resolve(__dirname, "../../../resources/Proselane Keyboard Shortcuts.pdf"), "latin1");
  const shown = [...pdf.matchAll(/\(((?:[^()\\]|\\.)*)\) Tj/g)].map((m) => m[1]!.replace(/\\(.)/g, "$1"));

  it("lists every key of the page, as the table has it", () => {
    const pageKeys = (Object.keys(KEYS) as KeyAction[]).filter((a) => KEYS[a].place !== "menu");
    expect(pageKeys.length).toBeGreaterThan(15);
    for (const action of pageKeys) {
      const chord = KEYS[action].keys.replace(/^Mod\+/, "Ctrl+");
      // The page's keys come after the menus, from the heading "Anywhere" on.
      expect(shown.indexOf(chord, shown.indexOf("Anywhere")), `${action} (${chord})`).toBeGreaterThan(0);
    }
  });
});
