// Chapter and part numbers in headings, and the titles left after them.
import { parseEnglishNumber, parseRomanNumeral } from "./numbers";

type Reader = { pattern: RegExp; value: (m: RegExpExecArray) => number | null };

// The number forms after the word, in the order they are tried.
const NUMBER_FORMS: Reader[] = [
  { pattern: /^(\d+)/, value: (m) => Number.parseInt(m[1]!, 10) },
  { pattern: /^([IVXLCDM]+)\b/i, value: (m) => parseRomanNumeral(m[1]!) },
  { pattern: /^(\w+[-\s]\w+)\b/, value: (m) => parseEnglishNumber(m[1]!) },
  { pattern: /^(\w+)\b/, value: (m) => parseEnglishNumber(m[1]!) },
];

// The same forms, capturing what follows the number.
const PREFIX_FORMS: Reader[] = [
  { pattern: /^(\d+)\b([\s\S]*)$/, value: (m) => Number.parseInt(m[1]!, 10) },
  { pattern: /^([IVXLCDM]+)\b([\s\S]*)$/i, value: (m) => parseRomanNumeral(m[1]!) },
  { pattern: /^(\w+[-\s]\w+)\b([\s\S]*)$/, value: (m) => parseEnglishNumber(m[1]!) },
  { pattern: /^(\w+)\b([\s\S]*)$/, value: (m) => parseEnglishNumber(m[1]!) },
];

function numberAfter(word: RegExp, title: string): number | null {
  if (!title) return null;
  const m = word.exec(title);
  if (!m) return null;
  const rest = m[1]!.trim();
  for (const form of NUMBER_FORMS) {
    const found = form.pattern.exec(rest);
    if (found) {
      const value = form.value(found);
      if (value !== null) return value;
    }
  }
  return null;
}

function stripPrefix(word: RegExp, title: string): string {
  if (!title) return "";
  const m = word.exec(title);
  if (!m) return title;
  const rest = m[1]!.trim();
  for (const form of PREFIX_FORMS) {
    const found = form.pattern.exec(rest);
    if (found && form.value(found) !== null) return cleanSubtitle(found[2]!);
  }
  return title;
}

const CHAPTER_WORD = /^chapter\s+(.+)$/i;
const PART_WORD = /^part\s+(.+)$/i;

export const extractChapterNumber = (title: string): number | null => numberAfter(CHAPTER_WORD, title);
export const extractPartNumber = (title: string): number | null => numberAfter(PART_WORD, title);

/** ‘Chapter 1: The Beginning’ → ‘The Beginning’; a title without a numbered prefix is kept. */
export const stripChapterPrefix = (title: string): string => stripPrefix(CHAPTER_WORD, title);
export const stripPartPrefix = (title: string): string => stripPrefix(PART_WORD, title);

/**
 * A heading led by its number and a separator (‘One: The Light’, ‘12. Home’, ‘IV — Ash’) → the
 * title after it, since the chapter's label shows the number; any other title is kept.
 */
export function stripNumberLead(title: string): string {
  const m = /^([^\s:.—–]+(?:[-\s][^\s:.—–]+)?)\s*(?::|\.|—|–|\s-)\s*(\S[\s\S]*)$/.exec(title);
  if (!m) return title;
  const lead = m[1]!;
  const number = /^\d+$/.test(lead) || (/^[IVXLCDM]+$/.test(lead) && parseRomanNumeral(lead) !== null) || parseEnglishNumber(lead) !== null;
  return number ? cleanSubtitle(m[2]!) : title;
}

/** Leading dot and separator removed, trimmed, wrapping emphasis removed. */
export function cleanSubtitle(str: string): string {
  if (!str) return str;
  return stripInlineMarkup(str.replace(/^\s*\.?\s*[:–—-]?\s*/, "").trim());
}

/** Removes one to three "*" or "_" wrapping the whole text. */
export function stripInlineMarkup(str: string): string {
  if (!str) return str;
  const m = /^(\*{1,3}|_{1,3})(.+)\1$/.exec(str);
  return (m ? m[2]! : str).trim();
}
