import { describe, expect, it } from "vitest";
import { GUIDANCE } from "./guidanceData";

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
});
