// Who appears where: the aggregate of the chapters' character tracking, prominence tiers,
// presence gaps and arc notes, and the scene presence matrix over the character records.
import { isAnalysed, isRecord, nonEmptyText, titleOf } from "./common";

export interface CharacterChapter {
  id: string;
  title?: string | null;
  lastAnalyzedAt?: string | null;
  characterTracking?: unknown;
}

export interface CharacterEntry {
  id: string;
  name: string;
  aliases?: readonly string[] | null;
  aiAliases?: readonly string[] | null;
}

export type ProminenceTier = "major" | "supporting" | "minor";

export const MAJOR_ROLES: ReadonlySet<string> = new Set(["protagonist", "antagonist", "main character", "lead", "narrator"]);
export const TIER_LABELS: Record<ProminenceTier, string> = { major: "Major", supporting: "Supporting", minor: "Minor" };
export const TIER_COLOURS: Record<ProminenceTier, string> = { major: "#6366f1", supporting: "#8b95a5", minor: "#5a6270" };

const key = (s: string): string => s.trim().toLowerCase();
const isMajorRole = (role: string | null): boolean => role !== null && MAJOR_ROLES.has(key(role));

export function classifyProminence(chaptersPresent: number, totalChapters: number, role: string | null): ProminenceTier {
  if (isMajorRole(role)) return "major";
  if (totalChapters === 0) return "minor";
  const ratio = chaptersPresent / totalChapters;
  return ratio >= 0.5 ? "major" : ratio >= 0.2 ? "supporting" : "minor";
}

export interface ProminenceEntry {
  name: string;
  chaptersPresent: number;
  role: string | null;
}

export interface CharacterEvolution extends ProminenceEntry {
  /** Chapter numbers, from 1. */
  firstAppearance: number;
  lastAppearance: number;
  totalChapters: number;
  /** Stretches of two or more chapters without the character between two presences. */
  gaps: number;
  tier: ProminenceTier;
}

export interface ArcNote {
  chapterIndex: number;
  chapterTitle: string;
  arcContribution: string;
}

export interface CharacterAggregate {
  presenceMatrix: {
    characters: string[];
    chapterCount: number;
    /** 0-based chapter positions per name. */
    presence: Map<string, Set<number>>;
    roles: Map<string, string | null>;
  };
  prominence: Record<ProminenceTier, ProminenceEntry[]>;
  evolution: CharacterEvolution[];
  arcNotes: { name: string; notes: ArcNote[] }[];
  analyzedCount: number;
  totalChapters: number;
  totalCharacters: number;
}

/** Lower-cased, trimmed alias to the value for its record; later records win. */
function aliasTable(characters: readonly CharacterEntry[], value: (c: CharacterEntry) => string): Map<string, string> {
  const table = new Map<string, string>();
  for (const c of characters) {
    for (const alias of [...(c.aliases ?? []), ...(c.aiAliases ?? [])]) {
      if (typeof alias === "string") table.set(key(alias), value(c));
    }
  }
  return table;
}

const gapCount = (sorted: readonly number[]): number => sorted.slice(1).filter((q, i) => q - sorted[i]! - 1 >= 2).length;

/** Null when no chapter is analysed or no name is tracked anywhere. */
export function aggregateCharacterData(chapters: readonly CharacterChapter[], characters: readonly CharacterEntry[]): CharacterAggregate | null {
  const analyzedCount = chapters.filter(isAnalysed).length;
  if (analyzedCount === 0) return null;
  const aliases = aliasTable(characters, (c) => c.name);
  const order: string[] = [];
  const presence = new Map<string, Set<number>>();
  const roles = new Map<string, string | null>();
  const notes = new Map<string, ArcNote[]>();
  chapters.forEach((chapter, index) => {
    if (!isRecord(chapter.characterTracking)) return;
    for (const [raw, entry] of Object.entries(chapter.characterTracking)) {
      const trimmed = raw.trim();
      if (trimmed === "") continue;
      const name = aliases.get(trimmed.toLowerCase()) ?? trimmed;
      const role = isRecord(entry) && nonEmptyText(entry.role) ? entry.role : null;
      if (!presence.has(name)) {
        order.push(name);
        presence.set(name, new Set());
        roles.set(name, role);
        notes.set(name, []);
      } else if (isMajorRole(role) && !isMajorRole(roles.get(name) ?? null)) {
        roles.set(name, role);
      }
      presence.get(name)!.add(index);
      const arc = isRecord(entry) ? entry.arc_contribution : undefined;
      if (nonEmptyText(arc)) notes.get(name)!.push({ chapterIndex: index, chapterTitle: titleOf(chapter), arcContribution: arc });
    }
  });
  if (order.length === 0) return null;
  const total = chapters.length;
  const evolution = order.map((name): CharacterEvolution => {
    const sorted = [...presence.get(name)!].sort((a, b) => a - b);
    const role = roles.get(name) ?? null;
    return {
      name,
      role,
      firstAppearance: sorted[0]! + 1,
      lastAppearance: sorted[sorted.length - 1]! + 1,
      chaptersPresent: sorted.length,
      totalChapters: total,
      gaps: gapCount(sorted),
      tier: classifyProminence(sorted.length, total, role),
    };
  });
  const prominence: Record<ProminenceTier, ProminenceEntry[]> = { major: [], supporting: [], minor: [] };
  for (const e of evolution) prominence[e.tier].push({ name: e.name, chaptersPresent: e.chaptersPresent, role: e.role });
  for (const tier of Object.keys(prominence) as ProminenceTier[]) prominence[tier].sort((a, b) => b.chaptersPresent - a.chaptersPresent);
  return {
    presenceMatrix: { characters: order, chapterCount: total, presence, roles },
    prominence,
    evolution,
    arcNotes: order.filter((n) => notes.get(n)!.length > 0).map((n) => ({ name: n, notes: notes.get(n)! })),
    analyzedCount,
    totalChapters: total,
    totalCharacters: order.length,
  };
}

const TIER_RANK: Record<ProminenceTier, number> = { major: 0, supporting: 1, minor: 2 };

/** Rows of the chapter presence matrix and the evolution cards: by tier, then first appearance. */
export const byTierAndFirstAppearance = (evolution: readonly CharacterEvolution[]): CharacterEvolution[] =>
  [...evolution].sort((a, b) => TIER_RANK[a.tier] - TIER_RANK[b.tier] || a.firstAppearance - b.firstAppearance);

/** The ranking: the tiers joined, then by presence, highest first. */
export function rankCharacters(prominence: CharacterAggregate["prominence"]): (ProminenceEntry & { tier: ProminenceTier })[] {
  const joined = (["major", "supporting", "minor"] as const).flatMap((tier) => prominence[tier].map((e) => ({ ...e, tier })));
  return joined.sort((a, b) => b.chaptersPresent - a.chaptersPresent);
}

export interface PresenceColumn {
  id: string;
  name: string;
  /** The record's id and the ids of the records merged into it. */
  ids: string[];
  sceneCount: number;
  major: boolean;
}

/**
 * The columns of the scene presence matrix. A record whose name is an alias of another record is
 * merged into that one, unless that one is itself merged away already (so two records that name
 * each other keep one column, the later one).
 */
export function scenePresenceColumns(characters: readonly CharacterEntry[], scenes: readonly { characters?: readonly string[] | null }[], evolution: readonly CharacterEvolution[]): PresenceColumn[] {
  const aliases = aliasTable(characters, (c) => c.id);
  const mergedInto = new Map<string, string>();
  for (const c of characters) {
    const target = aliases.get(key(c.name));
    if (target !== undefined && target !== c.id && !mergedInto.has(target)) mergedInto.set(c.id, target);
  }
  const rootOf = (id: string): string => {
    let current = id;
    while (mergedInto.has(current)) current = mergedInto.get(current)!;
    return current;
  };
  const majors = new Set(evolution.filter((e) => e.tier === "major").map((e) => e.name));
  const columns = characters
    .filter((c) => !mergedInto.has(c.id))
    .map((c): PresenceColumn => ({ id: c.id, name: c.name, ids: characters.filter((d) => rootOf(d.id) === c.id).map((d) => d.id), sceneCount: 0, major: majors.has(c.name) }));
  for (const column of columns) {
    const ids = new Set(column.ids);
    column.sceneCount = scenes.filter((s) => (s.characters ?? []).some((id) => ids.has(id))).length;
  }
  return columns.sort((a, b) => b.sceneCount - a.sceneCount);
}

export const isPresentIn = (scene: { characters?: readonly string[] | null }, column: PresenceColumn): boolean =>
  (scene.characters ?? []).some((id) => column.ids.includes(id));
