// The text of a Markdown or plain-text file from its bytes: UTF-8 (with or without a byte-order
// mark), UTF-16 in either byte order when it starts with its mark, and Windows-1252 for bytes that
// are not UTF-8, with a warning the author sees.

export interface DecodedText {
  text: string;
  /** "utf-8", "utf-16le", "utf-16be" or "windows-1252". */
  encoding: string;
  warnings: string[];
}

// Windows-1252 differs from Latin-1 only in 0x80–0x9F; the five unassigned bytes stay as they are.
const CP1252_HIGH =
  "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f" +
  "\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178";

/** Windows-1252 by its table (some runtimes decode the label as Latin-1). */
function decodeWindows1252(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += 0x8000) {
    const chunk = bytes.subarray(at, at + 0x8000);
    const codes = new Array<number>(chunk.length);
    for (let i = 0; i < chunk.length; i++) {
      const b = chunk[i]!;
      codes[i] = b >= 0x80 && b < 0xa0 ? CP1252_HIGH.charCodeAt(b - 0x80) : b;
    }
    parts.push(String.fromCharCode(...codes));
  }
  return parts.join("");
}

export function decodeText(bytes: Uint8Array, filename: string): DecodedText {
  const [a, b, c] = bytes;
  if (a === 0xef && b === 0xbb && c === 0xbf) return decodeWith("utf-8", bytes.subarray(3), filename);
  if (a === 0xff && b === 0xfe) return decodeWith("utf-16le", bytes.subarray(2), filename);
  if (a === 0xfe && b === 0xff) return decodeWith("utf-16be", bytes.subarray(2), filename);
  return decodeWith("utf-8", bytes, filename);
}

function decodeWith(encoding: string, bytes: Uint8Array, filename: string): DecodedText {
  try {
    return { text: new TextDecoder(encoding, { fatal: true, ignoreBOM: true }).decode(bytes), encoding, warnings: [] };
  } catch {
    if (encoding !== "utf-8") {
      // A UTF-16 mark with broken pairs after it: what can be read is kept.
      return {
        text: new TextDecoder(encoding, { ignoreBOM: true }).decode(bytes),
        encoding,
        warnings: [`${filename} holds characters that are not valid ${encoding.toUpperCase()}; they were replaced.`],
      };
    }
    return {
      text: decodeWindows1252(bytes),
      encoding: "windows-1252",
      warnings: [`${filename} was not UTF-8; read as Windows-1252.`],
    };
  }
}
