import { describe, expect, it } from "vitest";
import { type CharacterChapter, type CharacterEntry, aggregateCharacterData, byTierAndFirstAppearance, classifyProminence, isPresentIn, rankCharacters, scenePresenceColumns } from "./characters";

const AT = "2026-01-01T00:00:00Z";
const chapters = (n: number, tracking: (i: number) => Record<string, unknown>, analysed = (_: number) => true): CharacterChapter[] =>
  Array.from({ length: n }, (_, i) => ({ id: `c${i}`, title: i === 0 ? "" : `T${i + 1}`, lastAnalyzedAt: analysed(i) ? AT : null, characterTracking: tracking(i) }));

describe("classifyProminence", () => {
  it.each([
    [1, 20, " Narrator ", "major"],
    [10, 20, null, "major"],
    [4, 20, null, "supporting"],
    [3, 20, "mentor", "minor"],
    [5, 12, null, "supporting"],
    [0, 0, null, "minor"],
  ])("%d of %d chapters with role %j is %s", (present, total, role, tier) => {
    expect(classifyProminence(present, total, role)).toBe(tier);
  });
});

describe("aggregateCharacterData", () => {
  it("is nothing without an analysed chapter or a tracked name", () => {
    expect(aggregateCharacterData(chapters(2, () => ({ Ann: {} }), () => false), [])).toBeNull();
    expect(aggregateCharacterData(chapters(2, () => ({ " ": {} })), [])).toBeNull();
  });

  it("resolves aliases in any case and keeps unresolved spellings apart", () => {
    const records: CharacterEntry[] = [{ id: "1", name: "Margaret", aliases: ["Meg"], aiAliases: [" MAGGIE "] }];
    const agg = aggregateCharacterData(chapters(3, (i) => [{ " meg ": {} }, { Maggie: {}, bob: {} }, { Bob: {} }][i]!), records)!;
    expect(agg.presenceMatrix.characters).toEqual(["Margaret", "bob", "Bob"]);
    expect([...agg.presenceMatrix.presence.get("Margaret")!]).toEqual([0, 1]);
    expect(agg).toMatchObject({ analyzedCount: 3, totalChapters: 3, totalCharacters: 3 });
  });

  it.each([
    [["mentor", "protagonist", "villain"], "protagonist"],
    [["antagonist", "protagonist"], "antagonist"],
    [[undefined, "sidekick"], null],
  ])("roles %j give %s", (roles, role) => {
    const agg = aggregateCharacterData(chapters(roles.length, (i) => ({ Ann: roles[i] === undefined ? {} : { role: roles[i] } })), [])!;
    expect(agg.evolution[0]!.role).toBe(role);
  });

  it.each([
    [[0, 1, 4], 1],
    [[0, 2], 0],
    [[0, 3, 6, 9], 3],
  ])("presences at %j give %d gaps", (positions, gaps) => {
    const agg = aggregateCharacterData(chapters(10, (i) => (positions.includes(i) ? { Ann: {} } : {})), [])!;
    expect(agg.evolution[0]).toMatchObject({ gaps, firstAppearance: positions[0]! + 1, lastAppearance: positions[positions.length - 1]! + 1 });
  });

  it("counts unanalysed chapters in the denominator", () => {
    const agg = aggregateCharacterData(chapters(12, (i) => (i < 5 ? { Ann: {} } : {}), (i) => i < 5), [])!;
    expect(agg.evolution[0]).toMatchObject({ chaptersPresent: 5, totalChapters: 12, tier: "supporting" });
    expect(agg.analyzedCount).toBe(5);
  });

  it("collects arc notes in chapter order under the names that have them", () => {
    const agg = aggregateCharacterData(chapters(3, (i) => ({ Ann: { arc_contribution: i === 1 ? "" : `grows ${i}` }, Bo: {} })), [])!;
    expect(agg.arcNotes).toEqual([{ name: "Ann", notes: [{ chapterIndex: 0, chapterTitle: "Untitled", arcContribution: "grows 0" }, { chapterIndex: 2, chapterTitle: "T3", arcContribution: "grows 2" }] }]);
  });

  it("orders rows by tier then first appearance, and the ranking by presence", () => {
    // 10 chapters: Cy 6 (major), Ann 2 from ch 3 (supporting), Bo 3 from ch 1 (supporting), Di 1 with role lead (major)
    const present: Record<string, number[]> = { Bo: [0, 1, 2], Ann: [3, 4], Cy: [4, 5, 6, 7, 8, 9], Di: [9] };
    const agg = aggregateCharacterData(chapters(10, (i) => Object.fromEntries(Object.entries(present).filter(([, p]) => p.includes(i)).map(([n]) => [n, n === "Di" ? { role: "Lead" } : {}]))), [])!;
    expect(byTierAndFirstAppearance(agg.evolution).map((e) => e.name)).toEqual(["Cy", "Di", "Bo", "Ann"]);
    expect(rankCharacters(agg.prominence).map((e) => e.name)).toEqual(["Cy", "Bo", "Ann", "Di"]);
    expect(agg.prominence.major.map((e) => e.name)).toEqual(["Cy", "Di"]);
  });
});

describe("scenePresenceColumns", () => {
  const records: CharacterEntry[] = [
    { id: "a", name: "Ann", aliases: ["Annie", "Ann"] },
    { id: "b", name: "Annie" },
    { id: "c", name: "Cy" },
  ];

  it("merges a record named by another's alias and counts a scene once per column", () => {
    const scenes = [{ characters: ["a", "b"] }, { characters: ["b"] }, { characters: ["c"] }, { characters: [] }];
    const columns = scenePresenceColumns(records, scenes, []);
    expect(columns.map((c) => [c.id, c.ids, c.sceneCount])).toEqual([["a", ["a", "b"], 2], ["c", ["c"], 1]]);
    expect(isPresentIn({ characters: ["b"] }, columns[0]!)).toBe(true);
  });

  it("keeps one column for two records that name each other", () => {
    const pair: CharacterEntry[] = [{ id: "x", name: "Xa", aliases: ["Yo"] }, { id: "y", name: "Yo", aliases: ["Xa"] }];
    expect(scenePresenceColumns(pair, [{ characters: ["x"] }], []).map((c) => [c.id, c.ids, c.sceneCount])).toEqual([["y", ["x", "y"], 1]]);
  });

  it("makes a column bold for a major name", () => {
    const agg = aggregateCharacterData(chapters(2, () => ({ Cy: {} })), records)!;
    expect(scenePresenceColumns(records, [], agg.evolution).map((c) => c.major)).toEqual([false, true]);
  });
});
