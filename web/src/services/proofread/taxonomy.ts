// Proofreading issues: their record, categories, severities, ids, and how the three layers are
// merged, filtered and capped into the list the author sees.

export type ProofreadLayer = "spelling" | "grammar" | "style";
export type Severity = "error" | "warning" | "suggestion";

export interface ProofreadIssue {
  id: string;
  layer: ProofreadLayer;
  category: string;
  severity: string;
  message: string;
  details: string | null;
  span: string;
  rangeStart: number | null;
  rangeEnd: number | null;
  replacement: string | null;
  replacements: string[];
  rule: string;
  confidence: number;
}

export const LAYERS: readonly ProofreadLayer[] = ["spelling", "grammar", "style"];
export const SPELLING_CATEGORIES = ["spelling"] as const;
export const GRAMMAR_CATEGORIES = ["passive-voice", "readability", "repeated-words", "indefinite-article", "sentence-spacing", "quotes", "contractions"] as const;
export const STYLE_CATEGORIES = [
  "show-dont-tell",
  "cliche",
  "purple-prose",
  "filter-words",
  "adverb-overuse",
  "dialogue-tags",
  "sentence-variety",
  "head-hopping",
  "punctuation",
  "homophone",
  "capitalization",
] as const;
export const ALL_CATEGORIES: readonly string[] = [...SPELLING_CATEGORIES, ...GRAMMAR_CATEGORIES, ...STYLE_CATEGORIES];

export const CATEGORY_LABELS: Readonly<Record<string, string>> = {
  spelling: "Spelling",
  "passive-voice": "Passive Voice",
  readability: "Readability",
  "repeated-words": "Repeated Words",
  "indefinite-article": "Article Usage",
  "sentence-spacing": "Spacing",
  quotes: "Quotes",
  contractions: "Contractions",
  "show-dont-tell": "Show Don\u2019t Tell",
  cliche: "Cliché",
  "purple-prose": "Purple Prose",
  "filter-words": "Filter Words",
  "adverb-overuse": "Adverb Overuse",
  "dialogue-tags": "Dialogue Tags",
  "sentence-variety": "Sentence Variety",
  "head-hopping": "Head-Hopping",
  punctuation: "Punctuation",
  homophone: "Homophone",
  capitalization: "Capitalization",
};

export const SEVERITY_ORDER: readonly Severity[] = ["error", "warning", "suggestion"];
export const CONFIDENCE_THRESHOLDS = { error: 0.8, warning: 0.5 } as const;
export const MAX_PER_SEVERITY: Readonly<Record<Severity, number>> = { error: 10, warning: 10, suggestion: 5 };
export const MAX_ISSUES_PER_SCENE = 25;

/** h × 31 + c over UTF-16 code units, wrapped to a signed 32-bit integer. */
export function textHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return h;
}

export function generateIssueId(layer: string, rule: string, span: string, index?: number): string {
  const key = `${layer}::${rule}::${span.slice(0, 80)}${index === undefined ? "" : `::${index}`}`;
  return `pr-${textHash(key).toString(36)}`;
}

export function deriveSeverity(confidence: number): Severity {
  if (confidence >= CONFIDENCE_THRESHOLDS.error) return "error";
  if (confidence >= CONFIDENCE_THRESHOLDS.warning) return "warning";
  return "suggestion";
}

export const rangesOverlap = (aStart: number, aEnd: number, bStart: number, bEnd: number): boolean => aStart < bEnd && bStart < aEnd;

/** Per severity the most confident, capped, in display order. */
export function selectIssues(issues: ProofreadIssue[]): ProofreadIssue[] {
  const out: ProofreadIssue[] = [];
  for (const severity of SEVERITY_ORDER) {
    const group = issues.filter((i) => i.severity === severity);
    // Array sort is stable: equal confidences keep their order.
    group.sort((a, b) => b.confidence - a.confidence);
    out.push(...group.slice(0, MAX_PER_SEVERITY[severity]));
  }
  return out.slice(0, MAX_ISSUES_PER_SCENE);
}

const hasRange = (i: ProofreadIssue): i is ProofreadIssue & { rangeStart: number; rangeEnd: number } => i.rangeStart !== null && i.rangeEnd !== null;

export function mergeAndDedup(
  spelling: ProofreadIssue[],
  grammar: ProofreadIssue[],
  style: ProofreadIssue[],
  dismissedIds: ReadonlySet<string>,
  ignoredRules: ReadonlySet<string>,
  fixedIds: ReadonlySet<string>,
  hiddenCategories: readonly string[] = [],
): ProofreadIssue[] {
  const styled = style.filter(hasRange);
  const keptGrammar = grammar.filter((g) => !hasRange(g) || !styled.some((s) => rangesOverlap(g.rangeStart, g.rangeEnd, s.rangeStart, s.rangeEnd)));
  const hidden = new Set(hiddenCategories);
  const all = [...spelling, ...keptGrammar, ...style].filter((i) => !dismissedIds.has(i.id) && !ignoredRules.has(i.rule) && !fixedIds.has(i.id) && !hidden.has(i.category));
  return selectIssues(all);
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** An issue as the store keeps it, or null when the record cannot be one. */
export function normalizeIssue(raw: unknown): ProofreadIssue | null {
  if (!isObject(raw)) return null;
  const layer = raw.layer;
  if (layer !== "spelling" && layer !== "grammar" && layer !== "style") return null;
  const category = typeof raw.category === "string" ? raw.category.trim() : "";
  const message = typeof raw.message === "string" ? raw.message.trim() : "";
  if (category === "" || message === "" || typeof raw.span !== "string" || raw.span === "") return null;
  const parsed = typeof raw.confidence === "number" ? raw.confidence : typeof raw.confidence === "string" ? Number(raw.confidence) : NaN;
  const confidence = Number.isFinite(parsed) ? Math.min(1, Math.max(0, parsed)) : 0.5;
  const start = raw.rangeStart;
  const end = raw.rangeEnd;
  const ranged = typeof start === "number" && typeof end === "number" && start >= 0 && start < end;
  const replacements = Array.isArray(raw.replacements)
    ? raw.replacements.filter((r): r is string => typeof r === "string")
    : typeof raw.replacement === "string"
      ? [raw.replacement]
      : [];
  const rule = typeof raw.rule === "string" ? raw.rule : category;
  return {
    id: typeof raw.id === "string" ? raw.id : generateIssueId(layer, rule, raw.span),
    layer,
    category,
    severity: typeof raw.severity === "string" ? raw.severity : deriveSeverity(confidence),
    message,
    details: typeof raw.details === "string" && raw.details.trim() !== "" ? raw.details.trim() : null,
    span: raw.span,
    rangeStart: ranged ? (start as number) : null,
    rangeEnd: ranged ? (end as number) : null,
    replacement: replacements[0] ?? null,
    replacements,
    rule,
    confidence,
  };
}
