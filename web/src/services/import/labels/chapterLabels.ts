// Chapter types, numbering and the heading data that exports and previews lay out.
import type { StructuralLabels } from "../../displayPreferences";

export const CHAPTER_TYPES = [
  "chapter",
  "foreword",
  "prelude",
  "prologue",
  "interlude",
  "epilogue",
  "conclusion",
  "postlude",
  "coda",
] as const;

export const CHAPTER_TYPE_LABELS: Readonly<Record<string, string>> = {
  foreword: "Foreword",
  prelude: "Prelude",
  prologue: "Prologue",
  interlude: "Interlude",
  epilogue: "Epilogue",
  conclusion: "Conclusion",
  postlude: "Postlude",
  coda: "Coda",
};

export const CHAPTER_TYPE_SHORT_LABELS: Readonly<Record<string, string>> = {
  foreword: "Fwd.",
  prelude: "Pre.",
  prologue: "Pro.",
  interlude: "Int.",
  epilogue: "Epi.",
  conclusion: "Con.",
  postlude: "Pos.",
  coda: "Cod.",
};

export interface LabelledChapter {
  id?: string;
  chapterType?: string | null;
  title?: string | null;
}

const own = (table: Readonly<Record<string, string>>, key: string | null | undefined) =>
  key && Object.hasOwn(table, key) ? table[key] : undefined;

export const isNumberedType = (chapterType: string | null | undefined): boolean => !chapterType || chapterType === "chapter";

/** Position among the numbered chapters (from 1), or −1 for an unnumbered or unknown chapter. */
export function getNumberedIndex(chapters: readonly LabelledChapter[], chapterId: string): number {
  let count = 0;
  for (const chapter of chapters) {
    const numbered = isNumberedType(chapter.chapterType);
    if (numbered) count++;
    if (chapter.id === chapterId) return numbered ? count : -1;
  }
  return -1;
}

export function getChapterLabel(chapter: LabelledChapter, numberedIndex: number, labels: StructuralLabels): string {
  if (isNumberedType(chapter.chapterType)) return `${labels.chapter} ${numberedIndex}`;
  return own(CHAPTER_TYPE_LABELS, chapter.chapterType) ?? labels.chapter;
}

export function getChapterShortLabel(chapter: LabelledChapter, numberedIndex: number, labels: StructuralLabels): string {
  if (isNumberedType(chapter.chapterType)) return `${labels.chapter || "Chapter"} ${numberedIndex}`;
  return own(CHAPTER_TYPE_SHORT_LABELS, chapter.chapterType) ?? String(chapter.chapterType);
}

export function getChapterHeading(chapter: LabelledChapter, numberedIndex: number, labels: StructuralLabels): string {
  const label = getChapterLabel(chapter, numberedIndex, labels);
  return chapter.title ? `${label}: ${chapter.title}` : label;
}

// ---- numbers ----

export type NumberingStyle = "arabic" | "romanUpper" | "romanLower" | "spelledOut" | "ordinal" | "none";

const ROMAN: [number, string][] = [
  [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
  [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
];
const ONES = [
  "", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve",
  "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen",
];
const TENS = ["", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"];
const ORDINAL_ONES = [
  "", "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth", "Tenth", "Eleventh",
  "Twelfth", "Thirteenth", "Fourteenth", "Fifteenth", "Sixteenth", "Seventeenth", "Eighteenth", "Nineteenth",
];
const ORDINAL_TENS = ["", "", "Twentieth", "Thirtieth", "Fortieth", "Fiftieth"];

const isWhole = (n: number, min: number, max: number) => Number.isInteger(n) && n >= min && n <= max;

function roman(n: number): string {
  let out = "";
  let rest = n;
  for (const [value, symbol] of ROMAN) {
    while (rest >= value) {
      out += symbol;
      rest -= value;
    }
  }
  return out;
}

function spelled(n: number): string {
  if (n === 100) return "One Hundred";
  if (n < 20) return ONES[n]!;
  const unit = n % 10;
  return unit === 0 ? TENS[Math.floor(n / 10)]! : `${TENS[Math.floor(n / 10)]}-${ONES[unit]}`;
}

function ordinal(n: number): string {
  if (n < 20) return ORDINAL_ONES[n]!;
  const unit = n % 10;
  return unit === 0 ? ORDINAL_TENS[Math.floor(n / 10)]! : `${TENS[Math.floor(n / 10)]}-${ORDINAL_ONES[unit]}`;
}

export function formatChapterNumber(index: number, style: string): string {
  switch (style) {
    case "romanUpper":
      return isWhole(index, 1, 3999) ? roman(index) : String(index);
    case "romanLower":
      return isWhole(index, 1, 3999) ? roman(index).toLowerCase() : String(index);
    case "spelledOut":
      return isWhole(index, 1, 100) ? spelled(index) : String(index);
    case "ordinal":
      return isWhole(index, 1, 50) ? ordinal(index) : `${index}th`;
    case "none":
      return "";
    default:
      return String(index);
  }
}

// ---- structured headings ----

export interface HeadingSettings {
  numberingStyle?: string;
  showLabel?: boolean;
  showNumber?: boolean;
  showTitle?: boolean;
  separator?: string;
  layout?: string;
  numberPrefix?: string;
  numberSuffix?: string;
  titlePage?: string;
}

export interface StructuredHeading {
  label: string;
  title: string;
  layout: string;
  separator: string;
  titlePage?: string;
}

type Filled = Required<Omit<HeadingSettings, "titlePage">> & { titlePage?: string };

const CHAPTER_DEFAULTS: Filled = {
  numberingStyle: "arabic",
  showLabel: true,
  showNumber: true,
  showTitle: true,
  separator: ":",
  layout: "inline",
  numberPrefix: "",
  numberSuffix: "",
  titlePage: "off",
};

const PART_DEFAULTS: Filled = {
  numberingStyle: "spelledOut",
  showLabel: true,
  showNumber: true,
  showTitle: true,
  separator: "",
  layout: "stacked",
  numberPrefix: "",
  numberSuffix: "",
};

function fill(defaults: Filled, given: HeadingSettings | null | undefined): Filled {
  const out = { ...defaults };
  for (const [key, value] of Object.entries(given ?? {})) {
    if (value !== undefined && value !== null && key in defaults) (out as Record<string, unknown>)[key] = value;
  }
  return out;
}

function numberedLabel(word: string, index: number, s: Filled): string {
  const parts: string[] = [];
  if (s.showNumber && index > 0) {
    const number = formatChapterNumber(index, s.numberingStyle);
    if (!s.showLabel) parts.push(number === "" ? "" : `${s.numberPrefix}${number}${s.numberSuffix}`);
    else if (s.numberingStyle === "ordinal") parts.push(number, word);
    else parts.push(word, number);
  } else if (s.showLabel) parts.push(word);
  return parts.filter((p) => p !== "").join(" ");
}

export function getStructuredHeading(
  chapter: LabelledChapter,
  numberedIndex: number,
  labels: StructuralLabels,
  headingConfig?: HeadingSettings | null,
): StructuredHeading {
  const s = fill(CHAPTER_DEFAULTS, headingConfig);
  const label = isNumberedType(chapter.chapterType)
    ? numberedLabel(labels.chapter, numberedIndex, s)
    : (own(CHAPTER_TYPE_LABELS, chapter.chapterType) ?? labels.chapter);
  return {
    label,
    title: s.showTitle ? (chapter.title ?? "") : "",
    layout: s.layout,
    separator: s.separator,
    titlePage: s.titlePage ?? "off",
  };
}

export function getStructuredPartHeading(
  part: { title?: string | null },
  partIndex: number,
  labels: StructuralLabels,
  headingConfig?: HeadingSettings | null,
): StructuredHeading {
  const s = fill(PART_DEFAULTS, headingConfig);
  return {
    label: numberedLabel(labels.part, partIndex, s),
    title: s.showTitle ? (part.title ?? "") : "",
    layout: s.layout,
    separator: s.separator,
  };
}

/** One line: ‘Chapter 3: The Dark Forest’, ‘Part Two The Return’. */
export function composeInlineHeading(heading: Pick<StructuredHeading, "label" | "title" | "separator">): string {
  if (!heading.title) return heading.label;
  if (!heading.label) return heading.title;
  return `${heading.label}${heading.separator ? `${heading.separator} ` : " "}${heading.title}`;
}
