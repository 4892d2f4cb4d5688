// The insights figures over a generated 120-chapter, 600-scene, 150,000-word manuscript whose
// chapters all carry analysis results: the six text statistics, then the key findings and every
// aspect dashboard's aggregate. Prints the figures; asserts only the results.
import { SCENES, corpusParagraphs, novelRecords } from "../novel";
import { aggregateCharacterData } from "../../web/src/services/insights/characters";
import { computeTimelineWarnings, continuityOverview } from "../../web/src/services/insights/continuity";
import { chapterFiguresFromScenes, detectFindings, summarizeFindings } from "../../web/src/services/insights/findings";
import { aggregatePacingData, detectPacingPatterns } from "../../web/src/services/insights/pacing";
import {
  computeChapterBalance,
  computeDialogueNarrationRatio,
  computePovDistribution,
  computeReadingLevel,
  computeSceneLengthDistribution,
  computeSentenceLengthStats,
} from "../../web/src/services/insights/statistics";
import { buildTensionCurve, chapterStructure, divideActs, findTransitions, tensionFigures } from "../../web/src/services/insights/tension";
import { aggregateThematicData } from "../../web/src/services/insights/themes";
import { chapterVoiceRows, styleConsistencySection, toneCounts, voiceCounts } from "../../web/src/services/insights/voice";

const time = (fn: () => void, runs = 5) => {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(runs / 2)]!, best: samples[0]! };
};

const PACES = ["slow", "moderate", "fast", "variable", "medium"];
const SUMMARIES = ["A betrayal forces a journey.", "Grief and hope collide at the harbour.", "The secret is revealed; the storm breaks.", "A quiet reunion."];

test("insights: statistics, findings and aggregates over 150,000 words", () => {
  const { chapters: plain, scenes } = novelRecords(corpusParagraphs());
  const chapters = plain.map((c, i) => ({
    ...c,
    lastAnalyzedAt: "2026-01-01T00:00:00.000Z",
    tensionPlot: [1, 2, 3, 4, 5].map((k) => (i * 3 + k * 2) % 11),
    pacing: PACES[i % PACES.length],
    arcSummary: SUMMARIES[i % SUMMARIES.length],
    synopsis: SUMMARIES[(i + 1) % SUMMARIES.length],
    pov: i % 3 === 0 ? "Mara" : "Jon",
    styleConsistency: i % 17 !== 0,
    timelineDate: `2024-${String((i % 12) + 1).padStart(2, "0")}-10`,
    characterTracking: Object.fromEntries([`Person ${i % 9}`, `Person ${(i * 5) % 13}`, "Mara"].map((n) => [n, { role: n === "Mara" ? "protagonist" : "friend", arc_contribution: "grows" }])),
    continuityFacts: i % 4 === 0 ? [{ detail: `The lamp in chapter ${i} is red`, category: "object" }] : [],
  }));
  const characters = Array.from({ length: 40 }, (_, i) => ({ id: `ch${i}`, name: `Person ${i}`, aliases: [`P${i}`] }));
  const withPov = scenes.map((s, i) => ({ ...s, pov: i % 4 === 0 ? null : `ch${i % 40}` }));
  const voice = {
    project_narrative_voice_summary: "Dominant voice: third person (100/120 : 83%). Variations: first person (20/120 : 17%).",
    project_tone_summary: "Tone patterns: tense (60/120 : 50%), quiet (60/120 : 50%).",
    project_style_consistency_summary: "",
    project_stylistic_anomalies: [],
    chapter_voice_map: Object.fromEntries(chapters.map((c, i) => [c.id, { narrative_voice: i % 6 ? "third person" : "first person", tone_classification: ["tense"], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: "" }])),
  };

  let stats: unknown[] = [];
  let dialogue = computeDialogueNarrationRatio(withPov).scenes;
  const statistics = time(() => {
    dialogue = computeDialogueNarrationRatio(withPov).scenes;
    stats = [
      computeSceneLengthDistribution(withPov),
      computeChapterBalance(chapters, withPov),
      dialogue,
      computePovDistribution(withPov, characters),
      computeSentenceLengthStats(chapters, withPov),
      computeReadingLevel(chapters, withPov),
    ];
  });
  expect(stats).toHaveLength(6);

  let findings: ReturnType<typeof detectFindings> = [];
  let summary = "";
  const findingsTime = time(() => {
    // The dialogue counts are those the statistics made.
    findings = detectFindings(chapters, { genre: "literary-fiction", figures: chapterFiguresFromScenes(chapters, withPov, dialogue) });
    summary = summarizeFindings(findings, "Novel");
  });
  expect(summary).not.toBe("");

  let aggregates: unknown[] = [];
  const aggregateTime = time(() => {
    const structure = chapterStructure(chapters);
    aggregates = [
      tensionFigures(buildTensionCurve(chapters, withPov)),
      divideActs(structure),
      findTransitions(structure),
      aggregateCharacterData(chapters, characters),
      continuityOverview(chapters, null),
      computeTimelineWarnings(chapters),
      aggregatePacingData(chapters),
      detectPacingPatterns(chapters),
      aggregateThematicData(chapters),
      voiceCounts(voice),
      toneCounts(voice),
      styleConsistencySection(voice, chapters),
      chapterVoiceRows(voice, chapters),
    ];
  });
  expect(aggregates.every((a) => a !== null)).toBe(true);

  console.info(
    [
      `scenes: ${SCENES}, chapters: ${chapters.length}, findings: ${findings.length}`,
      `six statistics: median ${statistics.median.toFixed(1)} ms, best ${statistics.best.toFixed(1)} ms (target 150 ms)`,
      `findings (with the statistics' dialogue counts): median ${findingsTime.median.toFixed(1)} ms, best ${findingsTime.best.toFixed(1)} ms`,
      `aspect aggregates (tension, acts, characters, continuity, pacing, themes, voice): median ${aggregateTime.median.toFixed(1)} ms, best ${aggregateTime.best.toFixed(1)} ms`,
      `findings plus aggregates: median ${(findingsTime.median + aggregateTime.median).toFixed(1)} ms (target 50 ms)`,
    ].join("\n"),
  );
});
