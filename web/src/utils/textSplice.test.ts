import { describe, expect, it } from "vitest";
import { applySplice, applySplices, applySplicesInTurn, spliceBetween, splicesBetween } from "./textSplice";

const long = "<p>Snow fell on the orchard — “all night”.</p>".repeat(400);
const mid = long.length / 2;

describe("the splice between two texts", () => {
  it.each([
    ["a letter typed in the middle", "abcdef", "abcXdef", { at: 3, removed: 0, text: "X" }],
    ["a letter typed at the start", "abc", "Xabc", { at: 0, removed: 0, text: "X" }],
    ["a letter typed at the end", "abc", "abcX", { at: 3, removed: 0, text: "X" }],
    ["a stretch deleted", "abcdef", "af", { at: 1, removed: 4, text: "" }],
    ["everything replaced", "abc", "xyz", { at: 0, removed: 3, text: "xyz" }],
    ["a text emptied", "abc", "", { at: 0, removed: 3, text: "" }],
    ["a text filled", "", "abc", { at: 0, removed: 0, text: "abc" }],
    ["a repeated letter doubled", "aaa", "aaaa", { at: 3, removed: 0, text: "a" }],
    // Two pictographs sharing their first half: the splice takes the whole pair.
    ["one pictograph for another", "a\u{1F600}b", "a\u{1F601}b", { at: 1, removed: 2, text: "\u{1F601}" }],
    // Sharing their second half.
    ["pairs alike in their second half", "a\u{1F600}b", "a\u{1F400}b", { at: 1, removed: 2, text: "\u{1F400}" }],
    ["a letter typed far into a long text", long, long.slice(0, mid) + "q" + long.slice(mid), { at: mid, removed: 0, text: "q" }],
    ["a paragraph split far into a long text", long, long.slice(0, mid) + "</p><p>" + long.slice(mid), null],
  ])("%s", (_name, before, after, expected) => {
    const splice = spliceBetween(before, after)!;
    if (expected) expect(splice).toEqual(expected);
    expect(applySplice(before, splice)).toBe(after);
    expect(splice.text.length).toBeLessThan(10);
  });

  it("is null for equal texts", () => {
    expect(spliceBetween(long, long.slice(0))).toBeNull();
  });
});

describe("the splices between two texts", () => {
  const header = (n: number) => `---\nwordCount: ${n}\nmodified: 2026-12-31T21:${n % 60}:00Z\n---\n\n`;
  const body = long + long;
  const at = body.length / 2 + 7;
  it.each([
    ["a header field and a letter far apart", header(9) + body, header(10) + body.slice(0, at) + "q" + body.slice(at), 2, true],
    ["the same", header(9) + body, header(9) + body, 0, true],
    ["three letters far apart", body, "q" + body.slice(0, at) + "q" + body.slice(at) + "q", 3, true],
    ["a letter between pictograph halves' neighbours", `\u{1F600}${body}\u{1F600}`, `\u{1F601}${body}\u{1F400}`, 2, true],
    ["a text all new", body, "x".repeat(body.length), 1, false],
  ])("%s", (_name, before, after, count, small) => {
    const splices = splicesBetween(before, after);
    expect(applySplices(before, splices)).toBe(after);
    if (small) expect(splices.reduce((n, s) => n + s.text.length + s.removed, 0)).toBeLessThan(200);
    expect(splices).toHaveLength(count);
    for (const s of splices) {
      for (const edge of [s.at, s.at + s.removed]) expect(before.charCodeAt(edge) >= 0xdc00 && before.charCodeAt(edge) <= 0xdfff).toBe(false);
    }
  });
});

describe("splices made one after another", () => {
  // A seeded walk: typing runs, deletions, pastes and jumps far along the text, at its ends too.
  const walk = (seed: number, count: number, start: string) => {
    let x = seed;
    const next = (n: number) => ((x = (x * 1103515245 + 12345) % 2147483648) % Math.max(1, n));
    const out: { at: number; removed: number; text: string }[] = [];
    let length = start.length;
    let at = next(length);
    for (let i = 0; i < count; i++) {
      const kind = next(20);
      if (kind === 0) at = next(length + 1);
      else if (kind === 1) at = 0;
      else if (kind === 2) at = length;
      const removed = kind === 3 ? Math.min(length - at, next(40)) : kind === 4 ? Math.min(length - at, 9000) : 0;
      const text = kind === 5 ? "p".repeat(20000) : kind === 3 ? "" : "abcdefg".slice(0, 1 + next(3));
      out.push({ at, removed, text });
      length += text.length - removed;
      at = Math.min(length, at + text.length);
    }
    return out;
  };
  it.each([1, 2, 3, 4, 5])("give what they give made one at a time (seed %i)", (seed) => {
    const start = seed === 5 ? "" : long;
    const splices = walk(seed, 600, start);
    let expected = start;
    for (const s of splices) expected = applySplice(expected, s);
    expect(applySplicesInTurn(start, splices)).toBe(expected);
  });
  it("leave a text with none as it is", () => {
    expect(applySplicesInTurn(long, [])).toBe(long);
  });
});
