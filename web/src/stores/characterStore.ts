// The project's characters: the list, the active one, the ids whose files must be written and
// the suggestions of characters that look like one person under two names.
import { create } from "zustand";
import { type DuplicateSuggestion, detectDuplicates as findDuplicates, withLearnedAlias } from "../services/analysis/characterAliases";
import { mergedAliases, mergedNotes, nextActiveAfterDelete } from "../services/storyBible/characters";
import { type CharacterRecord, NEW_CHARACTER_NAME, newCharacter, normalizeCharacter } from "../services/storyBible/records";
import { isoNow } from "../services/project/format";
import { registerUnsavedSource, storeSource } from "./unsavedWork";
import { withId, withoutId } from "../utils/idSets";

export type { CharacterRecord, DuplicateSuggestion };

export interface CharacterState {
  characters: CharacterRecord[];
  activeCharacterId: string | null;
  dirtyCharacterIds: Set<string>;
  duplicateSuggestions: DuplicateSuggestion[];

  setActiveCharacter(id: string | null): void;
  addCharacter(name?: string): string;
  updateCharacter(id: string, fields: Partial<CharacterRecord>): void;
  deleteCharacter(id: string): string | null;
  mergeCharacter(primaryId: string, duplicateId: string, options?: { keepNotes?: boolean }): { duplicateFilename: string | null; duplicateId: string } | null;
  learnAliasForCharacter(primaryName: string, alias: string): boolean;
  detectDuplicates(): void;
  dismissDuplicateSuggestion(primaryId: string, duplicateId: string): void;
  clearAnalysisCache(): void;
  loadCharacters(list: Record<string, unknown>[]): void;
  clearCharacters(): void;
  markCharacterDirty(id: string): void;
  markCharacterClean(id: string): void;
  markAllCharactersClean(): void;
  /** Sets `_filename` without marking the record dirty (the project store after a write). */
  setCharacterFilename(id: string, filename: string): void;
  getActiveCharacter(): CharacterRecord | null;
  getCharacterById(id: string): CharacterRecord | null;
  isDirty(): boolean;
}

export const useCharacterStore = create<CharacterState>()((set, get) => ({
  characters: [],
  activeCharacterId: null,
  dirtyCharacterIds: new Set(),
  duplicateSuggestions: [],

  setActiveCharacter: (id) => set({ activeCharacterId: id }),

  addCharacter(name = NEW_CHARACTER_NAME) {
    const record = newCharacter(name);
    set((s) => ({ characters: [...s.characters, record], activeCharacterId: record.id, dirtyCharacterIds: withId(s.dirtyCharacterIds, record.id) }));
    return record.id;
  },

  updateCharacter(id, fields) {
    if (!get().characters.some((c) => c.id === id)) return;
    const modifiedAt = typeof fields.modifiedAt === "string" && fields.modifiedAt !== "" ? fields.modifiedAt : isoNow();
    set((s) => ({
      characters: s.characters.map((c) => (c.id === id ? { ...c, ...fields, modifiedAt } : c)),
      dirtyCharacterIds: withId(s.dirtyCharacterIds, id),
    }));
  },

  deleteCharacter(id) {
    const s = get();
    const index = s.characters.findIndex((c) => c.id === id);
    if (index < 0) return null;
    const record = s.characters[index]!;
    const active = s.activeCharacterId === id ? nextActiveAfterDelete(s.characters.map((c) => c.id), index) : s.activeCharacterId;
    set({
      characters: s.characters.filter((c) => c.id !== id),
      activeCharacterId: active,
      dirtyCharacterIds: withoutId(s.dirtyCharacterIds, id),
      duplicateSuggestions: s.duplicateSuggestions.filter((d) => d.primaryId !== id && d.duplicateId !== id),
    });
    return record._filename ?? null;
  },

  mergeCharacter(primaryId, duplicateId, options = {}) {
    const s = get();
    const primary = s.characters.find((c) => c.id === primaryId);
    const duplicate = s.characters.find((c) => c.id === duplicateId);
    if (!primary || !duplicate || primaryId === duplicateId) return null;
    const { aliases, aiAliases } = mergedAliases(primary, duplicate);
    // The duplicate's description and notes go into the primary's notes unless the caller says otherwise.
    const profile = options.keepNotes === false ? primary.profile : { ...primary.profile, notes: mergedNotes(primary, duplicate) };
    const merged: CharacterRecord = { ...primary, aliases, aiAliases, profile, modifiedAt: isoNow() };
    set({
      characters: s.characters.filter((c) => c.id !== duplicateId).map((c) => (c.id === primaryId ? merged : c)),
      activeCharacterId: s.activeCharacterId === duplicateId ? primaryId : s.activeCharacterId,
      dirtyCharacterIds: withId(withoutId(s.dirtyCharacterIds, duplicateId), primaryId),
      duplicateSuggestions: s.duplicateSuggestions.filter((d) => d.primaryId !== duplicateId && d.duplicateId !== duplicateId),
    });
    return { duplicateFilename: duplicate._filename ?? null, duplicateId };
  },

  learnAliasForCharacter(primaryName, alias) {
    if (!primaryName || !alias) return false;
    const next = withLearnedAlias(get().characters, primaryName, alias, isoNow());
    if (!next) return false;
    const changed = next.find((c, i) => c !== get().characters[i]);
    set((s) => ({ characters: next, dirtyCharacterIds: changed ? withId(s.dirtyCharacterIds, changed.id) : s.dirtyCharacterIds }));
    return true;
  },

  detectDuplicates: () => set({ duplicateSuggestions: findDuplicates(get().characters) }),

  dismissDuplicateSuggestion: (primaryId, duplicateId) =>
    set((s) => ({ duplicateSuggestions: s.duplicateSuggestions.filter((d) => !(d.primaryId === primaryId && d.duplicateId === duplicateId)) })),

  clearAnalysisCache: () =>
    set((s) => ({ characters: s.characters.map((c) => ({ ...c, lastAnalyzedAt: null })), dirtyCharacterIds: new Set(s.characters.map((c) => c.id)) })),

  loadCharacters(list) {
    const characters = list.map(normalizeCharacter);
    set({ characters, activeCharacterId: characters[0]?.id ?? null, dirtyCharacterIds: new Set(), duplicateSuggestions: [] });
    get().detectDuplicates();
  },

  clearCharacters: () => set({ characters: [], activeCharacterId: null, dirtyCharacterIds: new Set(), duplicateSuggestions: [] }),

  markCharacterDirty: (id) => set((s) => ({ dirtyCharacterIds: withId(s.dirtyCharacterIds, id) })),
  markCharacterClean: (id) => set((s) => ({ dirtyCharacterIds: withoutId(s.dirtyCharacterIds, id) })),
  markAllCharactersClean: () => set({ dirtyCharacterIds: new Set() }),
  setCharacterFilename: (id, filename) => set((s) => ({ characters: s.characters.map((c) => (c.id === id ? { ...c, _filename: filename } : c)) })),

  getActiveCharacter: () => get().characters.find((c) => c.id === get().activeCharacterId) ?? null,
  getCharacterById: (id) => get().characters.find((c) => c.id === id) ?? null,
  isDirty: () => get().dirtyCharacterIds.size > 0,
}));

registerUnsavedSource(
  "characters",
  storeSource(useCharacterStore, (s) => (s.dirtyCharacterIds.size > 0 ? "edits" : null), (s) => [...s.dirtyCharacterIds].join(",")),
);
