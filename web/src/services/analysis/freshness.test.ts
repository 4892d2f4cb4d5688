import { describe, expect, it } from "vitest";
import { htmlToPlainText } from "../project/htmlText";
import { hashAnalyzedContent, needsAnalysis, needsChapterAnalysis, needsCharacterAnalysis, plainTextOfHtml } from "./freshness";

const T0 = "2026-01-01T10:00:00.000Z";
const T1 = "2026-01-01T11:00:00.000Z";
const T2 = "2026-01-01T12:00:00.000Z";
const TEXT = "<p>The lantern swung in the dark hall.</p>";
const plain = "The lantern swung in the dark hall.";

describe("content hash", () => {
  it.each([
    ["", "45h"],
    ["abc", "375fut"],
  ])("hashes %j to %s", (text, hash) => expect(hashAnalyzedContent(text)).toBe(hash));

  it("treats absent text as empty and stays an unsigned 32-bit value for long texts", () => {
    expect(hashAnalyzedContent(undefined)).toBe("45h");
    const long = hashAnalyzedContent("x".repeat(10_000));
    expect(parseInt(long, 36)).toBeLessThan(2 ** 32);
    expect(long).toMatch(/^[0-9a-z]+$/);
  });
});

describe("scene freshness", () => {
  const analysed = { content: TEXT, lastAnalyzedAt: T1, modifiedAt: T1, lastAnalyzedContentHash: hashAnalyzedContent(plain) };
  it.each([
    ["9 characters are never stale", { content: "<p>123456789</p>" }, false],
    ["10 characters and never analysed are stale", { content: "<p>1234567890</p>" }, true],
    ["fresh after an analysis", analysed, false],
    ["edited then edited back to the same text", { ...analysed, modifiedAt: T2 }, false],
    ["markup changed around the same words", { ...analysed, content: "<p>The <strong>lantern</strong> swung in the dark hall.</p>", modifiedAt: T2 }, false],
    ["words changed after the analysis", { ...analysed, content: "<p>The lantern fell in the dark hall.</p>", modifiedAt: T2 }, true],
    ["analysis time cleared although the hash matches", { ...analysed, lastAnalyzedAt: null }, true],
    ["no hash, modified later", { content: TEXT, lastAnalyzedAt: T1, modifiedAt: T2 }, true],
    ["no hash, no modification time", { content: TEXT, lastAnalyzedAt: T1 }, true],
  ])("%s", (_, scene, stale) => expect(needsAnalysis(scene)).toBe(stale));
});

describe("chapter freshness", () => {
  const seen = { chapterId: "c1", content: TEXT, lastAnalyzedAt: T0, lastAnalyzedContentHash: hashAnalyzedContent(plain), modifiedAt: T2 };
  it.each([
    ["never analysed, no scenes", { id: "c1" }, [], true],
    ["analysed, no scenes", { id: "c1", lastAnalyzedAt: T1 }, [], false],
    ["a scene analysed before the chapter, same text, later modification", { id: "c1", lastAnalyzedAt: T1 }, [seen], false],
    ["such a scene analysed after the chapter", { id: "c1", lastAnalyzedAt: T1 }, [{ ...seen, lastAnalyzedAt: T2 }], true],
    ["a scene changed after the chapter's analysis", { id: "c1", lastAnalyzedAt: T1 }, [{ chapterId: "c1", content: TEXT, modifiedAt: T2 }], true],
    ["a scene of another chapter changed", { id: "c1", lastAnalyzedAt: T1 }, [{ chapterId: "c2", content: TEXT, modifiedAt: T2 }], false],
  ])("%s", (_, chapter, scenes, stale) => expect(needsChapterAnalysis(chapter, scenes)).toBe(stale));
});

describe("character freshness", () => {
  it.each([
    ["never analysed", { id: "a" }, [], true],
    ["edited after its analysis", { id: "a", lastAnalyzedAt: T1, modifiedAt: T2 }, [], true],
    ["a scene listing it changed later", { id: "a", lastAnalyzedAt: T1, modifiedAt: T1 }, [{ characters: ["a"], modifiedAt: T2 }], true],
    ["a scene not listing it changed later", { id: "a", lastAnalyzedAt: T1, modifiedAt: T1 }, [{ characters: ["b"], modifiedAt: T2 }], false],
  ])("%s", (_, character, scenes, stale) => expect(needsCharacterAnalysis(character, scenes)).toBe(stale));
});

describe("plain text of scene HTML", () => {
  it.each([
    "<p>One</p><p>Two  three</p>",
    "  <p>\n  lead</p> <br/>tail\t",
    "a < b and c > d",
    "unclosed <tag and more",
    "<p>&nbsp;entity&amp;</p>\u00a0x",
    "<a<b>c</a>",
    "",
  ])("matches the project store's plain text for %j", (html) => expect(plainTextOfHtml(html)).toBe(htmlToPlainText(html)));
});
