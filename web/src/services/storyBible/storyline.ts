// The storyline: scenes in manuscript order grouped by story date (or by chapter), with date
// labels parsed into year, month or season and a supplemental phrase, and missing months
// inferred from phrases such as "six months later".

export const POV_COLORS = ["#3b82f6", "#ef4444", "#22c55e", "#f59e0b", "#8b5cf6", "#ec4899", "#14b8a6", "#f97316"] as const;

export const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];
const MONTH_WORDS: Record<string, number> = {};
MONTHS.forEach((m, i) => (MONTH_WORDS[m.toLowerCase()] = i));
for (const [w, i] of [["jan", 0], ["feb", 1], ["mar", 2], ["apr", 3], ["jun", 5], ["jul", 6], ["aug", 7], ["sep", 8], ["sept", 8], ["oct", 9], ["nov", 10], ["dec", 11]] as const)
  MONTH_WORDS[w] = i;
const SEASONS: Record<string, string> = { spring: "Spring", summer: "Summer", autumn: "Autumn", fall: "Fall", winter: "Winter" };
const NUMBER_WORDS: Record<string, number> = {
  one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10, eleven: 11, twelve: 12, eighteen: 18,
};

export interface DateLabel {
  year: number | null;
  /** A month name or a season. */
  month: string | null;
  supplemental: string | null;
}

const capitalize = (s: string) => (s ? s[0]!.toUpperCase() + s.slice(1) : s);
const clean = (w: string) => w.toLowerCase().replace(/,/g, "");

function monthOrSeason(word: string): string | null {
  const w = clean(word);
  if (Object.hasOwn(MONTH_WORDS, w)) return MONTHS[MONTH_WORDS[w]!]!;
  return null;
}
const season = (word: string): string | null => SEASONS[clean(word)] ?? null;

export function parseDateLabel(label: string): DateLabel {
  const parenthetical: string[] = [];
  const main = label.replace(/\(([^)]*)\)/g, (_, inner: string) => (parenthetical.push(inner.trim()), " ")).replace(/\s+/g, " ").trim();
  let year: number | null = null;
  let rest = main;
  const found = /(?<![\d])(\d{4})(?![\d])/.exec(main);
  if (found) {
    const y = Number(found[1]);
    if (y >= 1000 && y <= 2200) {
      year = y;
      rest = (main.slice(0, found.index) + main.slice(found.index + 4).replace(/^,?\s*/, " ")).replace(/\s+/g, " ").trim();
    }
  }
  let month: string | null = null;
  const pieces: string[] = [];
  const words: string[] = [];
  for (const w of rest.split(/\s+/).filter(Boolean)) {
    if (month === null) {
      const m = monthOrSeason(w);
      if (m) {
        month = m;
        continue;
      }
    }
    if (clean(w) === "of") continue;
    words.push(w);
  }
  // Seasons count only when no month word was met.
  if (month === null) {
    const i = words.findIndex((w) => season(w));
    if (i >= 0) month = season(words.splice(i, 1)[0]!)!;
  }
  if (words.length > 0) pieces.push(words.join(" "));
  for (const part of parenthetical) {
    const kept: string[] = [];
    for (const w of part.split(/\s+/).filter(Boolean)) {
      const m = monthOrSeason(w) ?? season(w);
      if (m && month === null) {
        month = m;
        continue;
      }
      if (/^\d{4}$/.test(w) && year === null) {
        year = Number(w);
        continue;
      }
      if (["early", "late", "mid"].includes(clean(w))) continue;
      kept.push(w);
    }
    if (kept.length > 0) pieces.push(kept.join(" "));
  }
  return { year, month, supplemental: pieces.length > 0 ? pieces.map(capitalize).join(" · ") : null };
}

const NUMBER = `(\\d+|${Object.keys(NUMBER_WORDS).join("|")})`;
const toNumber = (s: string) => (/^\d+$/.test(s) ? Number(s) : NUMBER_WORDS[s]!);

/** Months stated by a phrase such as "six months later", or null. */
export function offsetMonths(text: string | null): number | null {
  if (!text) return null;
  const t = text.toLowerCase();
  if (/(one and a half|a year and a half|1\.5)\s+years?\s+later/.test(t)) return 18;
  if (/half a year later/.test(t)) return 6;
  const months = new RegExp(`\\b${NUMBER}\\s+months?\\s+later`).exec(t);
  if (months) {
    const n = toNumber(months[1]!);
    if (n >= 1 && n <= 120) return n;
  }
  const years = new RegExp(`\\b${NUMBER}\\s+years?\\s+later`).exec(t);
  if (years) {
    const n = toNumber(years[1]!);
    if (n >= 1 && n <= 10) return n * 12;
  }
  return null;
}

export interface StorylineScene {
  id: string;
  chapterId: string | null;
  timelineDate?: string | null;
  pov?: string | null;
  wordCount?: number | null;
}

export interface DateGroup<S extends StorylineScene = StorylineScene> {
  key: string;
  label: string | null;
  scenes: S[];
  parsed: DateLabel;
}

/** Runs of scenes by date; undated scenes inherit the last date, a leading run has no label. */
export function groupByDate<S extends StorylineScene>(scenes: readonly S[]): DateGroup<S>[] {
  const groups: DateGroup<S>[] = [];
  for (const scene of scenes) {
    const date = scene.timelineDate?.trim() || null;
    const current = groups[groups.length - 1];
    if (!current || (date !== null && date !== current.label)) {
      if (date === null) groups.push({ key: "__leading__", label: null, scenes: [scene], parsed: { year: null, month: null, supplemental: null } });
      else groups.push({ key: date, label: date, scenes: [scene], parsed: parseDateLabel(date) });
    } else current.scenes.push(scene);
  }
  // Years come down from the nearest earlier group; months are inferred back from offsets.
  let lastYear: number | null = null;
  for (const g of groups) {
    if (g.parsed.year !== null) lastYear = g.parsed.year;
    else if (g.label !== null && lastYear !== null) g.parsed = { ...g.parsed, year: lastYear };
  }
  for (let i = 0; i < groups.length; i++) {
    const g = groups[i]!;
    if (g.label === null || g.parsed.month !== null) continue;
    const later = groups.slice(i + 1).find((x) => x.parsed.month !== null);
    if (!later) continue;
    const index = MONTHS.indexOf(later.parsed.month!);
    const offset = offsetMonths(later.parsed.supplemental);
    if (index < 0 || offset === null) continue;
    g.parsed = { ...g.parsed, month: MONTHS[(((index - offset) % 12) + 12) % 12]! };
  }
  return groups;
}

/** Colours of the points of view, in order of first appearance. */
export function povColors(scenes: readonly StorylineScene[]): Map<string, string> {
  const out = new Map<string, string>();
  for (const s of scenes) if (s.pov && !out.has(s.pov)) out.set(s.pov, POV_COLORS[out.size % POV_COLORS.length]!);
  return out;
}

/** The colour with most scenes in a group (first met wins ties); null for the muted colour. */
export function predominantColor(scenes: readonly StorylineScene[], colors: ReadonlyMap<string, string>): string | null {
  const counts = new Map<string, number>();
  for (const s of scenes) counts.set(s.pov || "", (counts.get(s.pov || "") ?? 0) + 1);
  let best: string | null = null;
  let bestCount = 0;
  for (const [pov, n] of counts) {
    if (n > bestCount) {
      best = pov;
      bestCount = n;
    }
  }
  return best ? (colors.get(best) ?? null) : null;
}

export const nodeRadius = (wordCount: number | null | undefined, largest: number): number => 12 + (12 * (wordCount || 0)) / Math.max(1, largest);

/** The word count inside a node: "1.5k" above 999. */
export const shortCount = (n: number): string => (n > 999 ? `${(n / 1000).toFixed(1)}k` : String(n));

/** The scenes in the global order: chapters in list order, scenes by `order`; chapterless left out. */
export function globalSceneOrder<S extends StorylineScene & { order: number }>(chapters: readonly { id: string }[], scenes: readonly S[]): S[] {
  const byChapter = new Map<string, S[]>();
  for (const s of scenes) if (s.chapterId) byChapter.set(s.chapterId, [...(byChapter.get(s.chapterId) ?? []), s]);
  return chapters.flatMap((c) => (byChapter.get(c.id) ?? []).sort((a, b) => a.order - b.order));
}
