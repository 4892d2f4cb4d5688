// The project's own ornaments as stored in "project.json" (settings.customOrnaments), and the
// records of imported images.
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { PROJECT_ORNAMENT_DIR } from "./ornamentPaths";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * The stored list as the store holds it: entries that are records with a string id, a legacy
 * `category` put in front of the tags (unless already there) and dropped.
 */
export function normalizeStoredOrnaments(stored: unknown): OrnamentDefinition[] {
  if (!Array.isArray(stored)) return [];
  const out: OrnamentDefinition[] = [];
  for (const item of stored) {
    if (!isRecord(item) || typeof item.id !== "string" || item.id === "") continue;
    const { category, ...rest } = item;
    const tags = Array.isArray(rest.tags) ? rest.tags.filter((t): t is string => typeof t === "string") : [];
    if (typeof category === "string" && category && !tags.includes(category)) tags.unshift(category);
    out.push({ ...(rest as unknown as OrnamentDefinition), tags });
  }
  return out;
}

/** What "project.json" keeps under settings.customOrnaments: the list, or nothing when empty. */
export const customOrnamentsForManifest = (list: readonly OrnamentDefinition[]) => (list.length > 0 ? [...list] : undefined);

/** The record of an image imported into the project. */
export function imageOrnamentRecord(id: string, name: string, extension: string): OrnamentDefinition {
  return {
    id,
    name,
    type: "image",
    value: `${PROJECT_ORNAMENT_DIR}/${id}.${extension}`,
    previewText: `[${name}]`,
    tags: ["custom"],
    defaultSize: 1.0,
    defaultSpacingAbove: "12pt",
    defaultSpacingBelow: "12pt",
  };
}

const ID_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

/** `length` random characters of [0-9a-z]. */
export function randomOrnamentId(length = 8): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  return Array.from(bytes, (b) => ID_ALPHABET[b % ID_ALPHABET.length]).join("");
}
