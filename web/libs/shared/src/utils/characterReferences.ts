// HTML character references as the program's HTML holds them: numeric ones and a few names.

export const NAMED_REFERENCES: Readonly<Record<string, string>> = {
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  nbsp: "\u00a0",
  mdash: "\u2014",
  ndash: "\u2013",
  hellip: "\u2026",
  lsquo: "\u2018",
  rsquo: "\u2019",
  ldquo: "\u201c",
  rdquo: "\u201d",
  laquo: "\u00ab",
  raquo: "\u00bb",
  shy: "\u00ad",
  thinsp: "\u2009",
  emsp: "\u2003",
  ensp: "\u2002",
  copy: "\u00a9",
};

/** The text of a reference's body (between "&" and ";"); null for an unknown or invalid one. */
export function decodeCharacterReference(body: string): string | null {
  if (body.startsWith("#")) {
    const code = body[1] === "x" || body[1] === "X" ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
    return Number.isFinite(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : null;
  }
  return NAMED_REFERENCES[body] ?? null;
}
