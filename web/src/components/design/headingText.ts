// The text of chapter and part headings as the previews show them: numbers in a numbering
// style and the label line around them.
import type { StyleValue } from "@proselane/shared/models/styleDefinition.js";

const ONES = ["", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"];
const TENS = ["", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"];
const ORDINAL_ONES = ["", "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth", "Tenth", "Eleventh", "Twelfth", "Thirteenth", "Fourteenth", "Fifteenth", "Sixteenth", "Seventeenth", "Eighteenth", "Nineteenth"];
const ORDINAL_TENS = ["", "", "Twentieth", "Thirtieth", "Fortieth", "Fiftieth"];

function spelledOut(n: number): string {
  if (n === 100) return "One Hundred";
  if (n < 1 || n > 100) return String(n);
  if (n < 20) return ONES[n]!;
  const tens = TENS[Math.floor(n / 10)]!;
  return n % 10 ? `${tens}-${ONES[n % 10]}` : tens;
}

function ordinal(n: number): string {
  if (n < 1 || n > 50) return `${n}th`;
  if (n < 20) return ORDINAL_ONES[n]!;
  if (n % 10 === 0) return ORDINAL_TENS[n / 10]!;
  return `${TENS[Math.floor(n / 10)]}-${ORDINAL_ONES[n % 10]}`;
}

function roman(n: number): string {
  if (n < 1) return String(n);
  const numerals: [number, string][] = [
    [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
    [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
  ];
  let rest = n;
  let text = "";
  for (const [value, numeral] of numerals) {
    while (rest >= value) {
      text += numeral;
      rest -= value;
    }
  }
  return text;
}

/** A 1-based number in a numbering style. */
export function formatNumber(n: number, style: string): string {
  switch (style) {
    case "romanUpper":
      return roman(n);
    case "romanLower":
      return roman(n).toLowerCase();
    case "spelledOut":
      return spelledOut(n);
    case "ordinal":
      return ordinal(n);
    case "none":
      return "";
    default:
      return String(n);
  }
}

export interface HeadingFormat {
  numberingStyle: string;
  showLabel: boolean;
  showNumber: boolean;
  showTitle: boolean;
  separator: string;
  layout: "inline" | "stacked";
  numberPrefix: string;
  numberSuffix: string;
}

/** A heading group with the defaults for fields that are null. */
export function headingFormat(group: Record<string, StyleValue> | null | undefined, defaults: Partial<HeadingFormat> = {}): HeadingFormat {
  const g = group ?? {};
  const text = (value: StyleValue | undefined, fallback: string) => (value === null || value === undefined ? fallback : String(value));
  return {
    numberingStyle: text(g.numberingStyle, defaults.numberingStyle ?? "arabic"),
    showLabel: g.showLabel !== false,
    showNumber: g.showNumber !== false,
    showTitle: g.showTitle !== false,
    separator: text(g.separator, defaults.separator ?? ":"),
    layout: text(g.layout, defaults.layout ?? "inline") === "stacked" ? "stacked" : "inline",
    numberPrefix: text(g.numberPrefix, ""),
    numberSuffix: text(g.numberSuffix, ""),
  };
}

/** The label line: the label word and the number, or the number alone between prefix and suffix. */
export function labelLine(labelWord: string, index: number, format: HeadingFormat): string {
  const number = format.showNumber && index >= 1 ? formatNumber(index, format.numberingStyle) : "";
  if (!format.showLabel) return number ? `${format.numberPrefix}${number}${format.numberSuffix}` : "";
  if (!number) return labelWord;
  return format.numberingStyle === "ordinal" ? `${number} ${labelWord}` : `${labelWord} ${number}`;
}

/** The one-line heading: label line, separator and title. */
export function inlineHeading(label: string, title: string, separator: string): string {
  if (!title) return label;
  if (!label) return title;
  return `${label}${separator ? `${separator} ` : " "}${title}`;
}
