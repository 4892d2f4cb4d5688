// The character view's actions that reach beyond the character store: merging a duplicate
// (scenes rewired, its file deleted) and promoting an AI-detected alias.
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { deleteMergedCharacterFile } from "../../stores/projectHooks/registerStoryBible";
import { useToastStore } from "../../stores/toastStore";
import { rewireScenes } from "../../services/storyBible/characters";

const key = (s: string) => s.trim().toLowerCase();

async function mergeInto(primaryId: string, duplicateId: string): Promise<boolean> {
  const editor = useEditorStore.getState();
  for (const { id, patch } of rewireScenes(editor.scenes, duplicateId, primaryId)) editor.updateScene(id, patch);
  const merged = useCharacterStore.getState().mergeCharacter(primaryId, duplicateId);
  if (!merged) return false;
  await deleteMergedCharacterFile(merged.duplicateFilename);
  return true;
}

/** "Merge" of a duplicate suggestion: the duplicate's name becomes an alias of the primary. */
export async function mergeDuplicate(primaryId: string, duplicateId: string): Promise<void> {
  const store = useCharacterStore.getState();
  const primary = store.getCharacterById(primaryId);
  const duplicate = store.getCharacterById(duplicateId);
  if (!primary || !duplicate) return;
  const known = [primary.name, ...primary.aliases].map(key);
  if (!known.includes(key(duplicate.name))) store.updateCharacter(primaryId, { aliases: [...primary.aliases, duplicate.name] });
  if (!(await mergeInto(primaryId, duplicateId))) return;
  useCharacterStore.getState().detectDuplicates();
  useToastStore.getState().addToast(`Merged "${duplicate.name}" into "${primary.name}"`);
}

/** The character another one would be merged into by promoting `alias`, if any. */
export function promotionMergeTarget(characterId: string, alias: string) {
  return useCharacterStore.getState().characters.find((c) => c.id !== characterId && key(c.name) === key(alias)) ?? null;
}

/** Moves an AI alias to the confirmed aliases; with `mergeId`, merges that character in too. */
export async function promoteAlias(characterId: string, alias: string, mergeId: string | null): Promise<void> {
  const c = useCharacterStore.getState().getCharacterById(characterId);
  if (!c) return;
  useCharacterStore.getState().updateCharacter(characterId, {
    aliases: c.aliases.includes(alias) ? c.aliases : [...c.aliases, alias],
    aiAliases: c.aiAliases.filter((a) => a !== alias),
  });
  if (mergeId) await mergeInto(characterId, mergeId);
}
