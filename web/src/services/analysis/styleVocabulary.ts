// One vocabulary of style findings for the chapter analysis and the voice engine, classifiers of
// free-text findings, and the harmonizer that merges the voice engine's findings into a chapter.

export const STYLE_SHIFT_CATEGORIES = ["POV drift", "tense drift", "tone drift", "pacing whiplash", "inconsistent descriptive density"] as const;
export const ANOMALY_CATEGORIES = ["sudden genre shift", "unexplained tonal reversal", "inconsistent character voice", "abrupt structural break"] as const;
export const STYLE_CONSISTENCY_DIMENSIONS = ["narrative voice", "tone", "pacing rhythm", "descriptive density"] as const;

export const UNIFIED_STYLE_SHIFT = "style shift: change in narrative technique or tone";
export const UNIFIED_TONAL_REVERSAL = "tonal reversal: abrupt change in emotional register";
export const UNIFIED_STYLISTIC_ANOMALY = "stylistic anomaly: deviation from established narrative pattern";
export const UNIFIED_CONSISTENCY_FLAG = "style consistency issue detected";
export const UNIFIED_NO_ISSUES = "no style consistency issues";

export const STYLE_SHIFT_PATTERNS: readonly RegExp[] = [
  /pov\b/i,
  /point[- ]of[- ]view/i,
  /perspective\s+(shift|change|drift|switch)/i,
  /tense\s+(shift|change|drift|switch|inconsisten)/i,
  /tone\s+(shift|change|drift|switch)/i,
  /tonal\s+(shift|change|drift|reversal)/i,
  /pacing\s+(shift|change|whiplash|inconsisten)/i,
  /register\s+(shift|change)/i,
  /descriptive\s+(density|shift|inconsisten)/i,
  /narrative\s+(distance|shift|drift)/i,
  /voice\s+(shift|change|drift|inconsisten)/i,
  /diction\s+(shift|change)/i,
  /style\s+(shift|change|drift|break|inconsisten)/i,
  /inconsisten/i,
  /drift/i,
  /shift/i,
];

export const ANOMALY_PATTERNS: readonly RegExp[] = [
  /sudden/i,
  /abrupt/i,
  /unexplained/i,
  /unexpected/i,
  /genre\s+(shift|change)/i,
  /tonal\s+reversal/i,
  /character\s+voice\s+(shift|change|inconsisten)/i,
  /structural\s+break/i,
  /breaks?\s+(the\s+)?pattern/i,
  /deviation/i,
  /anomal/i,
  /jarring/i,
  /disruption/i,
  /discontinuit/i,
];

const matches = (text: unknown, patterns: readonly RegExp[]) => typeof text === "string" && text !== "" && patterns.some((p) => p.test(text));
export const isStyleShift = (text: unknown): boolean => matches(text, STYLE_SHIFT_PATTERNS);
export const isStyleAnomaly = (text: unknown): boolean => matches(text, ANOMALY_PATTERNS);
export const isStyleInconsistency = (text: unknown): boolean => isStyleShift(text) || isStyleAnomaly(text);

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();
const strings = (list: unknown): string[] => (Array.isArray(list) ? list.filter((x): x is string => typeof x === "string" && x.trim() !== "") : []);

export function mergeAnomalies(voiceAnomalies: unknown, chapterAnomalies: unknown): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of [...strings(voiceAnomalies), ...strings(chapterAnomalies)]) {
    const key = collapse(entry).toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(collapse(entry));
  }
  return out;
}

export function reconcileStyleConsistency(voiceConsistent: boolean, chapterConsistency: boolean | null | undefined, chapterAnomalies: unknown): boolean {
  if (!voiceConsistent || chapterConsistency === false) return false;
  return !(Array.isArray(chapterAnomalies) && chapterAnomalies.some((a) => typeof a === "string" && isStyleInconsistency(a)));
}

export interface VoiceData {
  narrative_voice?: string | null;
  tone_classification?: string[] | null;
  style_consistency_flags?: string[] | null;
  stylistic_anomalies?: string[] | null;
  chapter_style_summary?: string | null;
}

export interface ChapterStyle {
  styleConsistency?: boolean | null;
  anomalies?: unknown[] | null;
}

export interface HarmonizedStyle {
  narrativeVoice: string | null;
  tone: string[];
  anomalies: string[];
  chapterStyleSummary: string | null;
  styleConsistency: boolean;
}

export function harmonize(voice: VoiceData | null | undefined, chapter: ChapterStyle | null | undefined): HarmonizedStyle {
  const v = voice ?? {};
  const c = chapter ?? {};
  const flags = Array.isArray(v.style_consistency_flags) ? v.style_consistency_flags : [];
  const anomalies = mergeAnomalies(v.stylistic_anomalies, c.anomalies);
  let consistent = reconcileStyleConsistency(flags.length === 0, c.styleConsistency ?? null, c.anomalies ?? []);
  if (anomalies.length > 0 || flags.length > 0) consistent = false;
  if (!consistent && anomalies.length === 0) {
    anomalies.push(...strings(flags).map(collapse));
    if (anomalies.length === 0) anomalies.push(UNIFIED_CONSISTENCY_FLAG);
  }
  return {
    narrativeVoice: v.narrative_voice ? v.narrative_voice : null,
    tone: Array.isArray(v.tone_classification) ? v.tone_classification : [],
    anomalies,
    chapterStyleSummary: v.chapter_style_summary ?? null,
    styleConsistency: consistent,
  };
}
