// The words a project uses for its three levels: the project's own, else the global
// setting, else "Part", "Chapter", "Scene".
import type { StructuralLabels } from "../../displayPreferences";

export type { StructuralLabels };
export type LabelKey = keyof StructuralLabels;
export type ProjectLabels = Partial<Record<LabelKey, string | null | undefined>> | null | undefined;

export const GENRE_TEMPLATES = [
  { id: "fiction", name: "Fiction", part: "Part", chapter: "Chapter", scene: "Scene" },
  { id: "screenplay", name: "Screenplay", part: "Act", chapter: "Sequence", scene: "Beat" },
  { id: "comics", name: "Comics", part: "Issue", chapter: "Page", scene: "Panel" },
  { id: "nonfiction", name: "Non-Fiction", part: "Section", chapter: "Chapter", scene: "Subsection" },
  { id: "rpg", name: "RPG Module", part: "Section", chapter: "Room", scene: "Encounter" },
] as const;

export const BUILT_IN_DEFAULTS: StructuralLabels = { part: "Part", chapter: "Chapter", scene: "Scene" };

const word = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** The word for one level: the project's own, else the global one, else the built-in word. */
export function resolveLabel(key: LabelKey, projectLabels: ProjectLabels, globalLabels: ProjectLabels): string {
  return word(projectLabels?.[key]) ?? word(globalLabels?.[key]) ?? BUILT_IN_DEFAULTS[key];
}

export const resolveLabels = (projectLabels: ProjectLabels, globalLabels: ProjectLabels): StructuralLabels => ({
  part: resolveLabel("part", projectLabels, globalLabels),
  chapter: resolveLabel("chapter", projectLabels, globalLabels),
  scene: resolveLabel("scene", projectLabels, globalLabels),
});

/** Three trimmed words, or null when all three are blank. */
export function labelsFromFields(fields: StructuralLabels): StructuralLabels | null {
  const trimmed = { part: fields.part.trim(), chapter: fields.chapter.trim(), scene: fields.scene.trim() };
  return trimmed.part || trimmed.chapter || trimmed.scene ? trimmed : null;
}

export const pluralize = (label: string): string => `${label}s`;
