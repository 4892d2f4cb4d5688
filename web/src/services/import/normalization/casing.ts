// Sentence case for chapter openings set in capitals.

const letters = (s: string): string => s.replace(/[^A-Za-z]/g, "");

/** Lower-case words that appear capitalised in mid-sentence. */
export function detectProperNouns(text: string): Set<string> {
  const found = new Set<string>();
  if (!text) return found;
  for (const sentence of text.split(/(?<=[.!?])\s+|\n+/)) {
    const words = sentence.trim().split(/\s+/).filter((w) => w !== "");
    for (const word of words.slice(1)) {
      const lead = /^[A-Za-z]+/.exec(word.replace(/^["'(]+/, ""))?.[0];
      if (lead && lead.length > 1 && /^[A-Z][a-z]/.test(lead)) found.add(lead.toLowerCase());
    }
  }
  return found;
}

export interface OpeningCapsResult {
  text: string;
  detected: boolean;
}

/** ‘THE MAP ROOM smelled…’ → ‘The map room smelled…’, keeping proper nouns found later. */
export function convertOpeningCaps(text: string): OpeningCapsResult {
  const unchanged = { text, detected: false };
  if (!text) return unchanged;
  const lines = text.split("\n");
  const index = lines.findIndex((l) => l.trim() !== "");
  if (index < 0) return unchanged;
  const line = lines[index]!;
  const trimmed = line.trim();
  if (/^#{1,6}\s/.test(trimmed)) return unchanged;

  const tokens = trimmed.match(/\S+\s*/g) ?? [];
  let runLength = 0;
  let capitalWords = 0;
  for (const token of tokens) {
    const l = letters(token);
    if (l.length === 0) runLength++;
    else if (l.length === 1) {
      if (l !== l.toUpperCase()) break;
      runLength++;
    } else {
      if (l !== l.toUpperCase()) break;
      runLength++;
      capitalWords++;
    }
  }
  if (capitalWords < 2) return unchanged;

  const rest = [tokens.slice(runLength).join(""), ...lines.slice(index + 1)].join("\n");
  const proper = detectProperNouns(rest);
  let first = true;
  const converted = tokens.slice(0, runLength).map((token) => {
    const [, word = "", space = ""] = /^(\S+)(\s*)$/.exec(token) ?? [];
    const l = letters(word);
    if (l.length === 0) return token;
    const isFirst = first;
    first = false;
    let out: string;
    if (l === "I") out = word;
    else if (l.length === 1) out = isFirst ? word.toUpperCase() : word.toLowerCase();
    else {
      out = word.toLowerCase();
      if (isFirst || proper.has(l.toLowerCase())) out = out.replace(/[a-z]/, (c) => c.toUpperCase());
    }
    return out + space;
  });
  const newLine = converted.join("") + tokens.slice(runLength).join("");
  const at = line.indexOf(trimmed);
  lines[index] = line.slice(0, at) + newLine + line.slice(at + trimmed.length);
  return { text: lines.join("\n"), detected: true };
}
