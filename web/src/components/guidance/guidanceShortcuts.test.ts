import { describe, expect, it } from "vitest";
import { GUIDANCE } from "./guidanceData";
import { keyLabel } from "../../utils/keymap";
import { withShortcuts } from "../../utils/shortcuts";

const bodies = () => Object.values(GUIDANCE).flatMap((g) => g.sections.map((s) => s.body));

describe("the guidance's shortcuts on Linux", () => {
  it("say Ctrl, never Cmd or ⌘, except where a text names both platforms", () => {
    const texts = bodies();
    const macOnly = texts.filter((t) => /⌘|Cmd\+|Mod\+/.test(t) && !/on Mac and Ctrl/.test(t));
    expect(macOnly).toEqual([]);
    const all = texts.join("\n");
    // Ctrl+I is italic here as in the editor, and no text gives it to anything else.
    expect(all).toContain("Ctrl+I (italic)");
    expect(all.match(/Ctrl\+I\b/g)).toHaveLength(1);
    expect(all).toContain("Ctrl+Shift+[");
    expect(all).toContain("Ctrl+Alt+1/2/3");
  });

  it("name the notebook's own keys, not the menu's Ctrl+N", () => {
    const notebook = GUIDANCE.notebook!.sections.find((s) => s.heading === "Folders & Items")!.body;
    expect(notebook).toContain(`Use ${keyLabel("newNote", false)} to create a new item and Ctrl+Backspace to remove one.`);
    expect(bodies().join("\n")).not.toMatch(/Ctrl\+N\b/);
    expect(withShortcuts("Mod+Backspace", true)).toBe("\u2318\u232B");
  });
});
