// Number words and Roman numerals in headings.

export const ENGLISH_NUMBERS: Readonly<Record<string, number>> = {
  one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10,
  eleven: 11, twelve: 12, thirteen: 13, fourteen: 14, fifteen: 15, sixteen: 16, seventeen: 17,
  eighteen: 18, nineteen: 19, twenty: 20, thirty: 30, forty: 40, fifty: 50, sixty: 60,
  seventy: 70, eighty: 80, ninety: 90,
};

const valueOf = (word: string | undefined): number | undefined =>
  word !== undefined && Object.hasOwn(ENGLISH_NUMBERS, word) ? ENGLISH_NUMBERS[word] : undefined;

/** "seven", "twenty-one", "thirty five" → 7, 21, 35; anything else null. */
export function parseEnglishNumber(str: string): number | null {
  if (!str) return null;
  const s = str.toLowerCase().trim();
  const whole = valueOf(s);
  if (whole !== undefined) return whole;
  const pieces = s.split(/[-\s]+/);
  if (pieces.length !== 2) return null;
  const tens = valueOf(pieces[0]);
  const unit = valueOf(pieces[1]);
  if (tens !== undefined && tens >= 20 && unit !== undefined && unit >= 1 && unit <= 9) return tens + unit;
  return null;
}

const ROMAN: Readonly<Record<string, number>> = { I: 1, V: 5, X: 10, L: 50, C: 100, D: 500, M: 1000 };

/** Additive-subtractive reading of I V X L C D M in either case; no rule of form. */
export function parseRomanNumeral(str: string): number | null {
  if (!str) return null;
  const s = str.toUpperCase();
  if (!/^[IVXLCDM]+$/.test(s)) return null;
  let total = 0;
  for (let i = 0; i < s.length; i++) {
    const v = ROMAN[s[i]!]!;
    const next = i + 1 < s.length ? ROMAN[s[i + 1]!]! : 0;
    total += v < next ? -v : v;
  }
  return total > 0 ? total : null;
}
