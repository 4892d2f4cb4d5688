import { describe, expect, it } from "vitest";
import { globalSceneOrder, groupByDate, nodeRadius, offsetMonths, parseDateLabel, povColors, predominantColor, shortCount } from "./storyline";

describe("date labels", () => {
  it.each([
    ["AUGUST 1984 (one and a half years later)", { year: 1984, month: "August", supplemental: "One and a half years later" }],
    ["Summer of 1952", { year: 1952, month: "Summer", supplemental: null }],
    ["The war, 1944 (early spring)", { year: 1944, month: "Spring", supplemental: "The war," }],
    ["Year 3000", { year: null, month: null, supplemental: "Year 3000" }],
    ["dec, fall of 1911", { year: 1911, month: "December", supplemental: "Fall" }],
    ["Midsummer (1870) (the fair)", { year: 1870, month: null, supplemental: "Midsummer · The fair" }],
  ])("%s", (label, expected) => {
    expect(parseDateLabel(label)).toEqual(expected);
  });

  it.each([
    ["One and a half years later", 18],
    ["half a year later", 6],
    ["Six months later", 6],
    ["3 years later", 36],
    ["eleven years later", null],
    ["the next day", null],
  ])("offset of %s", (text, months) => {
    expect(offsetMonths(text)).toBe(months);
  });
});

const s = (id: string, timelineDate: string | null, pov: string | null = null) => ({ id, chapterId: "c1", timelineDate, pov });

describe("grouping by date", () => {
  it("infers February for 1983 before AUGUST 1984 (one and a half years later)", () => {
    const groups = groupByDate([s("a", "1983"), s("b", "AUGUST 1984 (one and a half years later)")]);
    expect(groups.map((g) => [g.parsed.year, g.parsed.month])).toEqual([[1983, "February"], [1984, "August"]]);
  });

  it("infers November for 1990 before May 1990 (six months later); a later season infers nothing", () => {
    expect(groupByDate([s("a", "1990"), s("b", "May 1990 (six months later)")])[0]!.parsed.month).toBe("November");
    expect(groupByDate([s("a", "1990"), s("b", "Summer (six months later)")])[0]!.parsed.month).toBeNull();
  });

  it("forms runs: A, A, none, B, A → A (3), B (1), A (1); leading undated scenes have no label; years come down", () => {
    const groups = groupByDate([s("0", null), s("1", null), s("2", "June 1950"), s("3", "June 1950"), s("4", null), s("5", "July"), s("6", "June 1950")]);
    expect(groups.map((g) => [g.label, g.scenes.length])).toEqual([[null, 2], ["June 1950", 3], ["July", 1], ["June 1950", 1]]);
    expect(groups[2]!.parsed.year).toBe(1950);
  });
});

describe("nodes and colours", () => {
  it("sizes nodes from 12 to 24 and writes large counts with k", () => {
    expect([nodeRadius(0, 2000), nodeRadius(1000, 2000), nodeRadius(2000, 2000), nodeRadius(5, 0)]).toEqual([12, 18, 24, 72]);
    expect([shortCount(999), shortCount(1500)]).toEqual(["999", "1.5k"]);
  });

  it("colours points of view in order of appearance; the predominant colour takes the first on a tie", () => {
    const scenes = [s("1", null, "bo"), s("2", null, "ann"), s("3", null, "ann"), s("4", null, null)];
    const colors = povColors(scenes);
    expect([...colors]).toEqual([["bo", "#3b82f6"], ["ann", "#ef4444"]]);
    expect(predominantColor(scenes, colors)).toBe("#ef4444");
    expect(predominantColor([s("1", null, "bo"), s("2", null, "ann")], colors)).toBe("#3b82f6");
    expect(predominantColor([s("1", null, null), s("2", null, null), s("3", null, "bo")], colors)).toBeNull();
  });

  it("orders scenes by chapter, then order, leaving out scenes without a chapter", () => {
    const scenes = [
      { id: "b", chapterId: "c2", order: 0 },
      { id: "a2", chapterId: "c1", order: 1 },
      { id: "x", chapterId: null, order: 0 },
      { id: "a1", chapterId: "c1", order: 0 },
    ];
    expect(globalSceneOrder([{ id: "c1" }, { id: "c2" }], scenes).map((x) => x.id)).toEqual(["a1", "a2", "b"]);
  });
});
