// The local analysis work over a generated 120-chapter, 600-scene, 150,000-word manuscript: one
// emotional cadence run, and the needs-work queries the analysis buttons ask on every render.
// Prints the figures; asserts only the results.
import { SCENES, corpusParagraphs, novelRecords } from "../novel";
import { runCadencePipeline } from "../../web/src/services/cadence/cadenceRun";
import { useAIStore } from "../../web/src/stores/aiStore";
import { useEditorStore } from "../../web/src/stores/editorStore";
import { useCharacterStore } from "../../web/src/stores/characterStore";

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

test("analysis: emotional cadence run and needs-work queries over 150,000 words", () => {
  const { chapters, scenes } = novelRecords(corpusParagraphs());
  const stamp = "2026-01-01T00:00:00.000Z";
  // Every record analysed once, so the queries test every rule instead of stopping at the first stale scene.
  const characters = Array.from({ length: 40 }, (_, i) => ({ id: `ch${i}`, name: `Person ${i}`, lastAnalyzedAt: stamp, modifiedAt: stamp }));
  const analysed = scenes.map((s, i) => ({ ...s, characters: [`ch${i % 40}`, `ch${(i * 7) % 40}`], lastAnalyzedAt: stamp, modifiedAt: stamp, lastAnalyzedContentHash: "x" }));
  useEditorStore.setState({ chapters: chapters.map((c) => ({ ...c, lastAnalyzedAt: stamp })), scenes: analysed });
  useCharacterStore.setState({ characters });

  let result = runCadencePipeline(chapters, scenes);
  const cadence = time(() => {
    result = runCadencePipeline(useEditorStore.getState().chapters, useEditorStore.getState().scenes);
  });
  expect(result.textures.length).toBeGreaterThan(0);

  const ai = useAIStore.getState();
  let answers: boolean[] = [];
  const ask = () => {
    answers = [ai.anyScenesNeedWork(), ai.anyChaptersNeedWork(), ai.anyCharactersNeedWork()];
  };
  // The first query after the records changed computes every scene's text and hash.
  const fresh = () => useEditorStore.setState({ scenes: useEditorStore.getState().scenes.map((s) => ({ ...s })) });
  const cold = time(() => {
    fresh();
    ask();
  });
  const queries = time(ask);
  expect(answers).toEqual([false, false, false]);
  const perChapter = time(() => {
    for (const c of chapters) ai.chapterNeedsWork(c.id);
  });

  console.info(
    [
      `scenes: ${SCENES}, advisories: ${result.advisories.length}, pattern: ${result.cadencePattern?.label ?? "none"}`,
      `runCadenceAnalysis (derivation, map, five analyses): median ${cadence.median.toFixed(1)} ms, best ${cadence.best.toFixed(1)} ms (target 300 ms)`,
      `needs-work queries (scenes, chapters, characters), first after every record changed: median ${cold.median.toFixed(1)} ms, best ${cold.best.toFixed(1)} ms (target 50 ms)`,
      `needs-work queries, unchanged records: median ${queries.median.toFixed(1)} ms, best ${queries.best.toFixed(1)} ms (target 50 ms)`,
      `chapterNeedsWork for all ${chapters.length} chapters: median ${perChapter.median.toFixed(1)} ms`,
    ].join("\n"),
  );
});
