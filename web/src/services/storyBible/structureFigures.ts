// The figures of the structure dashboard, from the manuscript and the story-bible records.

export interface StructureInput {
  scenes: readonly { wordCount?: number | null; pov?: string | null; locationId?: string | null; characters?: readonly string[] | null }[];
  parts: readonly unknown[];
  chapters: readonly unknown[];
  characters: readonly unknown[];
  locations: readonly unknown[];
  relationships: readonly unknown[];
  frontMatter: readonly unknown[];
  backMatter: readonly unknown[];
}

export interface StructureFigures {
  words: number;
  parts: number;
  chapters: number;
  scenes: number;
  characters: number;
  locations: number;
  povs: number;
  relationships: number;
  frontMatter: number;
  backMatter: number;
  metadataPct: number;
  avgWordsPerScene: number;
}

export function structureFigures(input: StructureInput): StructureFigures {
  let words = 0;
  let withMetadata = 0;
  const povs = new Set<string>();
  for (const s of input.scenes) {
    words += s.wordCount || 0;
    if (s.pov) povs.add(s.pov);
    if (s.pov || s.locationId || (s.characters?.length ?? 0) > 0) withMetadata++;
  }
  const n = input.scenes.length;
  return {
    words,
    parts: input.parts.length,
    chapters: input.chapters.length,
    scenes: n,
    characters: input.characters.length,
    locations: input.locations.length,
    povs: povs.size,
    relationships: input.relationships.length,
    frontMatter: input.frontMatter.length,
    backMatter: input.backMatter.length,
    metadataPct: n === 0 ? 0 : Math.round((withMetadata * 100) / n),
    avgWordsPerScene: n === 0 ? 0 : Math.round(words / n),
  };
}

/** "1 Chapter", "2 Chapters". */
export const countLabel = (count: number, singular: string): string => (count === 1 ? singular : `${singular}s`);

/** The width of the progress bar in percent, and its batch line. */
export const progressFigures = (p: { batchIndex: number; totalBatches: number }) => ({
  pct: Math.round((p.batchIndex * 100) / Math.max(1, p.totalBatches)),
  line: `Batch ${p.batchIndex} of ${p.totalBatches}`,
});
