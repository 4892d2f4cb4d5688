import { describe, expect, it } from "vitest";
import {
  cleanStrayPunctuation,
  convertOpeningCaps,
  detectProperNouns,
  ensureMarkdownParagraphBreaks,
  extractChapterNumber,
  extractPartNumber,
  normalizeContent,
  normalizeEllipses,
  normalizeEmDashes,
  normalizeImportedText,
  normalizeTitle,
  parseEnglishNumber,
  parseRomanNumeral,
  preserveItalicParagraphs,
  stripChapterPrefix,
  stripNumberLead,
  stripInlineMarkup,
  stripPartPrefix,
} from "./normalization";

describe("text rules", () => {
  it.each([
    ["stray punctuation", cleanStrayPunctuation("a,, b ,c ;; d"), "a, b,c; d"],
    ["ellipsis then stray spaces", normalizeImportedText("Wait . . . what ?", "markdown"), "Wait … what?"],
    ["four dots", normalizeEllipses("...."), "…."],
    ["dash line kept", normalizeEmDashes("---"), "---"],
    ["triple hyphen inside a word kept", normalizeEmDashes("word---word"), "word---word"],
    ["spaced double hyphen", normalizeEmDashes("word -- word"), "word—word"],
    ["every double hyphen", normalizeEmDashes("a--b--c"), "a—b—c"],
    ["break line keeps its marks", cleanStrayPunctuation("* * *"), "* * *"],
    ["title", normalizeTitle(" A\r\n  title\t "), "A title"],
  ])("%s", (_name, actual, expected) => expect(actual).toBe(expected));

  it("cleans line ends, trailing blanks and blank-line runs", () => {
    expect(normalizeContent("one  \r\ntwo\t\r\n\r\n\r\n\r\n\r\n\r\nthree", "markdown")).toBe("one\ntwo\n\nthree");
  });

  it("joins bold marks split over two lines", () => {
    expect(normalizeContent("A**\nB**\n\nNext", "markdown")).toBe("A**B**\nNext");
  });

  it("reflows plain-text paragraphs", () => {
    expect(normalizeContent("line one\nline two\n\nline three", "plaintext")).toBe("line one line two\n\nline three");
  });

  it("fixes reference link definitions with tabs", () => {
    expect(normalizeContent("[1]:\t\thttp://x", "markdown")).toBe("[1]: http://x");
  });

  it.each([
    ["prose lines", "First paragraph.\nSecond paragraph.", "markdown", "First paragraph.\n\nSecond paragraph."],
    ["bullets", "- one\n- two", "markdown", "- one\n- two"],
    ["code fence", "```\nline a\nline b\n```", "markdown", "```\nline a\nline b\n```"],
    ["plain text untouched", "a\nb", "plaintext", "a\nb"],
    ["already separated", "a\n\nb", "ulysses", "a\n\nb"],
  ] as const)("paragraph breaks: %s", (_n, input, format, expected) => {
    expect(ensureMarkdownParagraphBreaks(input, format)).toBe(expected);
  });

  it("sets italic lines apart but not bold ones", () => {
    expect(preserveItalicParagraphs("He paused.\n_Who says you can't look cool?_\nShe laughed.")).toBe(
      "He paused.\n\n_Who says you can't look cool?_\n\nShe laughed.",
    );
    expect(preserveItalicParagraphs("a\n__Bold line__\nb")).toBe("a\n__Bold line__\nb");
  });
});

describe("opening capitals", () => {
  it.each([
    ["THE MAP ROOM smelled of cedar when Elara came in.", "The map room smelled of cedar when Elara came in."],
    ["IN THESSALY, nobody asked.\nThey came from Thessaly at dawn.", "In Thessaly, nobody asked.\nThey came from Thessaly at dawn."],
    ["\n  IT WAS I who came.", "\n  It was I who came."],
  ])("converts %j", (input, expected) => {
    expect(convertOpeningCaps(input)).toEqual({ text: expected, detected: true });
  });

  it.each(["A DOG barked.", "# CHAPTER ONE", "", "plain text"])("leaves %j", (input) => {
    expect(convertOpeningCaps(input)).toEqual({ text: input, detected: false });
  });

  it("finds proper nouns in mid-sentence only", () => {
    expect([...detectProperNouns('Then "Mara went. Later she met (Tom in Rome.')]).toEqual(["mara", "tom", "rome"]);
  });
});

describe("numbers and titles", () => {
  it.each([
    ["twenty", 20],
    ["twenty-twenty", null],
    ["twenty-one", 21],
    ["thirty five", 35],
    ["Seven", 7],
    ["hundred", null],
  ])("parseEnglishNumber(%j)", (input, expected) => expect(parseEnglishNumber(input)).toBe(expected));

  it.each([
    ["IC", 99],
    ["IIII", 4],
    ["xlii", 42],
    ["ABC", null],
    ["", null],
  ])("parseRomanNumeral(%j)", (input, expected) => expect(parseRomanNumeral(input)).toBe(expected));

  it.each([
    ["Chapter 14", 14],
    ["CHAPTER XII", 12],
    ["Chapter Twenty-One: Home", 21],
    ["Chapter", null],
    ["The Beginning", null],
  ])("extractChapterNumber(%j)", (input, expected) => expect(extractChapterNumber(input)).toBe(expected));

  it.each([
    ["Part One", 1],
    ["Part of the Plan", null],
    ["PART IV", 4],
  ])("extractPartNumber(%j)", (input, expected) => expect(extractPartNumber(input)).toBe(expected));

  it.each([
    ["Chapter 1: The Beginning", "The Beginning"],
    ["Chapter XII - Into the Woods", "Into the Woods"],
    ["CHAPTER ONE", ""],
    ["Chapter 3 The Quest", "The Quest"],
    ["The Beginning", "The Beginning"],
    ["Chapter 7: *The Well*", "The Well"],
  ])("stripChapterPrefix(%j)", (input, expected) => expect(stripInlineMarkup(stripChapterPrefix(input))).toBe(expected));

  it.each([
    ["One: The Light", "The Light"],
    ["12. Home", "Home"],
    ["IV — Ash", "Ash"],
    ["Twenty-One: Salt", "Salt"],
    ["One Hundred Years", "One Hundred Years"],
    ["Mix: a story", "Mix: a story"],
    ["Dear John: A Letter", "Dear John: A Letter"],
    ["The Light", "The Light"],
    ["1984", "1984"],
  ])("stripNumberLead(%j)", (input, expected) => expect(stripNumberLead(input)).toBe(expected));

  it("strips part prefixes and wrapping emphasis", () => {
    expect(stripPartPrefix("Part Two: The Return")).toBe("The Return");
    expect(stripPartPrefix("")).toBe("");
    expect(stripInlineMarkup("_Wonderful Day_")).toBe("Wonderful Day");
    expect(stripInlineMarkup("**Bold**")).toBe("Bold");
  });
});
