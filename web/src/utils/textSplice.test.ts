import { describe, expect, it } from "vitest";
import { applySplice, spliceBetween } from "./textSplice";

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
