// Spell checking on the page's side: talks to the worker, skips paragraphs that did not change,
// leaves out ignored and personal words and keeps the misspelled words per paragraph.
import type { Editor } from "@tiptap/core";
import { create } from "zustand";
import { startSpellWorker, type SpellWorkerLike } from "../services/spelling/spellWorkerClient";
import type { SpellAnswer, SpellRequest } from "../workers/spellProtocol";
import { movesOf, PositionMap } from "./positionMap";

export const SPELL_REQUEST_TIMEOUT_MS = 5000;

export interface SpellFinding {
  word: string;
  from: number;
  to: number;
}

export interface ParagraphToCheck {
  key: string;
  text: string;
  startPos: number;
}

export interface SpellCheckState {
  enabled: boolean;
  ready: boolean;
  misspelledWords: Map<string, SpellFinding[]>;
  ignoredWords: Set<string>;
  personalDictionary: string[];
  _checkedHashes: Map<string, number>;
  _version: number;
  /**
   * The paragraphs whose findings the version `version` replaced, when a check made it, in
   * document order, and the same by key.
   */
  _lastCheck: { version: number; paragraphs: readonly ParagraphToCheck[]; byKey: ReadonlyMap<string, ParagraphToCheck> } | null;
  initWorker(): void;
  terminateWorker(): void;
  checkParagraphs(paragraphs: ParagraphToCheck[]): Promise<void>;
  /**
   * Keeps the findings and checked texts of the paragraphs named, each moved from the key it was
   * checked under to its key now (its findings moved as far); every other paragraph's are dropped.
   */
  keepParagraphs(kept: readonly (readonly [from: string, to: string])[]): void;
  /**
   * Keeps the findings and checked texts of the paragraphs whose keys lie in the spans, given as
   * (from, to, shift) triples ascending and apart, each moved by its span's shift; every other
   * paragraph's are dropped. An edit so moves the paragraphs after it at once.
   */
  keepStretches(spans: Float64Array): void;
  getSuggestions(word: string): Promise<string[]>;
  replaceWord(editor: Editor, from: number, to: number, replacement: string): void;
  addToPersonalDictionary(word: string): void;
  ignoreAll(word: string): void;
  setEnabled(enabled: boolean): void;
  loadPersonalDictionary(words: string[]): void;
  clearAll(): void;
  clearIgnored(): void;
}

/** h × 31 + c over the UTF-16 code units, as a signed 32-bit integer. */
export function paragraphHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) | 0;
  return h;
}

let worker: SpellWorkerLike | null = null;
let unavailable = false;
let counter = 0;
const pending = new Map<number, (value: unknown) => void>();

function request<T>(message: SpellRequest & { id: number }, empty: T): Promise<T> {
  return new Promise<T>((resolve) => {
    const timer = setTimeout(() => {
      pending.delete(message.id);
      resolve(empty);
    }, SPELL_REQUEST_TIMEOUT_MS);
    pending.set(message.id, (value) => {
      clearTimeout(timer);
      resolve(value as T);
    });
    worker?.postMessage(message);
  });
}

/**
 * Findings per paragraph, where the findings of a paragraph an edit only moved are moved as far
 * when they are read: a check below a long scene's caret does not copy every finding.
 */
export class ParagraphFindings extends PositionMap<SpellFinding[]> {
  constructor() {
    super((list, shift) => list.map((f) => ({ word: f.word, from: f.from + shift, to: f.to + shift })));
  }

  /** A copy; the moves not read yet stay pending in it. */
  static from(map: ReadonlyMap<string, SpellFinding[]>): ParagraphFindings {
    return new ParagraphFindings().fill(map);
  }

  protected override empty(): ParagraphFindings {
    return new ParagraphFindings();
  }
}

/** The checked texts' hashes by paragraph, shared and moved as the findings are. */
const hashesOf = (map: ReadonlyMap<string, number>): PositionMap<number> =>
  map instanceof PositionMap ? map : (new PositionMap<number>().update(new Map(map)) as PositionMap<number>);

/** The findings without those of the given words (lower case). */
const withoutWords = (map: Map<string, SpellFinding[]>, words: ReadonlySet<string>) => {
  const next = new Map<string, SpellFinding[]>();
  for (const [key, list] of map) {
    const kept = list.filter((f) => !words.has(f.word.toLowerCase()));
    if (kept.length > 0) next.set(key, kept);
  }
  return next;
};
const sameWords = (a: readonly string[], b: readonly string[]) => {
  if (a.length !== b.length) return false;
  const inA = new Set(a);
  return inA.size === new Set(b).size && b.every((word) => inA.has(word));
};
const withoutWord = (map: Map<string, SpellFinding[]>, lower: string) => withoutWords(map, new Set([lower]));

export const useSpellCheckStore = create<SpellCheckState>()((set, get) => ({
  enabled: true,
  ready: false,
  misspelledWords: new Map(),
  ignoredWords: new Set(),
  personalDictionary: [],
  _checkedHashes: new Map(),
  _version: 0,
  _lastCheck: null,

  initWorker() {
    if (worker || unavailable) return;
    let started: SpellWorkerLike;
    try {
      started = startSpellWorker();
    } catch (error) {
      // Without worker threads (some test environments) spelling stays off.
      console.warn("Spell checker could not start:", error);
      unavailable = true;
      return;
    }
    worker = started;
    started.onmessage = ({ data }: { data: SpellAnswer }) => {
      if (worker !== started) return;
      switch (data.type) {
        case "init-done": {
          set({ ready: true });
          const words = get().personalDictionary;
          if (words.length > 0) started.postMessage({ type: "load-personal", words });
          return;
        }
        case "init-error":
          console.error("Spell checker failed to start:", data.error);
          return;
        case "check-result":
          pending.get(data.id)?.(data.results);
          pending.delete(data.id);
          return;
        case "suggest-result":
          pending.get(data.id)?.(data.suggestions);
          pending.delete(data.id);
          return;
      }
    };
    started.onerror = (event) => console.error("Spell checker worker error:", event);
    started.postMessage({ type: "init" });
  },

  terminateWorker() {
    worker?.terminate();
    worker = null;
    pending.clear();
    set({ ready: false });
  },

  async checkParagraphs(paragraphs) {
    const s = get();
    if (!s.ready || !s.enabled || paragraphs.length === 0) return;
    const before = hashesOf(s._checkedHashes);
    const changedHashes = new Map<string, number>();
    const changed = paragraphs.filter((p) => {
      const h = paragraphHash(p.text);
      if (before.get(p.key) === h) return false;
      changedHashes.set(p.key, h);
      return true;
    });
    if (changed.length === 0) return;
    const hashes = before.copy().update(changedHashes);
    set({ _checkedHashes: hashes });
    const results = await request<{ key: string; misspelled: { word: string; offset: number; length: number }[] }[]>(
      { type: "check", id: ++counter, paragraphs: changed.map(({ key, text }) => ({ key, text })) },
      [],
    );
    const byKey = new Map(changed.map((p) => [p.key, p]));
    const { ignoredWords, personalDictionary } = get();
    const personal = new Set(personalDictionary);
    const found = new Map<string, SpellFinding[] | undefined>();
    for (const result of results) {
      const paragraph = byKey.get(result.key);
      if (!paragraph) continue;
      const findings = result.misspelled
        .filter((m) => !ignoredWords.has(m.word.toLowerCase()) && !personal.has(m.word.toLowerCase()))
        .map((m) => ({ word: m.word, from: paragraph.startPos + m.offset, to: paragraph.startPos + m.offset + m.length }));
      found.set(result.key, findings.length > 0 ? findings : undefined);
    }
    const misspelledWords = ParagraphFindings.from(get().misspelledWords).update(found);
    // The hashes were recorded before the check unless they were dropped meanwhile.
    let recorded: Map<string, number> = get()._checkedHashes;
    if (recorded !== hashes) {
      const again = new Map<string, number>();
      for (const p of changed) again.set(p.key, paragraphHash(p.text));
      recorded = hashesOf(recorded).copy().update(again);
    }
    const version = get()._version + 1;
    set({ misspelledWords, _checkedHashes: recorded, _version: version, _lastCheck: { version, paragraphs: changed, byKey } });
  },

  keepParagraphs(kept) {
    const s = get();
    // Runs of paragraphs that moved alike move as one; the others are dropped.
    const moves = movesOf(kept);
    const misspelledWords = ParagraphFindings.from(s.misspelledWords).keptMoves(moves);
    const hashes = hashesOf(s._checkedHashes).keptMoves(moves);
    // The marks on the page move with the edits themselves: no new version.
    set({ misspelledWords, _checkedHashes: hashes });
  },

  keepStretches(spans) {
    const s = get();
    set({ misspelledWords: ParagraphFindings.from(s.misspelledWords).keptSpans(spans), _checkedHashes: hashesOf(s._checkedHashes).keptSpans(spans) });
  },

  getSuggestions(word) {
    if (!worker || !get().ready) return Promise.resolve([]);
    return request<string[]>({ type: "suggest", id: ++counter, word }, []);
  },

  replaceWord(editor, from, to, replacement) {
    editor.chain().focus().insertContentAt({ from, to }, replacement).run();
  },

  addToPersonalDictionary(word) {
    const lower = word.toLowerCase();
    worker?.postMessage({ type: "add", word: lower });
    if (get().personalDictionary.includes(lower)) return;
    set({
      misspelledWords: withoutWord(get().misspelledWords, lower),
      personalDictionary: [...get().personalDictionary, lower],
      _checkedHashes: new Map(),
      _version: get()._version + 1,
    });
  },

  ignoreAll(word) {
    const lower = word.toLowerCase();
    set({ ignoredWords: new Set([...get().ignoredWords, lower]), misspelledWords: withoutWord(get().misspelledWords, lower), _version: get()._version + 1 });
  },

  setEnabled(enabled) {
    set(enabled ? { enabled, _version: get()._version + 1 } : { enabled, misspelledWords: new Map(), _checkedHashes: new Map(), _version: get()._version + 1 });
  },

  loadPersonalDictionary(words) {
    // The same words again (the project's list with the names merged in): what was checked stands.
    const now = get().personalDictionary;
    if (sameWords(now, words)) {
      if (now.some((word, i) => word !== words[i])) set({ personalDictionary: [...words] });
      return;
    }
    // Findings of words the list now holds go, as when one word is added.
    const misspelledWords = withoutWords(get().misspelledWords, new Set(words.map((w) => w.toLowerCase())));
    set({ personalDictionary: [...words], misspelledWords, _checkedHashes: new Map(), _version: get()._version + 1 });
    if (get().ready) worker?.postMessage({ type: "load-personal", words: [...words] });
  },

  clearAll: () => set({ misspelledWords: new Map(), _checkedHashes: new Map(), _version: 0 }),
  clearIgnored: () => set({ ignoredWords: new Set(), _version: get()._version + 1 }),
}));
