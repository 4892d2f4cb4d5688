// The words of a paragraph the checker refuses, with their offsets in it.
import type { SpellChecker } from "./hunspell";

export interface Misspelling {
  word: string;
  offset: number;
  length: number;
}

// Digits belong to words, so ordinals ("22nd") are checked whole rather than as "nd".
const CANDIDATE = /[A-Za-z0-9'\u2019]+/g;
const EDGE_APOSTROPHES = /^['\u2019]+|['\u2019]+$/g;

/** Candidates are runs of ASCII letters, digits and apostrophes; numbers, single letters and acronyms are skipped. */
export function findMisspellings(checker: Pick<SpellChecker, "correct">, text: string): Misspelling[] {
  const out: Misspelling[] = [];
  for (const match of text.matchAll(CANDIDATE)) {
    const run = match[0];
    if (run.length <= 1 || run === run.toUpperCase() || !/[A-Za-z]/.test(run)) continue;
    const stripped = run.replace(EDGE_APOSTROPHES, "");
    if (stripped.length <= 1) continue;
    if (!checker.correct(stripped)) out.push({ word: run, offset: match.index, length: run.length });
  }
  return out;
}

export const stripApostrophes = (word: string): string => word.replace(EDGE_APOSTROPHES, "");
