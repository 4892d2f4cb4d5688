// The header lines shown above a scene (title, location, date, timeline label), as the previews
// and the exports show them.
import { DEFAULT_HEADER_ORDER, DEFAULT_HEADER_VISIBILITY, type HeaderField } from "./projectState";

export { DEFAULT_HEADER_ORDER, DEFAULT_HEADER_VISIBILITY, type HeaderField };
export const HEADER_FIELDS: readonly HeaderField[] = ["title", "location", "timeline", "date"];

export interface HeaderLine {
  field: HeaderField;
  value: string;
}

export const getEffectiveHeaderOrder = (projectOrder: readonly HeaderField[] | null | undefined): readonly HeaderField[] =>
  projectOrder ?? DEFAULT_HEADER_ORDER;

export const getEffectiveHeaderVisibility = (
  projectVisibility: Partial<Record<HeaderField, boolean>> | null | undefined,
): Partial<Record<HeaderField, boolean>> => projectVisibility ?? DEFAULT_HEADER_VISIBILITY;

/**
 * Every word capitalised, unless the text mixes ASCII capitals and small letters (the author's
 * own casing). Words start after white space, "-", en and em dashes and "/".
 */
export function toTitleCase(text: string): string {
  if (text === "") return text;
  if (/[a-z]/.test(text) && /[A-Z]/.test(text)) return text;
  const lower = text.toLowerCase();
  let out = "";
  let atStart = true;
  for (const ch of lower) {
    if (atStart && !/\s/.test(ch)) {
      out += ch.toUpperCase();
      atStart = false;
    } else out += ch;
    if (/\s/.test(ch) || ch === "-" || ch === "\u2013" || ch === "\u2014" || ch === "/") atStart = true;
  }
  return out;
}

interface HeaderScene {
  title?: string | null;
  locationId?: string | null;
  timelineDate?: string | null;
  timelineLabel?: string | null;
}

export interface SceneHeaderInput {
  scene: HeaderScene;
  effectiveContext: { locationId: string | null; timelineDate: string | null; timelineLabel: string | null };
  headerOrder: readonly HeaderField[];
  headerVisibility: Partial<Record<HeaderField, boolean>>;
  resolveLocationName: (locationId: string) => string | null | undefined;
}

export function resolveSceneHeaderLines({ scene, effectiveContext, headerOrder, headerVisibility, resolveLocationName }: SceneHeaderInput): HeaderLine[] {
  const valueOf = (field: HeaderField): string | null | undefined => {
    switch (field) {
      case "title":
        return scene.title;
      case "location": {
        const id = scene.locationId ?? effectiveContext.locationId;
        return id ? resolveLocationName(id) : null;
      }
      case "timeline":
        return scene.timelineLabel ?? effectiveContext.timelineLabel;
      case "date":
        return scene.timelineDate ?? effectiveContext.timelineDate;
    }
  };
  const lines: HeaderLine[] = [];
  for (const field of headerOrder) {
    if (headerVisibility[field] !== true) continue;
    const value = valueOf(field);
    if (value) lines.push({ field, value: toTitleCase(value) });
  }
  return lines;
}

/** Drops every line but the title that repeats the previous scene's line of the same field. */
export function deduplicateHeaderLines(currentLines: HeaderLine[], previousLines: HeaderLine[] | null | undefined): HeaderLine[] {
  if (!previousLines || previousLines.length === 0) return currentLines;
  return currentLines.filter(
    (line) => line.field === "title" || !previousLines.some((p) => p.field === line.field && p.value === line.value),
  );
}
