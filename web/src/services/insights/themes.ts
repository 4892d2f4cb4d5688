// Themes found by a fixed keyword catalogue in the chapters' arc summaries and synopses: their
// frequency, timeline, evolution (runs and fades) and density per type.
import { isAnalysed, nonEmptyText } from "./common";

export type ThemeType = "emotional" | "symbolic" | "situational";

export const THEME_TYPES: Record<ThemeType, { label: string; colour: string }> = {
  emotional: { label: "Emotional", colour: "#ec4899" },
  symbolic: { label: "Symbolic", colour: "#8b5cf6" },
  situational: { label: "Situational", colour: "#06b6d4" },
};

export interface CatalogueTheme {
  theme: string;
  type: ThemeType;
  /** Lower-case fragments matched as plain substrings. */
  keywords: readonly string[];
}

const t = (theme: string, type: ThemeType, keywords: string[]): CatalogueTheme => ({ theme, type, keywords });

export const THEME_CATALOGUE: readonly CatalogueTheme[] = [
  t("betrayal", "emotional", ["betray", "betrayal", "betrayed", "treachery", "backstab", "double-cross"]),
  t("love", "emotional", ["love", "loved", "romance", "passion", "affection", "devotion", "heart"]),
  t("loss", "emotional", ["loss", "grief", "mourning", "bereave", "funeral", "death of", "lost"]),
  t("fear", "emotional", ["fear", "terror", "dread", "panic", "fright", "horror", "afraid", "scared"]),
  t("hope", "emotional", ["hope", "hopeful", "optimis", "promise", "aspiration", "faith"]),
  t("despair", "emotional", ["despair", "hopeless", "desperat", "anguish", "desolat"]),
  t("guilt", "emotional", ["guilt", "guilty", "remorse", "regret", "shame", "conscience"]),
  t("jealousy", "emotional", ["jealous", "envy", "envious", "covet", "resentment"]),
  t("loneliness", "emotional", ["lonely", "loneliness", "isolat", "alone", "solitude", "abandoned"]),
  t("anger", "emotional", ["anger", "angry", "rage", "fury", "wrath", "furious", "outrage"]),
  t("joy", "emotional", ["joy", "happiness", "delight", "elation", "euphori", "bliss", "celebrat"]),
  t("trust", "emotional", ["trust", "faith in", "rely", "confide", "loyal"]),
  t("power", "symbolic", ["power", "authority", "dominat", "control", "throne", "rule", "command"]),
  t("freedom", "symbolic", ["freedom", "liberty", "escape", "liberat", "emancipat", "break free"]),
  t("identity", "symbolic", ["identity", "self-discovery", "who am i", "true self", "persona", "mask"]),
  t("sacrifice", "symbolic", ["sacrifice", "sacrific", "give up", "selfless", "martyr"]),
  t("redemption", "symbolic", ["redempt", "redeem", "atone", "atonement", "forgiv", "second chance"]),
  t("justice", "symbolic", ["justice", "fairness", "retribution", "vengeance", "revenge", "punishment", "righteous"]),
  t("truth", "symbolic", ["truth", "honesty", "decei", "deception", "lie", "reveal", "secret", "uncover"]),
  t("transformation", "symbolic", ["transform", "change", "evolve", "metamorpho", "becoming", "growth"]),
  t("mortality", "symbolic", ["mortal", "death", "dying", "end of life", "finite", "fragil"]),
  t("nature", "symbolic", ["nature", "wilderness", "forest", "ocean", "storm", "season", "earth"]),
  t("conflict", "situational", ["conflict", "struggle", "fight", "battle", "war", "clash", "confront"]),
  t("journey", "situational", ["journey", "quest", "travel", "voyage", "path", "road", "destination"]),
  t("reunion", "situational", ["reunion", "reunite", "reconnect", "return", "homecoming"]),
  t("separation", "situational", ["separat", "departure", "farewell", "goodbye", "parting", "split"]),
  t("discovery", "situational", ["discover", "revelation", "realize", "uncover", "learn", "find out", "epiphany"]),
  t("deception", "situational", ["decei", "deception", "lie", "trick", "manipulat", "scheme", "plot against"]),
  t("survival", "situational", ["surviv", "endure", "persever", "withstand", "overcome", "resilien"]),
  t("temptation", "situational", ["tempt", "seduc", "lure", "forbidden", "resist", "succumb"]),
];

/** The catalogue's themes found in the text, in catalogue order. */
export function extractThemes(text: string | null | undefined): { theme: string; type: ThemeType }[] {
  if (!text) return [];
  const lower = text.toLowerCase();
  return THEME_CATALOGUE.filter((entry) => entry.keywords.some((k) => lower.includes(k))).map(({ theme, type }) => ({ theme, type }));
}

export interface ThemeChapter {
  lastAnalyzedAt?: string | null;
  arcSummary?: unknown;
  synopsis?: unknown;
}

export interface ThemeFrequency {
  theme: string;
  type: ThemeType;
  count: number;
  /** 0-based chapter positions, ascending. */
  chapters: number[];
}

export interface ThemeEvolution {
  theme: string;
  type: ThemeType;
  count: number;
  firstAppearance: number;
  lastAppearance: number;
  intensifiesAt: { start: number; end: number }[];
  fadesAt: { afterChapter: number; gap: number }[];
}

export interface ThematicAggregate {
  themeFrequency: ThemeFrequency[];
  motifTimeline: { themes: ThemeFrequency[]; chapterCount: number };
  themeEvolution: ThemeEvolution[];
  typeDensity: ({ chapter: number } & Record<ThemeType, number>)[];
  analyzedCount: number;
  totalChapters: number;
  totalThemes: number;
}

export const TIMELINE_THEMES = 15;
export const EVOLUTION_THEMES = 10;

/** Runs of consecutive chapters and fades (inside the book and at its end), 1-based. */
export function themeEvolution(entry: ThemeFrequency, chapterCount: number): ThemeEvolution {
  const p = entry.chapters;
  const intensifiesAt: ThemeEvolution["intensifiesAt"] = [];
  let runStart = 0;
  for (let i = 1; i <= p.length; i++) {
    if (i < p.length && p[i] === p[i - 1]! + 1) continue;
    if (i - runStart >= 2) intensifiesAt.push({ start: p[runStart]! + 1, end: p[i - 1]! + 1 });
    runStart = i;
  }
  const fadesAt: ThemeEvolution["fadesAt"] = [];
  for (let i = 1; i < p.length; i++) if (p[i]! - p[i - 1]! >= 3) fadesAt.push({ afterChapter: p[i - 1]! + 1, gap: p[i]! - p[i - 1]! });
  const last = p[p.length - 1]!;
  if (last < chapterCount - 3) fadesAt.push({ afterChapter: last + 1, gap: chapterCount - last });
  return { theme: entry.theme, type: entry.type, count: entry.count, firstAppearance: p[0]! + 1, lastAppearance: last + 1, intensifiesAt, fadesAt };
}

/** Null when no chapter is analysed or no theme is found. */
export function aggregateThematicData(chapters: readonly ThemeChapter[]): ThematicAggregate | null {
  const analyzedCount = chapters.filter(isAnalysed).length;
  if (analyzedCount === 0) return null;
  const found = new Map<string, ThemeFrequency>();
  const typeDensity = chapters.map((c, i) => {
    const row = { chapter: i + 1, emotional: 0, symbolic: 0, situational: 0 };
    if (!isAnalysed(c)) return row;
    const text = [c.arcSummary, c.synopsis].filter(nonEmptyText).join(" ");
    for (const { theme, type } of extractThemes(text)) {
      const entry = found.get(theme) ?? { theme, type, count: 0, chapters: [] };
      entry.count += 1;
      entry.chapters.push(i);
      found.set(theme, entry);
      row[type] += 1;
    }
    return row;
  });
  if (found.size === 0) return null;
  const themeFrequency = [...found.values()].sort((a, b) => b.count - a.count);
  return {
    themeFrequency,
    motifTimeline: { themes: themeFrequency.slice(0, TIMELINE_THEMES), chapterCount: chapters.length },
    themeEvolution: themeFrequency.slice(0, EVOLUTION_THEMES).map((e) => themeEvolution(e, chapters.length)),
    typeDensity,
    analyzedCount,
    totalChapters: chapters.length,
    totalThemes: found.size,
  };
}
