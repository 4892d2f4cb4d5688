// Learned aliases of characters and the duplicate suggestions they lead to.
import type { AnalysisCharacter } from "./ports";

const key = (s: string | null | undefined) => (s ?? "").trim().toLowerCase();

/** The characters with `alias` learned by the first one named `name`, or null when nothing changes. */
export function withLearnedAlias<T extends AnalysisCharacter>(characters: readonly T[], name: string, alias: string, now: string): T[] | null {
  const index = characters.findIndex((c) => key(c.name) === key(name));
  const c = characters[index];
  const k = key(alias);
  if (!c || k === "" || [c.name, ...(c.aliases ?? []), ...(c.aiAliases ?? [])].some((a) => key(a) === k)) return null;
  const next = [...characters];
  next[index] = { ...c, aiAliases: [...(c.aiAliases ?? []), alias.trim()], modifiedAt: now };
  return next;
}

export interface DuplicateSuggestion {
  primaryId: string;
  duplicateId: string;
  reason: string;
}

/** For each pair, when one's name is among the other's aliases; each pair once. */
export function detectDuplicates(characters: readonly AnalysisCharacter[]): DuplicateSuggestion[] {
  const out: DuplicateSuggestion[] = [];
  for (let i = 0; i < characters.length; i++) {
    for (let j = i + 1; j < characters.length; j++) {
      for (const [a, b] of [
        [characters[i]!, characters[j]!],
        [characters[j]!, characters[i]!],
      ] as const) {
        if ([...(b.aliases ?? []), ...(b.aiAliases ?? [])].some((alias) => key(alias) === key(a.name))) {
          out.push({ primaryId: a.id, duplicateId: b.id, reason: `"${b.name}" has alias "${a.name}"` });
          break;
        }
      }
    }
  }
  return out;
}
