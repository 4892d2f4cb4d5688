// Hands the writing tools' project files to the project store: the rewrite caches
// "reference/ai-suggestions.json", the proofreading style cache "reference/proofread-cache.json"
// and the personal dictionary "reference/dictionary.json", with the names of the project's
// characters and locations merged in while it is open. The style profile and the style cache
// belong to the open project and are reset when it closes. Registered once at start-up.
import { type AnyRecord, type EnvelopeAdapter, nameWords, registerRecordStores } from "../../services/project/recordFiles";
import { useCharacterStore } from "../characterStore";
import { registerSpellCheckSwitch } from "../editorStore";
import { useLocationStore } from "../locationStore";
import { registerProjectHooks } from "../persistenceStore";
import { useProofreadStore } from "../proofreadStore";
import { useRewriteStore } from "../rewriteStore";
import { useSpellCheckStore } from "../spellCheckStore";
import { useStyleProfileStore } from "../styleProfileStore";

/** The project store's adapter of the rewrite caches; caches changed while a write runs stay dirty. */
export function aiSuggestionsAdapter(store: typeof useRewriteStore = useRewriteStore): EnvelopeAdapter {
  let written: unknown[] | null = null;
  const current = () => Object.values(store.getState().getAICacheForSave());
  return {
    toFile() {
      const caches = store.getState().getAICacheForSave();
      written = Object.values(caches);
      if (Object.values(caches).every((c) => Object.keys(c).length === 0)) return null;
      return { version: 2, ...caches };
    },
    fromFile: (value) => store.getState().loadAICache(value),
    dirty: () => store.getState().aiCacheDirty,
    markClean() {
      if (written && current().every((c, i) => c === written![i])) store.getState().markAICacheClean();
      written = null;
    },
    clear: () => store.getState().clearAICache(),
  };
}

/** The project store's adapter of the proofreading style cache. */
export function proofreadCacheAdapter(store: typeof useProofreadStore = useProofreadStore): EnvelopeAdapter {
  let written: unknown = null;
  return {
    toFile() {
      const cache = store.getState().getStyleCacheForSave();
      written = cache;
      return Object.keys(cache).length === 0 ? null : { version: 1, styleCache: cache };
    },
    fromFile: (value) => store.getState().loadStyleCache(value),
    dirty: () => store.getState().styleCacheDirty,
    markClean() {
      if (written === store.getState().getStyleCacheForSave()) store.getState().markStyleCacheClean();
      written = null;
    },
    clear: () => store.getState().resetStyleCache(),
  };
}

const currentNames = () => nameWords(useCharacterStore.getState().characters as unknown as AnyRecord[], useLocationStore.getState().locations as unknown as AnyRecord[]);

/** Merges fresh character and location names into the spell checker's list while it is ready. */
export function followNamesForSpelling(): () => void {
  const merge = () => {
    const spelling = useSpellCheckStore.getState();
    if (!spelling.ready) return;
    const words = [...new Set([...spelling.personalDictionary, ...currentNames()])];
    if (words.length !== spelling.personalDictionary.length) spelling.loadPersonalDictionary(words);
  };
  const stops = [
    useCharacterStore.subscribe((s, p) => s.characters !== p.characters && merge()),
    useLocationStore.subscribe((s, p) => s.locations !== p.locations && merge()),
    // Names that came before the checker was ready are merged once it is.
    useSpellCheckStore.subscribe((s, p) => s.ready && !p.ready && merge()),
  ];
  return () => stops.forEach((stop) => stop());
}

let registered = false;

export function registerWritingTools(): void {
  if (registered) return;
  registered = true;
  registerRecordStores({
    aiSuggestions: aiSuggestionsAdapter(),
    proofreadCache: proofreadCacheAdapter(),
    dictionary: {
      words: () => useSpellCheckStore.getState().personalDictionary,
      load: (words) => useSpellCheckStore.getState().loadPersonalDictionary(words),
    },
  });
  registerProjectHooks({
    setSpellCheckEnabled: (enabled) => useSpellCheckStore.getState().setEnabled(enabled),
    clearProjectStores() {
      useStyleProfileStore.getState().resetStyleProfile();
      useProofreadStore.getState().resetStyleCache();
    },
  });
  registerSpellCheckSwitch((enabled) => useSpellCheckStore.getState().setEnabled(enabled));
  followNamesForSpelling();
}
