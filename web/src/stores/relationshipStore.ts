// The relationships between characters, by name. `dirty` tells the saves to write
// "relationships.json" again (an emptied list too, so removed relationships stay removed).
import { create } from "zustand";
import { createId, isoNow } from "../services/project/format";
import { type ExtractedRelationship, type RelationshipRecord, normalizeRelationship, sameName } from "../services/storyBible/records";
import { registerUnsavedSource, storeSource } from "./unsavedWork";

export type { RelationshipRecord };

export interface RelationshipState {
  relationships: RelationshipRecord[];
  dirty: boolean;
  loadRelationships(list?: unknown[] | null): void;
  clearRelationships(): void;
  reset(): void;
  importFromStoryBible(list: readonly ExtractedRelationship[]): number;
  addRelationship(characterA: string, characterB: string, type?: string, description?: string, evidence?: string): string;
  updateRelationship(id: string, fields: Partial<RelationshipRecord>): void;
  removeRelationship(id: string): void;
  getRelationshipsForCharacter(name: string): RelationshipRecord[];
  getRelationshipBetween(a: string, b: string): RelationshipRecord | null;
  markClean(): void;
}

const joins = (r: { characterA: string; characterB: string }, a: string, b: string) =>
  (sameName(r.characterA, a) && sameName(r.characterB, b)) || (sameName(r.characterA, b) && sameName(r.characterB, a));

export const useRelationshipStore = create<RelationshipState>()((set, get) => ({
  relationships: [],
  dirty: false,

  loadRelationships: (list) =>
    set({ relationships: (list ?? []).map(normalizeRelationship).filter((r): r is RelationshipRecord => r !== null), dirty: false }),
  clearRelationships: () => set({ relationships: [], dirty: false }),
  reset: () => set({ relationships: [], dirty: false }),

  importFromStoryBible(list) {
    const before = get().relationships;
    const now = isoNow();
    const added: RelationshipRecord[] = [];
    for (const item of list) {
      const duplicate = typeof item.type === "string" && before.some((r) => joins(r, item.characterA, item.characterB) && r.type === item.type);
      if (duplicate) continue;
      added.push({
        id: createId(),
        characterA: item.characterA,
        characterB: item.characterB,
        type: typeof item.type === "string" && item.type !== "" ? item.type : "other",
        description: typeof item.description === "string" ? item.description : "",
        evidence: typeof item.evidence === "string" ? item.evidence : "",
        source: "ai-extracted",
        createdAt: now,
        modifiedAt: now,
      });
    }
    if (added.length > 0) set({ relationships: [...before, ...added], dirty: true });
    return added.length;
  },

  addRelationship(characterA, characterB, type = "other", description = "", evidence = "") {
    const now = isoNow();
    const record: RelationshipRecord = { id: createId(), characterA, characterB, type, description, evidence, source: "user-created", createdAt: now, modifiedAt: now };
    set((s) => ({ relationships: [...s.relationships, record], dirty: true }));
    return record.id;
  },

  updateRelationship: (id, fields) =>
    set((s) => ({ relationships: s.relationships.map((r) => (r.id === id ? { ...r, ...fields, modifiedAt: isoNow() } : r)), dirty: true })),
  removeRelationship: (id) => set((s) => ({ relationships: s.relationships.filter((r) => r.id !== id), dirty: true })),

  getRelationshipsForCharacter: (name) => get().relationships.filter((r) => sameName(r.characterA, name) || sameName(r.characterB, name)),
  getRelationshipBetween: (a, b) => get().relationships.find((r) => joins(r, a, b)) ?? null,
  markClean: () => set({ dirty: false }),
}));

registerUnsavedSource("relationships", storeSource(useRelationshipStore, (s) => (s.dirty ? "edits" : null), (s) => String(s.dirty)));
