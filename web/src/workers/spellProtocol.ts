// Messages between the page and the spell-check worker, and the worker's handling of them.
import { createSpellChecker, type SpellChecker } from "../services/spelling/hunspell";
import { EXTRA_WORDS } from "../services/spelling/extraWords";
import { findMisspellings, type Misspelling, stripApostrophes } from "../services/spelling/misspellings";

export type SpellRequest =
  | { type: "init" }
  | { type: "check"; id: number; paragraphs: { key: string; text: string }[] }
  | { type: "suggest"; id: number; word: string }
  | { type: "add"; word: string }
  | { type: "load-personal"; words: string[] };

export type SpellAnswer =
  | { type: "init-done" }
  | { type: "init-error"; error: string }
  | { type: "check-result"; id: number; results: { key: string; misspelled: Misspelling[] }[] }
  | { type: "suggest-result"; id: number; suggestions: string[] };

export interface DictionaryText {
  aff: string;
  dic: string;
}

/** The worker's side: builds the checker on "init" and answers the rest. */
export function createSpellHandler(loadDictionary: () => DictionaryText | Promise<DictionaryText>, post: (answer: SpellAnswer) => void) {
  let checker: SpellChecker | null = null;
  return async (request: SpellRequest): Promise<void> => {
    switch (request.type) {
      case "init":
        try {
          const { aff, dic } = await loadDictionary();
          const built = createSpellChecker(aff, dic);
          for (const word of EXTRA_WORDS) built.add(word);
          checker = built;
          post({ type: "init-done" });
        } catch (error) {
          post({ type: "init-error", error: (error as Error)?.message || "Failed to load dictionary" });
        }
        return;
      case "check": {
        const c = checker;
        post({ type: "check-result", id: request.id, results: c ? request.paragraphs.map((p) => ({ key: p.key, misspelled: findMisspellings(c, p.text) })) : [] });
        return;
      }
      case "suggest":
        post({ type: "suggest-result", id: request.id, suggestions: checker ? checker.suggest(stripApostrophes(request.word)).slice(0, 5) : [] });
        return;
      case "add":
        checker?.add(request.word);
        return;
      case "load-personal":
        for (const word of request.words) checker?.add(word);
        return;
    }
  };
}
