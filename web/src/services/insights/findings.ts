// The key findings: issues and strengths read from the chapters' analysis results, and the
// two-sentence summary over them.
import { continuityCount } from "../analysis/deltas";
import { isAnalysed, isRecord, mean, nonEmptyText, numbersOf, storedPacing } from "./common";
import { type GenreBenchmark, getBenchmarks } from "./genreBenchmarks";
import { type StatsScene, computeDialogueNarrationRatio } from "./statistics";

export type FindingSeverity = "high" | "medium" | "low" | "strength";
/** What a finding is about; the view picks its icon by it. */
export type FindingDomain = "dialogue" | "length" | "tension" | "continuity" | "characters" | "style" | "pacing";

export interface Finding {
  domain: FindingDomain;
  title: string;
  description: string;
  guidance: string;
  severity: FindingSeverity;
  /** The view id its link opens; "dashboard" is this view's statistics tab. */
  viewTarget: string;
}

export interface FindingsChapter {
  id: string;
  lastAnalyzedAt?: string | null;
  tensionPlot?: unknown;
  continuityFacts?: unknown;
  continuityFlags?: unknown;
  characterTracking?: unknown;
  pov?: unknown;
  styleConsistency?: unknown;
  pacing?: unknown;
  pacingClassification?: unknown;
}

/** Per-chapter figures of the text itself; the dialogue and length rules run only when given. */
export interface ChapterFigures {
  /** Fraction of dialogue words, or null when the chapter has no counted words. */
  dialogueRatio: number | null;
  wordCount: number;
}

export interface FindingsOptions {
  genre?: string | null;
  /** By chapter id. */
  figures?: ReadonlyMap<string, ChapterFigures>;
}

export const MAX_ISSUES = 10;
export const MAX_STRENGTHS = 3;

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
const pct = (fraction: number) => Math.round(fraction * 100);

/** Dialogue ratio and word count of each chapter, from its scenes (or their dialogue counts, when known). */
export function chapterFiguresFromScenes(
  chapters: readonly { id: string }[],
  scenes: readonly StatsScene[],
  counts: readonly { chapterId: string | null; dialogueWords: number; narrationWords: number }[] = computeDialogueNarrationRatio(scenes).scenes,
): Map<string, ChapterFigures> {
  const figures = new Map<string, ChapterFigures>();
  for (const chapter of chapters) {
    let dialogue = 0;
    let all = 0;
    counts.forEach((c) => {
      if (c.chapterId !== chapter.id) return;
      dialogue += c.dialogueWords;
      all += c.dialogueWords + c.narrationWords;
    });
    const wordCount = scenes.reduce((sum, s) => sum + (s.chapterId === chapter.id ? (s.wordCount ?? 0) : 0), 0);
    figures.set(chapter.id, { dialogueRatio: all === 0 ? null : dialogue / all, wordCount });
  }
  return figures;
}

function dialogueThresholds(b: GenreBenchmark | null) {
  if (!b) return { low: 0.25, high: 0.6, veryHigh: 0.75, veryLow: 0.15 };
  const { low, high } = b.dialogueRatio;
  return { low, high, veryHigh: high + 0.15, veryLow: Math.max(0.05, low - 0.1) };
}

function dialogueRules(ratios: readonly number[], b: GenreBenchmark | null, add: (f: Finding) => void): void {
  const t = dialogueThresholds(b);
  const link = { domain: "dialogue" as const, viewTarget: "dashboard" };
  const veryHigh = ratios.filter((r) => r > t.veryHigh).length;
  const high = ratios.filter((r) => r > t.high && r <= t.veryHigh).length;
  if (veryHigh > 0) {
    add({ ...link, severity: "high", title: "Very high dialogue ratio", description: `${plural(veryHigh, "chapter has", "chapters have")} an unusually high proportion of dialogue, which may leave scenes feeling ungrounded.`, guidance: "Consider adding interiority, scene-setting, or action beats in these chapters to anchor the reader in the physical world between exchanges." });
  } else if (high > 0) {
    add({ ...link, severity: "medium", title: "High dialogue ratio", description: `${plural(high, "chapter runs", "chapters run")} dialogue-heavy. This isn't necessarily a problem, but it's worth a look.`, guidance: "Check whether these chapters have enough narrative texture — description, body language, and internal thought — to keep scenes from reading like a screenplay." });
  }
  const veryLow = ratios.filter((r) => r < t.veryLow).length;
  const low = ratios.filter((r) => r < t.low && r >= t.veryLow).length;
  if (veryLow > 0) {
    add({ ...link, severity: "high", title: "Very low dialogue ratio", description: `${plural(veryLow, "chapter has", "chapters have")} very little dialogue. Extended narration-only passages may slow momentum.`, guidance: "These chapters may benefit from more conversation to break up dense narration and let characters reveal themselves through speech." });
  } else if (low > 0) {
    add({ ...link, severity: "medium", title: "Low dialogue ratio", description: `${plural(low, "chapter leans", "chapters lean")} heavily on narration. This can work for reflective passages but may slow the reader down.`, guidance: "Look for opportunities where a brief exchange or overheard line could inject energy without disrupting the narrative flow." });
  }
  if (ratios.length >= 3 && veryHigh === 0 && veryLow === 0) {
    const m = mean(ratios);
    const [lo, hi] = b ? [b.dialogueRatio.low, b.dialogueRatio.high] : [0.3, 0.6];
    if (m >= lo && m <= hi) {
      const guidance = b
        ? `Your average (${pct(m)}%) aligns with genre expectations. Keep trusting your instinct for when to let characters talk and when to step back into narration.`
        : `Your average (${pct(m)}%) shows a healthy mix. Keep trusting your instinct for when to let characters talk and when to step back into narration.`;
      add({ ...link, severity: "strength", title: "Dialogue balance is on point", description: "Your dialogue-to-narration ratio sits comfortably within range — conversations and narration complement each other well.", guidance });
    }
  }
}

function lengthRules(lengths: readonly number[], add: (f: Finding) => void): void {
  if (lengths.length < 3) return;
  const sorted = [...lengths].sort((a, b) => a - b);
  const m = sorted[Math.floor(sorted.length / 2)]!;
  const link = { domain: "length" as const, viewTarget: "dashboard" };
  const long = lengths.filter((w) => w > 2 * m).length;
  const short = lengths.filter((w) => w < 0.5 * m).length;
  const mildlyLong = lengths.filter((w) => w > 1.7 * m && w <= 2 * m).length;
  const mildlyShort = lengths.filter((w) => w < 0.6 * m && w >= 0.5 * m).length;
  if (long + short > 0) {
    const parts = [long > 0 ? `${long} over 2× median length` : "", short > 0 ? `${short} under half median length` : ""].filter(Boolean);
    add({ ...link, severity: long + short > 3 ? "medium" : "low", title: "Chapter length imbalance", description: `${parts.join("; ")}. Significant length differences may disrupt reading rhythm.`, guidance: "If the long chapters contain pivotal scenes, that may be intentional. Otherwise, look for natural break points where a chapter split would give readers a breather." });
  } else if (mildlyLong + mildlyShort > 0) {
    const parts = [mildlyLong > 0 ? `${mildlyLong} noticeably longer than average` : "", mildlyShort > 0 ? `${mildlyShort} noticeably shorter than average` : ""].filter(Boolean);
    add({ ...link, severity: "low", title: "Minor chapter length variation", description: `${parts.join("; ")}. Not a major concern, but worth being intentional about.`, guidance: "Some variation is natural and keeps things interesting. Just make sure the length differences serve the story rather than happening by accident." });
  }
  if (lengths.length >= 4 && lengths.every((w) => w >= 0.6 * m && w <= 1.4 * m)) {
    add({ ...link, severity: "strength", title: "Consistent chapter lengths", description: "Your chapter lengths are well-balanced, giving readers a steady rhythm throughout the manuscript.", guidance: "This kind of consistency builds reader trust — they know roughly what to expect from each sitting. Maintain this as you revise." });
  }
}

function genreRules(ratios: readonly number[], b: GenreBenchmark | null, add: (f: Finding) => void): void {
  if (!b || ratios.length === 0) return;
  const m = mean(ratios);
  const range = `(${pct(b.dialogueRatio.low)}–${pct(b.dialogueRatio.high)}%)`;
  const link = { domain: "dialogue" as const, viewTarget: "dashboard", severity: "low" as const };
  if (m < b.dialogueRatio.low) {
    add({ ...link, title: "Dialogue below genre typical", description: `Your average dialogue ratio (${pct(m)}%) is below the typical range for your genre ${range}.`, guidance: "Genre expectations aren't rules, but readers come with calibrated expectations. If your dialogue is intentionally sparse, own it — otherwise, this is worth investigating." });
  } else if (m > b.dialogueRatio.high) {
    add({ ...link, title: "Dialogue above genre typical", description: `Your average dialogue ratio (${pct(m)}%) exceeds the typical range for your genre ${range}.`, guidance: "More dialogue than genre typical can work if your conversations carry narrative weight. Just make sure scenes aren't leaning on dialogue to do the work of narration." });
  }
}

function tensionRules(analysed: readonly FindingsChapter[], add: (f: Finding) => void): void {
  const flat = analysed.filter((c) => {
    if (!Array.isArray(c.tensionPlot) || c.tensionPlot.length < 3) return false;
    const values = numbersOf(c.tensionPlot);
    return values.length >= 3 && Math.max(...values) - Math.min(...values) < 1.5;
  }).length;
  const share = flat / analysed.length;
  if (share > 0.2) {
    add({ domain: "tension", viewTarget: "tension-plot", severity: share > 0.4 ? "high" : "medium", title: "Flat tension in multiple chapters", description: `${flat} of ${analysed.length} analyzed chapters show minimal tension variation, which may make the narrative feel static.`, guidance: "Flat tension often means conflict is present but not escalating. Try raising the stakes, introducing complications, or tightening cause-and-effect chains in these chapters." });
  }
  if (analysed.length < 4) return;
  const means = analysed.map((c) => numbersOf(c.tensionPlot)).filter((v) => v.length > 0).map(mean);
  if (means.length < 4) return;
  const split = Math.floor(0.66 * means.length);
  if (mean(means.slice(split)) - mean(means.slice(0, split)) > 0.5) {
    add({ domain: "tension", viewTarget: "tension-plot", severity: "strength", title: "Strong tension arc", description: "Your tension builds effectively toward the final act — the emotional stakes escalate where they should.", guidance: "This rising arc is one of the strongest signals of a well-structured narrative. It means your reader will feel the momentum pulling them forward." });
  }
}

function continuityRule(chapters: readonly FindingsChapter[], analysedCount: number, add: (f: Finding) => void): void {
  const total = chapters.reduce((sum, c) => sum + continuityCount(c), 0);
  const link = { domain: "continuity" as const, viewTarget: "continuity" };
  if (total > 0) {
    add({ ...link, severity: total > 10 ? "high" : total > 3 ? "medium" : "low", title: plural(total, "continuity concern", "continuity concerns"), description: "AI analysis flagged potential continuity issues across your manuscript that could confuse attentive readers.", guidance: "Review each flag in context — not all are errors, but the ones that are could undermine reader trust in your story world. Fix the real ones and dismiss the rest." });
  } else if (analysedCount >= 3) {
    add({ ...link, severity: "strength", title: "Clean continuity", description: "No significant continuity issues detected. Your story world holds together across chapters.", guidance: "A tight, consistent story world is the invisible foundation readers rely on. This is a real achievement, especially across a longer manuscript." });
  }
}

function characterGapRule(chapters: readonly FindingsChapter[], add: (f: Finding) => void): void {
  const positions = new Map<string, number[]>();
  chapters.forEach((c, i) => {
    if (!isRecord(c.characterTracking)) return;
    for (const key of Object.keys(c.characterTracking)) {
      const name = key.trim();
      if (name === "") continue;
      const list = positions.get(name) ?? [];
      list.push(i);
      positions.set(name, list);
    }
  });
  let long = 0;
  let notable = 0;
  for (const list of positions.values()) {
    if (list.length < 2) continue;
    const gap = Math.max(...list.slice(1).map((p, i) => p - list[i]!));
    if (gap >= 5) long += 1;
    else if (gap >= 3) notable += 1;
  }
  const link = { domain: "characters" as const, viewTarget: "character-tracking" };
  if (long > 0) {
    add({ ...link, severity: long > 3 ? "medium" : "low", title: `${plural(long, "character", "characters")} with long absences`, description: "Some characters disappear for 5+ chapters. Readers could forget them or lose connection to their storylines.", guidance: "When a character vanishes for several chapters, readers may lose their emotional thread. Consider adding brief references, mentions in dialogue, or short scenes to maintain presence." });
  } else if (notable > 0) {
    add({ ...link, severity: "low", title: `${plural(notable, "character", "characters")} with notable gaps`, description: "Some characters go 3–4 chapters without appearing. This may be worth keeping an eye on.", guidance: "Brief gaps aren't always a problem — especially for secondary characters — but if a character is important to the reader, even a passing mention keeps the connection alive." });
  }
}

function povRule(analysed: readonly FindingsChapter[], add: (f: Finding) => void): void {
  const povs = analysed.map((c) => c.pov).filter(nonEmptyText);
  if (povs.length < 3) return;
  const k = new Set(povs.map((p) => p.toLowerCase())).size;
  if (k !== 1 && !(k <= 3 && povs.length >= 6)) return;
  const link = { domain: "characters" as const, viewTarget: "character-tracking", severity: "strength" as const, title: "Clean POV management" };
  if (k === 1) {
    add({ ...link, description: "Your point-of-view is consistent throughout — readers always know whose eyes they're looking through.", guidance: "A single, well-maintained POV creates strong reader identification. This discipline will pay off in emotional impact." });
  } else {
    add({ ...link, description: `You're managing ${k} points of view cleanly across the manuscript.`, guidance: "Well-distributed POV shifts keep each perspective fresh and meaningful. Make sure transitions are clearly signaled so readers never feel disoriented." });
  }
}

function styleRule(analysed: readonly FindingsChapter[], add: (f: Finding) => void): void {
  const n = analysed.filter((c) => c.styleConsistency === false).length;
  if (n === 0) return;
  add({ domain: "style", viewTarget: "voice-dashboard", severity: n > 3 ? "medium" : "low", title: `Style inconsistencies in ${plural(n, "chapter", "chapters")}`, description: "These chapters may contain stylistic anomalies that diverge from your manuscript's overall voice.", guidance: "Voice drift can happen during revision or when writing across long gaps. Try re-reading these chapters back-to-back with a strong chapter to recalibrate your ear." });
}

function pacingRule(analysed: readonly FindingsChapter[], add: (f: Finding) => void): void {
  const values = analysed.map(storedPacing).filter((p) => p !== "unknown");
  if (values.length < 4) return;
  const link = { domain: "pacing" as const, viewTarget: "pacing-heatmap" };
  if (new Set(values).size === 1) {
    add({ ...link, severity: "medium", title: "Uniform pacing throughout", description: `Every analyzed chapter has the same pacing classification (${values[0]}). Without variation, readers may settle into a plateau.`, guidance: "Sustained uniform pacing could feel like a treadmill. Try varying scene lengths, adding a time skip, or inserting a scene with different energy to create contrast." });
  } else {
    add({ ...link, severity: "strength", title: "Good pacing variety", description: "You're using pacing shifts effectively — variations between slow and fast sections keep the reader engaged.", guidance: "Pacing variety is one of the subtler tools in a writer's kit, and you're wielding it well. Keep using it to control how your reader experiences time in the story." });
  }
}

const SEVERITY_RANK: Record<string, number> = { high: 0, medium: 1, low: 2 };

/** Issues by severity (rule order within one), at most ten, then at most three strengths. */
export function detectFindings(chapters: readonly FindingsChapter[], options: FindingsOptions = {}): Finding[] {
  const analysed = chapters.filter(isAnalysed);
  if (analysed.length === 0) return [];
  const issues: Finding[] = [];
  const strengths: Finding[] = [];
  const add = (f: Finding) => (f.severity === "strength" ? strengths : issues).push(f);
  const benchmarks = getBenchmarks(options.genre);
  const figures = options.figures ? chapters.map((c) => options.figures!.get(c.id)).filter((f): f is ChapterFigures => f !== undefined) : [];
  const ratios = figures.map((f) => f.dialogueRatio).filter((r): r is number => typeof r === "number");
  if (options.figures) {
    dialogueRules(ratios, benchmarks, add);
    lengthRules(figures.map((f) => f.wordCount).filter((w) => w > 0), add);
  }
  tensionRules(analysed, add);
  continuityRule(chapters, analysed.length, add);
  characterGapRule(chapters, add);
  povRule(analysed, add);
  styleRule(analysed, add);
  pacingRule(analysed, add);
  if (options.figures) genreRules(ratios, benchmarks, add);
  issues.sort((a, b) => (SEVERITY_RANK[a.severity] ?? 2) - (SEVERITY_RANK[b.severity] ?? 2));
  return [...issues.slice(0, MAX_ISSUES), ...strengths.slice(0, MAX_STRENGTHS)];
}

/** The narrative summary; `manuscriptType` is the manuscript's class name ("Novel", "Short Story", …). */
export function summarizeFindings(findings: readonly Finding[], manuscriptType: string): string {
  const type = manuscriptType.toLowerCase();
  const strengths = findings.filter((f) => f.severity === "strength");
  const issues = findings.filter((f) => f.severity !== "strength");
  const high = issues.filter((f) => f.severity === "high");
  let opening: string;
  if (issues.length === 0 && strengths.length > 0) opening = `Your ${type} is in strong shape across the dimensions we measure.`;
  else if (high.length === 0 && issues.length <= 2 && strengths.length > 0) opening = `Your ${type} is looking solid, with a few areas worth a closer look.`;
  else if (high.length === 1) opening = "There is 1 area that could use attention, but there's good work here too.";
  else if (high.length > 1) opening = `There are ${high.length} areas that could use attention, but there's good work here too.`;
  else if (issues.length > 0) opening = "We found some things worth reviewing — nothing alarming, but they'll help you refine what's already working.";
  else opening = "Analysis complete. No significant signals in either direction yet.";
  const second = high[0] ? `The most pressing: ${high[0].title.toLowerCase()}.` : strengths[0] ? `A standout: ${strengths[0].title.toLowerCase()}.` : "";
  return second ? `${opening} ${second}` : opening;
}
