// The story bible's records: characters, locations, relationships and the candidates an
// extraction proposes, with their defaults and how a record read from a file is filled in.
import { createId, isoNow } from "../project/format";

export interface CharacterProfile {
  description: string;
  notes: string;
}

export interface CharacterRecord {
  id: string;
  name: string;
  aliases: string[];
  source: string;
  confirmed: boolean;
  scope: string;
  profile: CharacterProfile;
  appearances: unknown[];
  lastAnalyzedAt: string | null;
  aiSummary: string | null;
  aiObservations: Record<string, unknown> | null;
  aiAliases: string[];
  createdAt: string;
  modifiedAt: string;
  _filename: string | null;
  [key: string]: unknown;
}

export interface LocationRecord {
  id: string;
  name: string;
  description: string;
  scope: string;
  createdAt: string;
  modifiedAt: string;
  _filename: string | null;
  source?: string;
  confirmed?: boolean;
  [key: string]: unknown;
}

export const RELATIONSHIP_TYPES = ["family", "romantic", "friendship", "rivalry", "professional", "adversarial", "mentor", "other"] as const;
export type RelationshipType = (typeof RELATIONSHIP_TYPES)[number];

export const RELATIONSHIP_COLORS: Readonly<Record<RelationshipType, string>> = {
  family: "#f59e0b",
  romantic: "#ec4899",
  friendship: "#22c55e",
  rivalry: "#ef4444",
  professional: "#3b82f6",
  adversarial: "#dc2626",
  mentor: "#8b5cf6",
  other: "#6b7280",
};

export const isRelationshipType = (t: unknown): t is RelationshipType =>
  typeof t === "string" && (RELATIONSHIP_TYPES as readonly string[]).includes(t);

/** The type a relationship is drawn and filtered as: unknown types count as "other". */
export const drawnType = (t: unknown): RelationshipType => (isRelationshipType(t) ? t : "other");

export interface RelationshipRecord {
  id: string;
  characterA: string;
  characterB: string;
  type: string;
  description: string;
  evidence: string;
  source: string;
  createdAt: string;
  modifiedAt: string;
}

export const EXTRACTION_STATUS = ["pending", "approved", "rejected", "exists"] as const;
export type ExtractionStatus = (typeof EXTRACTION_STATUS)[number];

export const CHARACTER_ROLES = ["protagonist", "antagonist", "supporting", "minor", "mentioned"] as const;

export interface ExtractedCharacter {
  name: string;
  aliases?: string[];
  description?: string;
  role?: string;
  evidence?: string;
  [key: string]: unknown;
}

export interface ExtractedLocation {
  name: string;
  description?: string;
  evidence?: string;
  [key: string]: unknown;
}

export interface ExtractedRelationship {
  characterA: string;
  characterB: string;
  type?: string;
  description?: string;
  evidence?: string;
  [key: string]: unknown;
}

export interface ReviewFields {
  _id: string;
  _status: ExtractionStatus;
  _existingId?: string | null;
}

export type CandidateCharacter = ExtractedCharacter & ReviewFields;
export type CandidateLocation = ExtractedLocation & ReviewFields;
export type CandidateRelationship = ExtractedRelationship & ReviewFields;

export type CandidateList = "characters" | "locations" | "relationships";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const timeOr = (v: unknown, fallback: string): string => (typeof v === "string" && v !== "" ? v : fallback);

export const sameName = (a: unknown, b: unknown): boolean =>
  typeof a === "string" && typeof b === "string" && a.trim().toLowerCase() === b.trim().toLowerCase();

/** The names a record is created with, before the author names it. */
export const NEW_CHARACTER_NAME = "New Character";
export const NEW_LOCATION_NAME = "New Location";

export function newCharacter(name = NEW_CHARACTER_NAME, now = isoNow()): CharacterRecord {
  return {
    id: createId(),
    name,
    aliases: [],
    source: "user-created",
    confirmed: true,
    scope: "book",
    profile: { description: "", notes: "" },
    appearances: [],
    lastAnalyzedAt: null,
    aiSummary: null,
    aiObservations: null,
    aiAliases: [],
    createdAt: now,
    modifiedAt: now,
    _filename: null,
  };
}

export function newLocation(name = NEW_LOCATION_NAME, now = isoNow()): LocationRecord {
  return { id: createId(), name, description: "", scope: "book", createdAt: now, modifiedAt: now, _filename: null };
}

/** A character as read from its file (times already mapped): every key kept, absent fields filled. */
export function normalizeCharacter(raw: Record<string, unknown>): CharacterRecord {
  const now = isoNow();
  const profile = isObject(raw.profile) ? raw.profile : {};
  return {
    ...raw,
    id: String(raw.id),
    name: typeof raw.name === "string" ? raw.name : "",
    aliases: strings(raw.aliases),
    source: typeof raw.source === "string" ? raw.source : "user-created",
    confirmed: raw.confirmed !== false,
    scope: typeof raw.scope === "string" ? raw.scope : "book",
    profile: {
      ...profile,
      description: typeof profile.description === "string" ? profile.description : "",
      notes: typeof profile.notes === "string" ? profile.notes : "",
    },
    appearances: Array.isArray(raw.appearances) ? raw.appearances : [],
    lastAnalyzedAt: typeof raw.lastAnalyzedAt === "string" && raw.lastAnalyzedAt !== "" ? raw.lastAnalyzedAt : null,
    aiSummary: typeof raw.aiSummary === "string" && raw.aiSummary !== "" ? raw.aiSummary : null,
    aiObservations: isObject(raw.aiObservations) ? raw.aiObservations : null,
    aiAliases: strings(raw.aiAliases),
    createdAt: timeOr(raw.createdAt, now),
    modifiedAt: timeOr(raw.modifiedAt, now),
    _filename: typeof raw._filename === "string" ? raw._filename : null,
  };
}

export function normalizeLocation(raw: Record<string, unknown>): LocationRecord {
  const now = isoNow();
  return {
    ...raw,
    id: String(raw.id),
    name: typeof raw.name === "string" ? raw.name : "",
    description: typeof raw.description === "string" ? raw.description : "",
    scope: typeof raw.scope === "string" ? raw.scope : "book",
    createdAt: timeOr(raw.createdAt, now),
    modifiedAt: timeOr(raw.modifiedAt, now),
    _filename: typeof raw._filename === "string" ? raw._filename : null,
  };
}

/** A relationship read from "relationships.json"; null for an entry without its two names. */
export function normalizeRelationship(raw: unknown): RelationshipRecord | null {
  if (!isObject(raw) || typeof raw.characterA !== "string" || typeof raw.characterB !== "string") return null;
  const now = isoNow();
  return {
    id: typeof raw.id === "string" && raw.id !== "" ? raw.id : createId(),
    characterA: raw.characterA,
    characterB: raw.characterB,
    type: typeof raw.type === "string" && raw.type !== "" ? raw.type : "other",
    description: typeof raw.description === "string" ? raw.description : "",
    evidence: typeof raw.evidence === "string" ? raw.evidence : "",
    source: typeof raw.source === "string" ? raw.source : "user-created",
    createdAt: timeOr(raw.createdAt, now),
    modifiedAt: timeOr(raw.modifiedAt, now),
  };
}

/** The relationship as written: the keys in the record's order. */
export const relationshipFile = (r: RelationshipRecord): RelationshipRecord => ({
  id: r.id,
  characterA: r.characterA,
  characterB: r.characterB,
  type: r.type,
  description: r.description,
  evidence: r.evidence,
  source: r.source,
  createdAt: r.createdAt,
  modifiedAt: r.modifiedAt,
});

/** Candidates of a loaded "story-bible.json": objects with a usable id and status. */
export function loadedCandidates<T extends ReviewFields>(list: unknown): T[] {
  if (!Array.isArray(list)) return [];
  return list.filter(isObject).map((c) => ({
    ...c,
    _id: typeof c._id === "string" && c._id !== "" ? c._id : createId(),
    _status: (EXTRACTION_STATUS as readonly unknown[]).includes(c._status) ? (c._status as ExtractionStatus) : "pending",
  })) as unknown as T[];
}
