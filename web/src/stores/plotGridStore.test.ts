import { beforeEach, describe, expect, it } from "vitest";
import { usePlotGridStore } from "./plotGridStore";
import { STORY_TEMPLATES, beatKey, nextSuffix, plotlineHealth } from "../services/storyBible/plotGrid";

const chapters = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `c${i + 1}` }));
const template = (id: string) => STORY_TEMPLATES.find((t) => t.id === id)!;
const grid = () => usePlotGridStore.getState();

beforeEach(() => grid().reset());

describe("templates", () => {
  it("Three-Act Structure on 20 chapters puts its beats in chapters 1, 3, 6, 11, 16, 18, 20", () => {
    grid().applyTemplate(template("three-act"), chapters(20));
    const [line] = grid().plotlines;
    expect(line!.name).toBe("Main Plot 1");
    expect(Object.keys(grid().beats).map((k) => k.split("::")[1])).toEqual(["c1", "c3", "c6", "c11", "c16", "c18", "c20"]);
    grid().applyTemplate(template("three-act"), chapters(20));
    expect(grid().plotlines.map((p) => [p.name, p.order])).toEqual([["Main Plot 1", 0], ["Main Plot 2", 1]]);
  });

  it("Save the Cat on 5 chapters keeps the last beat of a crowded chapter; no chapters gives no beats", () => {
    grid().applyTemplate(template("save-the-cat"), chapters(5));
    const id = grid().plotlines[0]!.id;
    expect(grid().getBeat(id, "c1")).toEqual({ text: "Debate" });
    expect(grid().getBeat(id, "c5")).toEqual({ text: "Final image" });
    grid().reset();
    grid().applyTemplate(template("dual-plotline"), []);
    expect([grid().plotlines.length, Object.keys(grid().beats).length]).toEqual([2, 0]);
  });
});

describe("plotlines and beats", () => {
  it("with Plotline 1 and Plotline 3 the next blank plotline is Plotline 4; a renamed one holds no number", () => {
    expect(nextSuffix(["Plotline 1", "Plotline 3", "Romance", "Plotline 07x"], "Plotline")).toBe(4);
    grid().addPlotline();
    grid().addPlotline();
    grid().addPlotline();
    const [, second] = grid().plotlines;
    grid().updatePlotline(second!.id, { name: "Romance" });
    expect(grid().addPlotline().name).toBe("Plotline 4");
    expect(grid().plotlines.map((p) => p.color)).toEqual(["#6366f1", "#f59e0b", "#10b981", "#ef4444"]);
  });

  it("a blank beat removes it; deleting a plotline removes its beats and renumbers; removing a chapter's beats", () => {
    const a = grid().addPlotline();
    const b = grid().addPlotline();
    grid().setBeat(a.id, "c1", "Meets");
    grid().setBeat(b.id, "c1", "Leaves");
    grid().setBeat(b.id, "c2", "  ");
    expect(grid().getBeat(b.id, "c2")).toBeNull();
    grid().deletePlotline(a.id);
    expect(Object.keys(grid().beats)).toEqual([beatKey(b.id, "c1")]);
    expect(grid().plotlines[0]!.order).toBe(0);
    grid().markClean();
    grid().removeBeatsForChapter("c9");
    expect(grid().dirty).toBe(false);
    grid().removeBeatsForChapter("c1");
    expect([grid().beats, grid().dirty]).toEqual([{}, true]);
  });
});

describe("thread health", () => {
  const beatsAt = (n: number[]) => Object.fromEntries(n.map((i) => [beatKey("p", `c${i}`), { text: "x" }]));
  const ids = (n: number) => chapters(n).map((c) => c.id);
  it.each([
    ["beats in chapters 1 and 12 of 12", 12, [1, 12], { beatCount: 2, coveragePct: 17, longestGap: 10, shape: "bookended", lowCoverage: true, longGap: true }],
    ["beats in chapters 1 to 3 of 9", 9, [1, 2, 3], { coveragePct: 33, longestGap: 6, shape: "front-loaded" }],
    ["no beats", 4, [], { beatCount: 0, shape: "empty", longGap: false }],
    ["one beat", 4, [2], { shape: "single beat", longestGap: 2 }],
    ["an even spread", 6, [1, 3, 5], { shape: "even" }],
  ])("%s", (_, n, at, expected) => {
    expect(plotlineHealth("p", ids(n), beatsAt(at))).toMatchObject(expected);
  });
});
