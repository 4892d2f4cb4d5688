// Pure operations on the character list: merging a duplicate into a primary, rewiring the
// scenes that name a character, and the next active record after a deletion.
import type { CharacterRecord } from "./records";

const key = (s: string | null | undefined) => (s ?? "").trim().toLowerCase();

const unique = (list: readonly string[]) => [...new Set(list)];

/** Aliases and AI aliases of P after D is merged into it. */
export function mergedAliases(primary: CharacterRecord, duplicate: CharacterRecord): { aliases: string[]; aiAliases: string[] } {
  const aliases = unique([...primary.aliases, ...duplicate.aliases.filter((a) => key(a) !== key(primary.name))]);
  const taken = new Set([...aliases.map(key), key(primary.name)]);
  const aiAliases = unique([...primary.aiAliases, ...duplicate.aiAliases.filter((a) => !taken.has(key(a)))]);
  return { aliases, aiAliases };
}

/** The duplicate's description and notes, appended to the primary's notes so nothing is lost. */
export function mergedNotes(primary: CharacterRecord, duplicate: CharacterRecord): string {
  const pieces = [primary.profile.notes.trim()];
  const description = duplicate.profile.description.trim();
  const notes = duplicate.profile.notes.trim();
  if (description && description !== primary.profile.description.trim()) pieces.push(`From "${duplicate.name}": ${description}`);
  if (notes && !primary.profile.notes.includes(notes)) pieces.push(description ? notes : `From "${duplicate.name}": ${notes}`);
  return pieces.filter(Boolean).join("\n\n");
}

export interface SceneCast {
  id: string;
  pov: string | null;
  characters: string[];
}

/** The scene changes that replace the duplicate by the primary (characters and point of view). */
export function rewireScenes(scenes: readonly SceneCast[], duplicateId: string, primaryId: string): { id: string; patch: Partial<SceneCast> }[] {
  const out: { id: string; patch: Partial<SceneCast> }[] = [];
  for (const scene of scenes) {
    const patch: Partial<SceneCast> = {};
    const list = scene.characters ?? [];
    if (list.includes(duplicateId)) patch.characters = unique(list.map((id) => (id === duplicateId ? primaryId : id)));
    if (scene.pov === duplicateId) patch.pov = primaryId;
    if (Object.keys(patch).length > 0) out.push({ id: scene.id, patch });
  }
  return out;
}

/** The id that becomes active when `removedIndex` leaves a list of `ids` (in list order). */
export function nextActiveAfterDelete(ids: readonly string[], removedIndex: number): string | null {
  if (ids.length <= 1) return null;
  return removedIndex < ids.length - 1 ? ids[removedIndex + 1]! : ids[removedIndex - 1]!;
}

/** Names compared as the views sort them: locale-aware, an empty name as an empty string. */
export const byName = <T extends { name?: string | null }>(a: T, b: T) => (a.name ?? "").localeCompare(b.name ?? "");
