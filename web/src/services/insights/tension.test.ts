import { describe, expect, it } from "vitest";
import {
  type TensionChapter,
  actSummaryText,
  boundaryIndexOf,
  buildTensionCurve,
  chapterStructure,
  divideActs,
  findTransitions,
  sceneOfPoint,
  tensionDirection,
  tensionFigures,
} from "./tension";

const AT = "2026-01-01T00:00:00Z";
const chapter = (id: string, fields: Partial<TensionChapter> = {}): TensionChapter => ({ id, title: "", ...fields });
const scenes = (chapterId: string, n: number) => Array.from({ length: n }, (_, i) => ({ id: `${chapterId}${i + 1}`, chapterId, order: n - i }));

describe("the manuscript tension curve", () => {
  const chapters = [chapter("A"), chapter("B", { tensionPlot: [4, 7] }), chapter("C", { tensionPlot: [7, 2], title: "Cee" })];
  const curve = buildTensionCurve(chapters, []);

  it("joins the contributing chapters' plots and names its notable points", () => {
    expect(curve.points).toEqual([4, 7, 7, 2]);
    expect(curve.boundaries.map((b) => [b.start, b.chapterNumber, b.title])).toEqual([[0, 2, "Untitled"], [2, 3, "Cee"]]);
    const figures = tensionFigures(curve)!;
    expect(figures).toMatchObject({ average: 5, pointCount: 4, chapterCount: 2 });
    expect(figures.highest.value).toBe(7);
    expect(figures.highest.chapters.map((c) => [c.chapter.chapterNumber, c.points])).toEqual([[2, [1]], [3, [2]]]);
    expect(figures.lowest.chapters.map((c) => [c.chapter.chapterNumber, c.points])).toEqual([[3, [3]]]);
    expect(figures.steepestRise).toMatchObject({ size: 3, from: 0, to: 1, chapter: { chapterNumber: 2 } });
    expect(figures.steepestFall).toMatchObject({ size: 5, from: 2, to: 3, chapter: { chapterNumber: 3 } });
    expect(boundaryIndexOf(curve, 2)).toBe(1);
  });

  it("cuts a plot to the chapter's scenes and keeps only values on the scale", () => {
    expect(buildTensionCurve([chapter("A", { tensionPlot: [11, 5, -1, 6, 7] })], scenes("A", 3)).points).toEqual([5]);
    expect(buildTensionCurve([chapter("A", { tensionPlot: [11, -1] })], []).boundaries).toEqual([]);
  });

  it.each([
    [[9, 5, 2], null, 4],
    [[3, 3, 3], null, null],
    [[1, 4, 2, 5], 3, 2],
  ])("%j: steepest rise %s, fall %s (the first wins a tie)", (plot, rise, fall) => {
    const figures = tensionFigures(buildTensionCurve([chapter("A", { tensionPlot: plot })], []))!;
    expect(figures.steepestRise?.size ?? null).toBe(rise);
    expect(figures.steepestFall?.size ?? null).toBe(fall);
    if (rise === 3) expect(figures.steepestRise!.from).toBe(0);
  });

  it("has no figures when empty", () => {
    expect(tensionFigures({ points: [], boundaries: [] })).toBeNull();
  });

  it("opens the scene at the point's place in its chapter, or the chapter's last", () => {
    const list = scenes("A", 3);
    const one = buildTensionCurve([chapter("A", { tensionPlot: [1, 2, 3, 4, 5] })], []);
    expect(sceneOfPoint(one, 4, list)?.id).toBe("A1"); // orders 3, 2, 1: the last by order
    expect(sceneOfPoint(one, 0, list)?.id).toBe("A3");
    expect(sceneOfPoint(one, 0, [])).toBeNull();
  });
});

describe("tensionDirection", () => {
  it.each([
    [[3, 6, 3, 6, 3], "oscillating"],
    [[2, 3, 4, 5], "rising"],
    [[5, 5, 5, 6], "flat"],
    [[8, 6, 4], "falling"],
    [[5], "flat"],
  ])("%j is %s", (plot, direction) => {
    expect(tensionDirection(plot)).toBe(direction);
  });
});

describe("divideActs", () => {
  const withAverages = (averages: (number | null)[]) =>
    chapterStructure(averages.map((a, i) => chapter(`c${i}`, { lastAnalyzedAt: AT, tensionPlot: a === null ? [] : [a], arcSummary: `arc ${i + 1}` })));
  const ranges = (averages: (number | null)[]) => divideActs(withAverages(averages)).map((a) => [a.first, a.last]);

  it.each([
    [[3, 3, 5, 5, 6, 6, 7, 8, 9, 4], [[1, 2], [3, 9], [10, 10]]],
    [[5, null, null, 6, null, null, null], [[1, 3], [4, 5], [6, 7]]],
    [[5, 5, 5, 5, 5, 5], [[1, 1], [2, 2], [3, 6]]],
    [[4, 6], [[1, 1], [2, 2]]],
    [[4], [[1, 1]]],
    [[], []],
  ])("averages %j give acts %j", (averages, expected) => {
    expect(ranges(averages)).toEqual(expected);
  });

  it("summarises an act by its first and last arcs", () => {
    const acts = divideActs(withAverages([3, 3, 5, 5, 6, 6, 7, 8, 9, 4]));
    expect(acts.map((a) => a.summary)).toEqual(["arc 1 → arc 2", "arc 3 → … → arc 9", "arc 10"]);
    expect(actSummaryText("The chapter ends; the chapters and the chapter")).toBe("The act ends; the chapters and the act");
  });
});

describe("findTransitions", () => {
  const analysed = (fields: Partial<TensionChapter>, id: string) => chapter(id, { lastAnalyzedAt: AT, ...fields });

  it.each([
    [{ pacing: "Slow" }, { pacing: "fast" }, ["Pacing shifts from Slow to Fast"]],
    [{ tensionPlot: [2, 4, 6] }, { tensionPlot: [9, 7, 5] }, ["Tension changes from rising to falling", "Tension jumps up by 3 points"]],
    [{ tensionPlot: [2] }, { tensionPlot: [4.5] }, ["Tension jumps up by 2.5 points"]],
    [{ tensionPlot: [7.25] }, { tensionPlot: [4] }, ["Tension drops by 3.3 points"]],
    [{}, { arcSummary: "The crisis breaks and the CLIMAX follows" }, ['Arc indicates "climax"']],
    [{ pacing: "slow" }, { pacingClassification: "staccato" }, []],
  ])("%j then %j", (before, after, reasons) => {
    const found = findTransitions(chapterStructure([analysed(before, "a"), analysed(after, "b")]));
    expect(found.flatMap((t) => t.reasons)).toEqual(reasons);
  });

  it("skips a chapter next to an unanalysed one", () => {
    expect(findTransitions(chapterStructure([chapter("a", { pacing: "slow" }), analysed({ pacing: "fast" }, "b")]))).toEqual([]);
  });
});
