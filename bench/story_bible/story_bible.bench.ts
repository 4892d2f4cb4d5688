// The relationship map's simulation with 300 characters and 1,000 relationships (one tick), and
// the structure figures and storyline grouping over the generated 600-scene novel. Prints the
// figures; asserts only the results.
import { corpusParagraphs, novelRecords } from "../novel";
import { ALL_TYPES, ForceSimulation, buildGraph } from "../../web/src/services/storyBible/relationshipGraph";
import { RELATIONSHIP_TYPES } from "../../web/src/services/storyBible/records";
import { globalSceneOrder, groupByDate, povColors } from "../../web/src/services/storyBible/storyline";
import { structureFigures } from "../../web/src/services/storyBible/structureFigures";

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
const ms = (t: { median: number; best: number }) => `median ${t.median.toFixed(2)} ms, best ${t.best.toFixed(2)} ms`;

test("relationship map: one tick with 300 characters and 1,000 relationships", () => {
  const characters = Array.from({ length: 300 }, (_, i) => ({ id: `c${i}`, name: `Person ${i}`, aliases: [`P${i}`] }));
  // Deterministic pairs: every character linked, some many times.
  const relationships = Array.from({ length: 1000 }, (_, i) => ({
    id: `r${i}`,
    characterA: `Person ${i % 300}`,
    characterB: `P${(i + 1 + Math.floor(i / 300) * 17) % 300}`,
    type: RELATIONSHIP_TYPES[i % RELATIONSHIP_TYPES.length]!,
  }));
  const build = time(() => void buildGraph({ relationships, characters, activeTypes: ALL_TYPES }));
  const graph = buildGraph({ relationships, characters, activeTypes: ALL_TYPES });
  const sim = new ForceSimulation(graph.nodes, graph.links, 1200, 800);
  // The first ticks, at full heat, are the costliest.
  const tick = time(() => sim.tick(), 30);
  console.log(`graph of ${graph.nodes.length} nodes and ${graph.links.length} links: build ${ms(build)}; tick ${ms(tick)} (target under 8 ms)`);
  expect([graph.nodes.length, graph.links.length]).toEqual([300, 1000]);
  expect(graph.nodes.every((n) => Number.isFinite(n.x) && Number.isFinite(n.y))).toBe(true);
});

test("structure figures and storyline grouping over the 600-scene novel", () => {
  const { parts, chapters, scenes } = novelRecords(corpusParagraphs());
  const dated = scenes.map((s, i) => ({ ...s, pov: i % 5 === 0 ? null : `c${i % 9}`, timelineDate: i % 4 === 0 ? `${["March", "June (three months later)", "Winter", "1950"][i % 4]} ${1940 + Math.floor(i / 40)}` : null }));
  const figures = time(() =>
    void structureFigures({ scenes: dated, parts, chapters, characters: [], locations: [], relationships: [], frontMatter: [], backMatter: [] }),
  );
  const grouping = time(() => {
    const ordered = globalSceneOrder(chapters, dated);
    povColors(ordered);
    groupByDate(ordered);
  });
  const groups = groupByDate(globalSceneOrder(chapters, dated));
  console.log(`${dated.length} scenes: structure figures ${ms(figures)}; storyline grouping ${ms(grouping)} into ${groups.length} groups (target under 50 ms)`);
  expect(structureFigures({ scenes: dated, parts, chapters, characters: [], locations: [], relationships: [], frontMatter: [], backMatter: [] }).scenes).toBe(600);
  expect(groups.length).toBeGreaterThan(1);
});
