import { describe, expect, it } from "vitest";
import type { ProjectVoiceMetadata } from "../analysis/records";
import { analysedVoiceCount, categorizeAnomalies, chapterVoiceRows, hasVoiceData, splitStructuredSummary, styleConsistencySection, toneCounts, voiceCounts } from "./voice";

const entry = (fields: Record<string, unknown> = {}) => ({ narrative_voice: "", tone_classification: [], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: "", ...fields });
const record = (fields: Partial<ProjectVoiceMetadata> = {}): ProjectVoiceMetadata => ({
  project_narrative_voice_summary: "",
  project_tone_summary: "",
  project_style_consistency_summary: "",
  project_stylistic_anomalies: [],
  chapter_voice_map: {},
  ...fields,
});

describe("splitStructuredSummary", () => {
  it.each([
    ["Dominant voice: first person (6/8 : 75%). Variations: third person limited (2/8 : 25%).", "", ["first person (6/8 : 75%)", "third person limited (2/8 : 25%)"]],
    ["Consistent first person across all 8 analyzed chapters.", "Consistent first person across all 8 analyzed chapters.", []],
    ["Mostly steady. Tone patterns: tense (3/4 : 75%), wry, dry (1/4 : 25%).", "Mostly steady.", ["tense (3/4 : 75%)", "wry", "dry (1/4 : 25%)"]],
  ])("%s", (text, lead, bullets) => {
    expect(splitStructuredSummary(text)).toEqual({ lead, bullets });
  });

  it("gives nothing for an empty text", () => {
    expect(splitStructuredSummary("")).toBeNull();
  });
});

describe("the voice record", () => {
  const chapters = [{ id: "a", title: "Dawn" }, { id: "b", title: "" }, { id: "c", title: "The Ford" }];
  const voice = record({
    project_style_consistency_summary: "6/8 (75%) chapters maintain consistent style. Chapters with inconsistencies: Dawn; The Ford.",
    chapter_voice_map: {
      gone: entry({ narrative_voice: "first person", tone_classification: ["tense", " "] }),
      c: entry({ narrative_voice: "First Person", style_consistency_flags: ["style consistency issue detected"], stylistic_anomalies: ["Dialogue: clipped"] }),
      a: entry({ narrative_voice: " first person ", tone_classification: ["tense ", "wry"] }),
      b: { narrative_voice: "" } as never,
    },
  });

  it("lists inconsistent chapters from the map, with their positions", () => {
    expect(styleConsistencySection(voice, chapters)).toEqual({ lead: "6/8 (75%) chapters maintain consistent style.", chapters: [{ number: 3, id: "c", title: "The Ford" }] });
  });

  it("counts voices and tones by exact trimmed text, entries of lost chapters included", () => {
    expect(voiceCounts(voice)).toEqual([{ label: "first person", count: 2 }, { label: "First Person", count: 1 }]);
    expect(toneCounts(voice)).toEqual([{ label: "tense", count: 2 }, { label: "wry", count: 1 }]);
    expect(analysedVoiceCount(voice)).toBe(4);
  });

  it("gives a row to each existing chapter with an entry", () => {
    expect(chapterVoiceRows(voice, chapters).map((r) => [r.number, r.title, r.voice, r.tones, r.flags])).toEqual([
      [1, "Dawn", " first person ", ["tense ", "wry"], ""],
      [2, "Untitled", "", [], ""],
      [3, "The Ford", "First Person", [], "style consistency issue detected; Dialogue: clipped"],
    ]);
  });

  it.each([
    [null, false],
    [record(), false],
    [record({ project_tone_summary: "Tone patterns: x (1/1 : 100%)." }), true],
    [record({ project_stylistic_anomalies: ["x"] }), true],
  ])("%j has something to show: %s", (value, expected) => {
    expect(hasVoiceData(value)).toBe(expected);
  });
});

describe("categorizeAnomalies", () => {
  it("groups short prefixes before a colon and puts the rest under Other", () => {
    const long = `${"x".repeat(40)}: late colon`;
    expect(categorizeAnomalies(["Dialogue: sudden formal register", "style consistency issue detected", " Dialogue : clipped speech", ": leading", long])).toEqual({
      categories: [{ name: "Dialogue", descriptions: ["sudden formal register", "clipped speech"] }],
      other: ["style consistency issue detected", ": leading", long],
    });
  });
});
