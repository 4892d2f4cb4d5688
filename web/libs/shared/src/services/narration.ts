// Cutting text into pieces that one speech request accepts; the page and the maker's service
// (for the hosted route) cut with the same rules. Lengths count UTF-16 code units.

/** ElevenLabs' own limit is 5000. */
export const ELEVENLABS_MAX_CHARS = 4500;
/** OpenAI speech's own limit is 4096. */
export const OPENAI_TTS_MAX_CHARS = 3800;

const BREAKS = ["\n\n", ". ", "! ", "? ", "… "];

/** Pieces of at most `maxChars` code units, cut after the latest sentence end or paragraph break. */
export function chunkText(text: string, maxChars: number): string[] {
  if (text.length <= maxChars) return [text];
  const pieces: string[] = [];
  let rest = text;
  while (rest.length > maxChars) {
    const window = rest.slice(0, maxChars);
    const candidates = BREAKS.map((b) => window.lastIndexOf(b)).filter((i) => i > 0.4 * maxChars);
    let cut: number;
    if (candidates.length) cut = Math.max(...candidates) + 2;
    else {
      const space = window.lastIndexOf(" ");
      cut = space > 0 ? space : maxChars;
    }
    const piece = rest.slice(0, cut).trim();
    if (piece) pieces.push(piece);
    rest = rest.slice(cut).trim();
  }
  if (rest) pieces.push(rest);
  return pieces;
}
