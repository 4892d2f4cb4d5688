import { describe, expect, it } from "vitest";
import { detectDuplicates, withLearnedAlias } from "./characterAliases";
import { memoryPorts } from "./memoryPorts";
import { writeM4Metadata } from "./characterAnalysis";

const people = () => [
  { id: "m", name: "Mara", aliases: ["The Captain"], aiAliases: ["Cap"] },
  { id: "j", name: "Jon" },
];

describe("learned aliases", () => {
  it.each([
    ["a new name", "mara ", " Skipper", ["Cap", "Skipper"]],
    ["her own name", "Mara", "MARA", null],
    ["an author-given alias", "Mara", "the captain", null],
    ["a learned alias", "Mara", " cap ", null],
    ["an unknown character", "Nobody", "X", null],
  ])("%s", (_, name, alias, learned) => {
    const next = withLearnedAlias(people(), name, alias, "t");
    expect(next === null ? null : next[0]!.aiAliases).toEqual(learned);
  });

  it("suggests a merge when one character's name is the other's alias, once per pair", () => {
    expect(detectDuplicates([...people(), { id: "c", name: "cap" }])).toEqual([{ primaryId: "c", duplicateId: "m", reason: '"Mara" has alias "cap"' }]);
  });
});

describe("character analysis write", () => {
  it("adds only new aliases and looks for duplicates again", () => {
    const { state, ports } = memoryPorts({ characters: people() });
    const obs = { physical_traits: [], voice_and_mannerisms: [], emotional_tendencies: [], behavioral_patterns: [], social_presence: [], relationship_cues: [], contradictions: [] };
    writeM4Metadata("m", { ai_summary: "Leads.", observations: obs, alias_evidence: ["THE CAPTAIN", "Jon", "Skipper", "skipper"].map((alias) => ({ alias, occurrences: 1, context: "c" })) }, ports);
    const m = state.characters[0]!;
    expect(m.aiAliases).toEqual(["Cap", "Jon", "Skipper", "skipper"]);
    expect(m.modifiedAt).toBe(m.lastAnalyzedAt);
    expect(state.duplicateRuns).toBe(1);
  });
});
