import aff from "dictionary-en/index.aff?raw";
import dic from "dictionary-en/index.dic?raw";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeFs } from "../services/project/fakeFs";
import { createFileSystem } from "../services/project/fileSystem";
import { createRecordFiles } from "../services/project/recordFiles";
import { setSpellWorkerFactory, type SpellWorkerLike } from "../services/spelling/spellWorkerClient";
import { createSpellHandler } from "../workers/spellProtocol";
import { useCharacterStore } from "./characterStore";
import { followNamesForSpelling } from "./projectHooks/registerWritingTools";
import { ParagraphFindings, useSpellCheckStore } from "./spellCheckStore";

// The worker's handler on this thread, over the shipped dictionary.
function inProcessSpellWorker(): SpellWorkerLike {
  const worker: SpellWorkerLike = {
    onmessage: null,
    onerror: null,
    postMessage: (request) => queueMicrotask(() => void handle(request)),
    terminate() {},
  };
  const handle = createSpellHandler(() => ({ aff, dic }), (data) => worker.onmessage?.({ data }));
  return worker;
}

const initial = useSpellCheckStore.getState();
const findings = () => [...useSpellCheckStore.getState().misspelledWords.entries()];

async function ready() {
  useSpellCheckStore.getState().initWorker();
  await vi.waitFor(() => expect(useSpellCheckStore.getState().ready).toBe(true), { timeout: 10000 });
}

beforeEach(async () => {
  useSpellCheckStore.getState().terminateWorker();
  useSpellCheckStore.setState({ ...initial, misspelledWords: new Map(), ignoredWords: new Set(), personalDictionary: [], _checkedHashes: new Map() }, true);
  setSpellWorkerFactory(inProcessSpellWorker);
});

describe("checking paragraphs", () => {
  it("keeps findings at document positions and skips unchanged paragraphs", async () => {
    await ready();
    const s = useSpellCheckStore.getState();
    await s.checkParagraphs([{ key: "0", text: "I saw teh NATO ship.", startPos: 1 }, { key: "22", text: "The 22nd day.", startPos: 23 }]);
    expect(findings()).toEqual([["0", [{ word: "teh", from: 7, to: 10 }]]]);
    const version = useSpellCheckStore.getState()._version;
    await useSpellCheckStore.getState().checkParagraphs([{ key: "0", text: "I saw teh NATO ship.", startPos: 1 }]);
    expect(useSpellCheckStore.getState()._version).toBe(version);
  });

  it("keeps the findings of paragraphs an edit only moved, moved as far, and drops the others", async () => {
    await ready();
    const s = useSpellCheckStore.getState();
    await s.checkParagraphs([{ key: "0", text: "I saw teh ship.", startPos: 1 }, { key: "17", text: "Then teh end.", startPos: 18 }, { key: "32", text: "A ful stop.", startPos: 33 }]);
    const version = useSpellCheckStore.getState()._version;
    // Five letters typed into the first paragraph: the second moved by five, the first is checked anew.
    useSpellCheckStore.getState().keepParagraphs([["17", "22"], ["32", "37"]]);
    expect(findings()).toEqual([["22", [{ word: "teh", from: 28, to: 31 }]], ["37", [{ word: "ful", from: 40, to: 43 }]]]);
    expect(useSpellCheckStore.getState()._version).toBe(version);
    // A moved paragraph is not sent again; the changed one is.
    await useSpellCheckStore.getState().checkParagraphs([{ key: "0", text: "I saw thee ship.", startPos: 1 }, { key: "22", text: "Then teh end.", startPos: 23 }]);
    expect(findings()).toEqual([["22", [{ word: "teh", from: 28, to: 31 }]], ["37", [{ word: "ful", from: 40, to: 43 }]]]);
  });

  it("does nothing before the worker is ready", async () => {
    await useSpellCheckStore.getState().checkParagraphs([{ key: "0", text: "teh", startPos: 1 }]);
    expect(findings()).toEqual([]);
    expect(await useSpellCheckStore.getState().getSuggestions("teh")).toEqual([]);
  });

  it("Ignore All hides the word everywhere", async () => {
    await ready();
    await useSpellCheckStore.getState().checkParagraphs([{ key: "0", text: "Zorblat ran.", startPos: 1 }, { key: "9", text: "zorblat hid.", startPos: 10 }]);
    useSpellCheckStore.getState().ignoreAll("Zorblat");
    expect(findings()).toEqual([]);
  });
});

describe("the personal dictionary", () => {
  it("adds a word in lower case and saves it without the project's names", async () => {
    await ready();
    const s = useSpellCheckStore.getState();
    s.loadPersonalDictionary(["mara", "harbourton"]);
    await s.checkParagraphs([{ key: "0", text: "Mara met Zorblat.", startPos: 1 }]);
    expect(findings()).toEqual([["0", [{ word: "Zorblat", from: 10, to: 17 }]]]);
    useSpellCheckStore.getState().addToPersonalDictionary("Zorblat");
    expect(findings()).toEqual([]);
    expect(useSpellCheckStore.getState().personalDictionary).toEqual(["mara", "harbourton", "zorblat"]);
    // The next check covers every paragraph; the added word is no longer refused.
    await useSpellCheckStore.getState().checkParagraphs([{ key: "0", text: "Mara met Zorblat.", startPos: 1 }]);
    expect(findings()).toEqual([]);

    const fake = createFakeFs();
    const records = createRecordFiles(createFileSystem(fake), () => ({
      dictionary: { words: () => useSpellCheckStore.getState().personalDictionary, load() {} },
      characters: { all: () => [{ id: "c1", name: "Mara" }], load() {}, dirtyIds: () => new Set(), markClean() {}, setFileInfo() {}, clear() {} },
      locations: { all: () => [{ id: "l1", name: "Harbourton" }], load() {}, dirtyIds: () => new Set(), markClean() {}, setFileInfo() {}, clear() {} },
    }));
    await records.savePersonalDictionary("/book");
    expect(JSON.parse(new TextDecoder().decode(fake.files.get("/book/reference/dictionary.json")))).toEqual({ version: 1, words: ["zorblat"] });
  });
});

describe("names and the loaded list", () => {
  it("a loaded list takes away the findings of its words", async () => {
    await ready();
    await useSpellCheckStore.getState().checkParagraphs([{ key: "0", text: "Quillon met Zorblat.", startPos: 1 }]);
    expect(findings().flatMap(([, list]) => list.map((f) => f.word))).toEqual(["Quillon", "Zorblat"]);
    const version = useSpellCheckStore.getState()._version;
    useSpellCheckStore.getState().loadPersonalDictionary(["quillon"]);
    expect(findings()).toEqual([["0", [{ word: "Zorblat", from: 13, to: 20 }]]]);
    expect(useSpellCheckStore.getState()._version).toBeGreaterThan(version);
  });

  // [characters known before the checker is ready, after it]
  const orders: [string, boolean][] = [["before", true], ["after", false]];
  it.each(orders)("the characters' names loaded %s the checker is ready are in its list", async (_, first) => {
    const stop = followNamesForSpelling();
    try {
      const load = () => useCharacterStore.setState({ characters: [{ id: "c1", name: "Quillon Vey" }] as never });
      if (first) load();
      await ready();
      if (!first) load();
      expect(useSpellCheckStore.getState().personalDictionary).toEqual(["quillon", "vey"]);
    } finally {
      stop();
      useCharacterStore.setState({ characters: [] });
    }
  });
});

describe("findings of a long scene's paragraphs that edits only moved", () => {
  // The scene as paragraphs; each edit says which keep their text and how far they moved.
  type Scene = string[];
  const at = (scene: Scene) => {
    let pos = 0;
    return scene.map((text) => {
      const start = pos;
      pos += text.length + 2;
      return { key: String(start), text, startPos: start + 1 };
    });
  };
  const EDITS: [string, (scene: Scene) => { scene: Scene; changed: number[] }][] = [
    ["letters typed into the first paragraph", (s) => ({ scene: [s[0] + " teh", ...s.slice(1)], changed: [0] })],
    ["a paragraph deleted in the middle", (s) => ({ scene: [...s.slice(0, 3), ...s.slice(4)], changed: [] })],
    ["a paragraph added at the start", (s) => ({ scene: ["A nwe one.", ...s], changed: [0] })],
    ["a word mended near the end", (s) => ({ scene: [...s.slice(0, -2), s[s.length - 2]!.replace("teh", "the"), s[s.length - 1]!], changed: [s.length - 2] })],
    ["letters taken from the second", (s) => ({ scene: [s[0]!, s[1]!.slice(4), ...s.slice(2)], changed: [1] })],
  ];

  // Each edit of the table in turn, the findings and checked texts after it against those of the whole scene checked afresh.
  async function editInTurn(first: Scene, edits: typeof EDITS) {
    let scene = first;
    await useSpellCheckStore.getState().checkParagraphs(at(scene));
    const afresh = async () => {
      const kept = useSpellCheckStore.getState();
      const lazyCopy = [...ParagraphFindings.from(kept.misspelledWords).entries()];
      const keptHashes = [...kept._checkedHashes];
      useSpellCheckStore.setState({ misspelledWords: new Map(), _checkedHashes: new Map() });
      await useSpellCheckStore.getState().checkParagraphs(at(scene));
      const whole = findings();
      const wholeHashes = [...useSpellCheckStore.getState()._checkedHashes];
      useSpellCheckStore.setState({ misspelledWords: kept.misspelledWords, _checkedHashes: kept._checkedHashes });
      return { lazyCopy, whole, keptHashes, wholeHashes };
    };
    // Twice over, so that moves not read yet are moved again; the store's own findings are read at the end only.
    let last: [string, unknown][] = [];
    for (const [name, edit] of edits) {
      const before = at(scene);
      const next = edit(scene);
      const after = at(next.scene);
      // Paragraphs keep their place in order, apart from those added, deleted or changed.
      const keptPairs: [string, string][] = [];
      const unchanged = after.filter((_, i) => !next.changed.includes(i));
      const old = before.filter((p) => unchanged.some((u) => u.text === p.text));
      for (const p of unchanged) {
        const i = old.findIndex((o) => o.text === p.text);
        if (i >= 0) keptPairs.push([old.splice(i, 1)[0]!.key, p.key]);
      }
      scene = next.scene;
      useSpellCheckStore.getState().keepParagraphs(keptPairs);
      await useSpellCheckStore.getState().checkParagraphs(next.changed.map((i) => after[i]!));
      const { lazyCopy, whole, keptHashes, wholeHashes } = await afresh();
      expect(sorted(lazyCopy), name).toEqual(sorted(whole));
      expect(sorted(keptHashes), name).toEqual(sorted(wholeHashes));
      last = whole;
    }
    expect(sorted(findings())).toEqual(sorted(last));
  }
  const sorted = (e: [string, unknown][]) => [...e].sort(([a], [b]) => Number(a) - Number(b));

  it("are those of the whole scene checked afresh after every edit of a table", async () => {
    await ready();
    await editInTurn(Array.from({ length: 12 }, (_, i) => `Line ${i} saw teh ful moon${i % 3 === 0 ? " zorblat" : ""}.`), [...EDITS, ...EDITS]);
  });

  // Edits of a longer scene: scattered ones (more runs than the map keeps), a paragraph moved up (its pairs out of order), many at once.
  const LONG_EDITS: typeof EDITS = [
    ...EDITS,
    ["every seventh paragraph changed", (s) => ({ scene: s.map((p, i) => (i % 7 === 3 ? p + " nwe" : p)), changed: s.flatMap((_, i) => (i % 7 === 3 ? [i] : [])) })],
    ["every fifth paragraph deleted", (s) => ({ scene: s.filter((_, i) => i % 5 !== 2), changed: [] })],
    ["a paragraph moved up", (s) => ({ scene: [s[0]!, s[s.length - 3]!, ...s.slice(1, -3), ...s.slice(-2)], changed: [] })],
    ...Array.from({ length: 40 }, (_, k): (typeof EDITS)[number] => [
      `a letter typed into paragraph ${(k * 37) % 150}`,
      (s) => {
        const i = (k * 37) % Math.min(150, s.length);
        return { scene: s.map((p, j) => (j === i ? `${p}${k % 2 ? "x" : " teh"}` : p)), changed: [i] };
      },
    ]),
    ["paragraphs added in the middle", (s) => ({ scene: [...s.slice(0, 50), "A nwe one.", "Anothr.", ...s.slice(50)], changed: [50, 51] })],
    ...EDITS,
  ];

  it("of a long scene are those of the whole scene checked afresh after every edit of a table", async () => {
    await ready();
    await editInTurn(Array.from({ length: 200 }, (_, i) => `Line ${i} saw teh ful moon${i % 4 === 0 ? " zorblat" : ""}${i % 9 === 0 ? " and a good day" : ""}.`), LONG_EDITS);
  });
});
