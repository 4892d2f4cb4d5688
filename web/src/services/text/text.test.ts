import { describe, expect, it } from "vitest";
import { htmlToPlainTextPreserveParas } from "./plainText";
import { PARAGRAPH_BREAK, WORD_DIFF_TOKEN_LIMIT, computeWordDiff } from "./wordDiff";

describe("htmlToPlainTextPreserveParas", () => {
  it.each([
    ["<p>One two.</p><p>Three.</p>", "One two.\n\nThree."],
    ["<p>Line<br>next<br/>last</p>", "Line\nnext\nlast"],
    // Only the listed references are decoded, each once.
    ["<p>Fish &amp; chips &lt;3 &quot;yes&quot; &#8212; &#x2019;t&nbsp;x</p>", 'Fish & chips <3 "yes" &#8212; &#x2019;t x'],
    ["<p>&amp;lt; &#39;&rsquo;&lsquo;&rdquo;&ldquo;&mdash;&ndash;&hellip; &eacute;</p>", "&lt; '\u2019\u2018\u201d\u201c\u2014\u2013\u2026 &eacute;"],
    ["<p>  lots \t of   <em>space</em>  </p>", "lots of space"],
    ["<p>a</p><p></p><p></p><p>b</p>", "a\n\nb"],
    // Only a paragraph boundary makes a blank line; other block tags are dropped like any tag.
    ["<h2>Title</h2><blockquote><p>Quote</p></blockquote>", "TitleQuote"],
    ['<p>One</p>\n<P class="x">Two</p>', "One\n\nTwo"],
    ["<p>A<br>B<BR />C</p>", "A\nB\nC"],
    // Newlines of the source stay.
    ["<p>raw\nline end</p>", "raw\nline end"],
    ["<p>a \n b</p>", "a \n b"],
    ["", ""],
  ])("%j", (html, text) => {
    expect(htmlToPlainTextPreserveParas(html)).toBe(text);
  });
});

describe("computeWordDiff", () => {
  it("gives one equal segment for identical texts", () => {
    const text = "Snow fell.\n\nThe wind rose.";
    expect(computeWordDiff(text, text)).toEqual([{ type: "equal", value: text }]);
  });

  it("joins runs of one kind with single blanks", () => {
    expect(computeWordDiff("the quick brown fox", "the slow  red fox jumps")).toEqual([
      { type: "equal", value: "the" },
      { type: "delete", value: "quick brown" },
      { type: "insert", value: "slow red" },
      { type: "equal", value: "fox" },
      { type: "insert", value: "jumps" },
    ]);
  });

  it("keeps paragraph breaks as their own segments", () => {
    expect(computeWordDiff("One two.\n\nThree.", "One two.\n\nThree four.\n\nFive.")).toEqual([
      { type: "equal", value: "One two." },
      { type: "equal", value: PARAGRAPH_BREAK },
      { type: "delete", value: "Three." },
      { type: "insert", value: "Three four." },
      { type: "insert", value: PARAGRAPH_BREAK },
      { type: "insert", value: "Five." },
    ]);
    // A paragraph split is a new break between equal words.
    expect(computeWordDiff("a b c d", "a b\n\nc d")).toEqual([
      { type: "equal", value: "a b" },
      { type: "insert", value: PARAGRAPH_BREAK },
      { type: "equal", value: "c d" },
    ]);
  });

  it("puts deletions before insertions and takes insertions first on the way back", () => {
    expect(computeWordDiff("a b", "a c")).toEqual([
      { type: "equal", value: "a" },
      { type: "delete", value: "b" },
      { type: "insert", value: "c" },
    ]);
    expect(computeWordDiff("a", "a a")).toEqual([
      { type: "insert", value: "a" },
      { type: "equal", value: "a" },
    ]);
  });

  it("handles empty sides", () => {
    expect(computeWordDiff("", "new words")).toEqual([{ type: "insert", value: "new words" }]);
    expect(computeWordDiff("old words", "")).toEqual([{ type: "delete", value: "old words" }]);
  });

  it("still compares word by word at the token limit, with changes at both ends", () => {
    const middle = Array.from({ length: WORD_DIFF_TOKEN_LIMIT - 2 }, (_, i) => `m${i}`).join(" ");
    expect(computeWordDiff(`first ${middle} last`, `start ${middle} end`)).toEqual([
      { type: "delete", value: "first" },
      { type: "insert", value: "start" },
      { type: "equal", value: middle },
      { type: "delete", value: "last" },
      { type: "insert", value: "end" },
    ]);
  });

  it("compares whole paragraphs when a text has more than the token limit", () => {
    const paragraph = (n: number) => Array.from({ length: 50 }, (_, i) => `w${n}-${i}`).join(" ");
    const paragraphs = Array.from({ length: WORD_DIFF_TOKEN_LIMIT / 50 + 2 }, (_, n) => paragraph(n));
    const before = paragraphs.join("\n\n");
    const changed = [...paragraphs];
    changed[3] = `${paragraph(3)} extra`;
    const segments = computeWordDiff(before, changed.join("\n\n"));
    const changes = segments.filter((s) => s.type !== "equal");
    // One whole paragraph out, its new version in: no word-level pieces.
    expect(changes).toEqual([
      { type: "delete", value: paragraph(3) },
      { type: "insert", value: `${paragraph(3)} extra` },
    ]);
    // Paragraphs are compared by index: one inserted paragraph shows every later one as changed.
    const inserted = computeWordDiff(before, ["new", ...paragraphs].join("\n\n"));
    expect(inserted.slice(0, 4)).toEqual([
      { type: "delete", value: paragraph(0) },
      { type: "insert", value: "new" },
      { type: "equal", value: PARAGRAPH_BREAK },
      { type: "delete", value: paragraph(1) },
    ]);
    expect(inserted.at(-1)).toEqual({ type: "insert", value: paragraph(paragraphs.length - 1) });
    // The same edit in a short text is found word by word.
    const short = computeWordDiff(paragraph(3), `${paragraph(3)} extra`);
    expect(short).toEqual([
      { type: "equal", value: paragraph(3) },
      { type: "insert", value: "extra" },
    ]);
  });
});
