// Typical ranges of ten genres: approximate reference values, not rules.

export interface BenchmarkRange {
  low: number;
  typical: number;
  high: number;
}

export interface GenreBenchmark {
  /** Fraction of words that are dialogue. */
  dialogueRatio: BenchmarkRange;
  /** Words per scene. */
  sceneLength: BenchmarkRange;
  /** Words per chapter. */
  chapterLength: BenchmarkRange;
  /** Shares of the pacing classes; each mix sums to 1. */
  pacingMix: { fast: number; medium: number; slow: number };
  tensionShape: string;
}

export const GENRE_OPTIONS = [
  { value: "literary-fiction", label: "Literary Fiction" },
  { value: "commercial-fiction", label: "Commercial Fiction" },
  { value: "mystery-thriller", label: "Mystery & Thriller" },
  { value: "romance", label: "Romance" },
  { value: "sci-fi-fantasy", label: "Sci-Fi & Fantasy" },
  { value: "horror", label: "Horror" },
  { value: "ya", label: "Young Adult" },
  { value: "middle-grade", label: "Middle Grade" },
  { value: "memoir", label: "Memoir / Creative Nonfiction" },
  { value: "historical", label: "Historical Fiction" },
] as const;

export type GenreKey = (typeof GENRE_OPTIONS)[number]["value"];

const range = (low: number, typical: number, high: number): BenchmarkRange => ({ low, typical, high });
const mix = (fast: number, medium: number, slow: number) => ({ fast, medium, slow });

export const GENRE_BENCHMARKS: Record<GenreKey, GenreBenchmark> = {
  "literary-fiction": {
    dialogueRatio: range(0.2, 0.35, 0.5),
    sceneLength: range(1000, 2000, 4000),
    chapterLength: range(3000, 5000, 8000),
    pacingMix: mix(0.15, 0.55, 0.3),
    tensionShape: "Gradual build with sustained peaks; tension often comes from internal conflict rather than external events",
  },
  "commercial-fiction": {
    dialogueRatio: range(0.35, 0.45, 0.6),
    sceneLength: range(800, 1500, 3000),
    chapterLength: range(2500, 4000, 6000),
    pacingMix: mix(0.25, 0.5, 0.25),
    tensionShape: "Steady escalation with peaks at act breaks and a climactic peak near the end",
  },
  "mystery-thriller": {
    dialogueRatio: range(0.35, 0.5, 0.65),
    sceneLength: range(600, 1200, 2500),
    chapterLength: range(2000, 3500, 5000),
    pacingMix: mix(0.35, 0.45, 0.2),
    tensionShape: "Steady rise with sharp peaks at reveals and reversals; tension rarely drops below midpoint after the inciting incident",
  },
  romance: {
    dialogueRatio: range(0.4, 0.55, 0.7),
    sceneLength: range(800, 1500, 3000),
    chapterLength: range(2000, 3500, 5500),
    pacingMix: mix(0.2, 0.5, 0.3),
    tensionShape: "Oscillating pattern driven by relationship conflict — tension builds, partially resolves, then escalates to the dark moment before resolution",
  },
  "sci-fi-fantasy": {
    dialogueRatio: range(0.25, 0.4, 0.55),
    sceneLength: range(1000, 2000, 4000),
    chapterLength: range(3000, 5000, 8000),
    pacingMix: mix(0.2, 0.5, 0.3),
    tensionShape: "Rising with world-building plateaus; tension may dip during exposition but should escalate through the final act",
  },
  horror: {
    dialogueRatio: range(0.25, 0.4, 0.55),
    sceneLength: range(600, 1200, 2500),
    chapterLength: range(2000, 3500, 5000),
    pacingMix: mix(0.3, 0.45, 0.25),
    tensionShape: "Ratcheting pattern — tension builds, partially releases, then builds higher. Sharp spikes at scare/reveal moments",
  },
  ya: {
    dialogueRatio: range(0.4, 0.55, 0.7),
    sceneLength: range(600, 1200, 2500),
    chapterLength: range(1500, 3000, 4500),
    pacingMix: mix(0.3, 0.5, 0.2),
    tensionShape: "Fast-moving with strong emotional peaks; shorter chapters and scenes keep pace high",
  },
  "middle-grade": {
    dialogueRatio: range(0.4, 0.55, 0.7),
    sceneLength: range(400, 800, 1800),
    chapterLength: range(1000, 2000, 3500),
    pacingMix: mix(0.3, 0.5, 0.2),
    tensionShape: "Clear rising action with accessible tension levels; peaks at adventure/discovery moments",
  },
  memoir: {
    dialogueRatio: range(0.15, 0.3, 0.45),
    sceneLength: range(1000, 2000, 4000),
    chapterLength: range(3000, 5000, 8000),
    pacingMix: mix(0.1, 0.5, 0.4),
    tensionShape: "Thematic arc with reflective valleys; tension comes from emotional stakes and realization moments",
  },
  historical: {
    dialogueRatio: range(0.25, 0.4, 0.55),
    sceneLength: range(1000, 2000, 4000),
    chapterLength: range(3000, 5000, 8000),
    pacingMix: mix(0.2, 0.5, 0.3),
    tensionShape: "Rising with period-detail plateaus; tension builds around historically-driven conflict",
  },
};

/** The benchmarks of a genre key, or null for an empty or unknown key. */
export function getBenchmarks(genre: string | null | undefined): GenreBenchmark | null {
  if (!genre || !Object.hasOwn(GENRE_BENCHMARKS, genre)) return null;
  return GENRE_BENCHMARKS[genre as GenreKey];
}
