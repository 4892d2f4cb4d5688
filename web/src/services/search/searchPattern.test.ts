import { describe, expect, it } from "vitest";
import { adaptCase, buildSearchPattern, countMatches, parseSearchTerm, replaceMatches, validatePattern } from "./searchPattern";

const opts = (o: Partial<{ useRegex: boolean; wholeWord: boolean; caseSensitive: boolean }> = {}) => ({
  useRegex: false,
  wholeWord: false,
  caseSensitive: false,
  ...o,
});

describe("search pattern", () => {
  it.each([
    ["literal with special characters", "a.b (c)? [d] $1 \\", opts(), "x a.b (c)? [d] $1 \\ y aXb (c) [d] $1", 1],
    ["literal dot is not a wildcard", "a.c", opts(), "abc a.c", 1],
    ["case ignored by default", "john", opts(), "John JOHN john", 3],
    ["match case", "John", opts({ caseSensitive: true }), "John JOHN john", 1],
    ["whole word leaves longer words alone", "cat", opts({ wholeWord: true }), "cat concatenate cat's", 2],
    ["pattern", "colou?r", opts({ useRegex: true }), "color colour colr", 2],
    ["pattern characters are literal without the pattern option", "colou?r", opts(), "color colou?r", 1],
    // the first boundary binds to the first alternative, the second to the last
    ["whole word with alternatives", "say|says|said", opts({ useRegex: true, wholeWord: true }), "saying essays said saidx", 3],
    ["a letter outside ASCII is no word character: found only before a word character", "café", opts({ wholeWord: true }), "café cafés caféx", 2],
    ["a pattern matching the empty text counts once per place", "x*", opts({ useRegex: true }), "abc", 4],
  ])("%s", (_name, term, o, text, expected) => {
    expect(countMatches(buildSearchPattern(term, o), text)).toBe(expected);
  });

  it("an invalid pattern gives no pattern and a message", () => {
    expect(buildSearchPattern("(", opts({ useRegex: true }))).toBeNull();
    expect(validatePattern("(")).toMatch(/./);
    expect(validatePattern("a(b)")).toBeNull();
  });

  it("an empty term gives no pattern", () => {
    expect(buildSearchPattern("", opts())).toBeNull();
  });

  it.each([
    ["Scene: storm", "scene", "storm"],
    ["TAG:flashback", "tag", "flashback"],
    ["chapter:   ", "chapter", ""],
    ["storm: chapter", null, "storm: chapter"],
    ["chapter:", null, "chapter:"],
  ])("operator of %j", (raw, operator, term) => {
    expect(parseSearchTerm(raw)).toEqual({ operator, term });
  });
});

describe("preserve case", () => {
  it.each([
    ["John", "marcus", "Marcus"],
    ["JOHN", "marcus", "MARCUS"],
    ["john", "Marcus", "marcus"],
    ["McDonald", "marcus", "marcus"],
    ["I", "marcus", "MARCUS"],
    ["42", "marcus", "MARCUS"],
    ["", "marcus", "marcus"],
  ])("%s with %s gives %s", (m, r, out) => {
    expect(adaptCase(m, r)).toBe(out);
  });

  it("replaces literally, each match with its own case", () => {
    const re = buildSearchPattern("john", opts())!;
    const r = replaceMatches(re, "John met JOHN and john.", "$&marcus", false);
    expect(r.text).toBe("$&marcus met $&marcus and $&marcus.");
    const p = replaceMatches(re, "John met JOHN and john.", "marcus", true);
    expect(p.text).toBe("Marcus met MARCUS and marcus.");
    expect(p.edits.map((e) => [e.at, e.oldText, e.newText])).toEqual([
      [0, "John", "Marcus"],
      [11, "JOHN", "MARCUS"],
      [22, "john", "marcus"],
    ]);
  });

  it("inserts at every empty match", () => {
    const re = buildSearchPattern("x*", opts({ useRegex: true }))!;
    expect(replaceMatches(re, "abc", "-", false).text).toBe("-a-b-c-");
  });
});
