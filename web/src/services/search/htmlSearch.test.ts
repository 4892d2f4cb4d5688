import { describe, expect, it } from "vitest";
import { replaceInHtml } from "./htmlSearch";
import { buildSearchPattern } from "./searchPattern";

const wholeWord = (word: string) => buildSearchPattern(word, { useRegex: false, wholeWord: true, caseSensitive: true })!;

describe("whole-word replacement in scene HTML", () => {
  it.each([
    ["a whole word", "<p>Ann met Ann.</p>", "Ann", "Anna", "<p>Anna met Anna.</p>", 2],
    ["not inside a longer word", "<p>Annabel and Ann</p>", "Ann", "Anna", "<p>Annabel and Anna</p>", 1],
    ["not a word continued by formatting", "<p>Ann<em>abel</em> left</p>", "Ann", "Anna", "<p>Ann<em>abel</em> left</p>", 0],
    ["a word ended by formatting", "<p><strong>Ann</strong>'s hat</p>", "Ann", "Anna", "<p><strong>Anna</strong>'s hat</p>", 1],
    ["across a line break both sides", "<p>Ann<br>Ann</p>", "Ann", "Bo", "<p>Bo<br>Bo</p>", 2],
    ["never in attributes or tag names", '<p><a href="https://x/Ann" target="_blank">Ann</a></p>', "Ann", "Anna", '<p><a href="https://x/Ann" target="_blank">Anna</a></p>', 1],
    ["case-sensitive", "<p>ann ANN Ann</p>", "Ann", "Eve", "<p>ann ANN Eve</p>", 1],
    ["pattern characters taken literally", "<p>Mr. X and Mrs X</p>", "Mr. X", "Dr. Y", "<p>Dr. Y and Mrs X</p>", 1],
    ["the replacement taken literally", "<p>Ann</p>", "Ann", "$& $1", "<p>$&amp; $1</p>", 1],
    ["an underscore is a word character", "<p>Ann_2 Ann</p>", "Ann", "Eve", "<p>Ann_2 Eve</p>", 1],
    ["accented letters are not word characters", "<p>Annë</p>", "Ann", "Eve", "<p>Eveë</p>", 1],
  ])("%s", (_name, html, from, to, expected, count) => {
    const result = replaceInHtml(html, wholeWord(from), to, { acrossFormatting: true });
    expect({ html: result.html, count: result.count }).toEqual({ html: count ? expected : html, count });
  });
});

describe("replacement in scene HTML, node by node", () => {
  it("places each replacement in the joined text of the new HTML", () => {
    const result = replaceInHtml("<p>John <em>and</em> john</p>", /john/gi, "Marcus", { preserveCase: true });
    expect(result).toEqual({
      html: "<p>Marcus <em>and</em> marcus</p>",
      count: 2,
      text: "Marcus and marcus",
      edits: [
        { at: 0, oldText: "John", newText: "Marcus" },
        { at: 11, oldText: "john", newText: "marcus" },
      ],
    });
  });

  it("across formatting, leaves the text of inline ornaments alone and lets them separate words", () => {
    const html = '<p>Ann<span class="ornament-inline">Ann</span>Ann</p>';
    const result = replaceInHtml(html, wholeWord("Ann"), "Eve", { acrossFormatting: true });
    expect(result.html).toBe('<p>Eve<span class="ornament-inline">Ann</span>Eve</p>');
  });

  it("searches each text node alone, so formatting ends a word", () => {
    const wholeWordAnn = wholeWord("Ann");
    expect(replaceInHtml("<p>Ann<em>abel</em></p>", wholeWordAnn, "Eve").count).toBe(1);
    expect(replaceInHtml("<p>Ann<em>abel</em></p>", wholeWordAnn, "Eve", { acrossFormatting: true }).count).toBe(0);
  });
});
