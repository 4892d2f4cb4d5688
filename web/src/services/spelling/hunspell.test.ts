import { beforeAll, describe, expect, it } from "vitest";
import { createSpellHandler, type SpellAnswer } from "../../workers/spellProtocol";
import { EXTRA_WORDS } from "./extraWords";
import { createSpellChecker, type SpellChecker } from "./hunspell";
import { findMisspellings } from "./misspellings";

import aff from "dictionary-en/index.aff?raw";
import dic from "dictionary-en/index.dic?raw";

let checker: SpellChecker;
beforeAll(() => {
  checker = createSpellChecker(aff, dic);
});

describe("the en-US dictionary", () => {
  it.each([
    ["walked", true],
    ["happiness", true],
    ["unhappiest", true],
    ["don't", true],
    ["don\u2019t", true],
    ["The", true],
    ["London", true],
    ["london", false],
    ["1st", true],
    ["22nd", true],
    ["123rd", true],
    ["11th", true],
    ["56714th", true],
    ["22th", false],
    ["1th", false],
    ["teh", false],
    ["recieve", false],
    ["Zorblat", false],
  ])("%s → %s", (word, ok) => {
    expect(checker.correct(word)).toBe(ok);
  });

  it("suggests the likely word first", () => {
    expect(checker.suggest("teh")[0]).toBe("the");
    expect(checker.suggest("recieve")).toContain("receive");
    expect(checker.suggest("Teh")[0]).toBe("The");
    expect(checker.suggest("teh").length).toBeLessThanOrEqual(5);
  });

  it("accepts added words in any capitalisation", () => {
    const own = createSpellChecker(aff, dic);
    own.add("zorblat");
    expect([own.correct("zorblat"), own.correct("Zorblat"), own.correct("ZORBLAT")]).toEqual([true, true, true]);
  });
});

describe("finding misspellings in a paragraph", () => {
  it("skips single letters, acronyms and quote marks, and reports the word as written", () => {
    const text = "I saw a NATO plane, don\u2019t ask. She said 'teh' twice on the 22nd, not the 22th, of 1999.";
    expect(findMisspellings(checker, text)).toEqual([
      { word: "'teh'", offset: text.indexOf("'teh'"), length: 5 },
      { word: "22th", offset: text.indexOf("22th"), length: 4 },
    ]);
  });
});

describe("the worker's handling", () => {
  it("answers empty before init and loads the extra words", async () => {
    const answers: SpellAnswer[] = [];
    const handle = createSpellHandler(() => ({ aff, dic }), (a) => answers.push(a));
    await handle({ type: "check", id: 1, paragraphs: [{ key: "0", text: "teh" }] });
    await handle({ type: "init" });
    await handle({ type: "check", id: 2, paragraphs: [{ key: "0", text: "Schadenfreude and teh zeitgeist" }] });
    await handle({ type: "suggest", id: 3, word: "'teh'" });
    expect(answers).toEqual([
      { type: "check-result", id: 1, results: [] },
      { type: "init-done" },
      { type: "check-result", id: 2, results: [{ key: "0", misspelled: [{ word: "teh", offset: 18, length: 3 }] }] },
      { type: "suggest-result", id: 3, suggestions: expect.arrayContaining(["the"]) },
    ]);
    expect(EXTRA_WORDS).toHaveLength(245);
  });

  it("reports a dictionary that cannot load", async () => {
    const answers: SpellAnswer[] = [];
    await createSpellHandler(() => Promise.reject(new Error("")), (a) => answers.push(a))({ type: "init" });
    expect(answers).toEqual([{ type: "init-error", error: "Failed to load dictionary" }]);
  });
});
