import { describe, expect, it } from "vitest";
import { plainTextToHtml } from "./plainText";
import { replaceSentenceInHtml } from "./sentenceReplace";
import { computeWordDiff } from "./wordDiff";

describe("computeWordDiff of a changed word", () => {
  it("puts the deletion before the insertion", () => {
    expect(computeWordDiff("a b", "a c")).toEqual([
      { type: "equal", value: "a" },
      { type: "delete", value: "b" },
      { type: "insert", value: "c" },
    ]);
  });
});

describe("plainTextToHtml", () => {
  it.each([
    ["a < b\nc\n\n\nd", "<p>a &lt; b<br>c</p><p>d</p>"],
    ["Tom & Jerry > cat", "<p>Tom &amp; Jerry &gt; cat</p>"],
    ["\n\n  one  \n\n\n\n", "<p>one</p>"],
    ["", ""],
  ])("%j", (text, html) => {
    expect(plainTextToHtml(text)).toBe(html);
  });
});

describe("replaceSentenceInHtml", () => {
  it.each([
    // The new text takes the formatting where the match began; an element wholly inside is emptied.
    ["<p>The <b>red</b> fox.</p>", "The red fox.", "A fox.", "<p>A fox.<b></b></p>"],
    ["<p>One. Two  words. Three.</p>", "Two words.", "2 words.", "<p>One. 2 words. Three.</p>"],
    ["<p>Before.</p><p>He went\nhome.</p>", "He went home.", "He left.", "<p>Before.</p><p>He left.</p>"],
    ["<p>x</p>", "a <b>b</b>", "<i>c</i>", "<p>x</p>"],
  ])("%j: %j → %j", (html, oldSentence, newSentence, expected) => {
    const result = replaceSentenceInHtml(html, oldSentence, newSentence);
    expect(result.html).toBe(expected);
    expect(result.replaced).toBe(expected !== html);
  });

  it("inserts the new sentence as text, never as markup", () => {
    expect(replaceSentenceInHtml("<p>Old.</p>", "Old.", "<img src=x onerror=alert(1)>").html).toBe("<p>&lt;img src=x onerror=alert(1)&gt;</p>");
  });

  it("leaves empty input alone", () => {
    expect(replaceSentenceInHtml("", "a", "b")).toEqual({ html: "", replaced: false });
    expect(replaceSentenceInHtml("<p>a</p>", "", "b")).toEqual({ html: "<p>a</p>", replaced: false });
  });
});
