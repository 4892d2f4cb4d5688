// The words a project uses for its three levels: the project's own, else the global
// setting, else "Part", "Chapter", "Scene".
import { useEditorStore } from "../../../stores/editorStore";
import { BUILT_IN_DEFAULTS, GENRE_TEMPLATES } from "../../../components/settings/labels";
import { type StructuralLabels, loadGlobalLabels as readStoredLabels } from "../../displayPreferences";

export { BUILT_IN_DEFAULTS, GENRE_TEMPLATES };
export type { StructuralLabels };
export type LabelKey = keyof StructuralLabels;
export type ProjectLabels = Partial<Record<LabelKey, string | null | undefined>> | null | undefined;

/**
 * The global words. The editor store's `globalLabels` mirrors the settings cache (it loads the
 * stored words at start and its `setGlobalLabels` sets them at once before writing the file),
 * so there is one cache for the whole page.
 */
export const getGlobalLabels = (): StructuralLabels | null => useEditorStore.getState().globalLabels ?? null;

const word = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

export function resolveLabel(key: LabelKey, projectLabels: ProjectLabels): string {
  return word(projectLabels?.[key]) ?? word(getGlobalLabels()?.[key]) ?? BUILT_IN_DEFAULTS[key];
}

export const resolveLabels = (projectLabels: ProjectLabels): StructuralLabels => ({
  part: resolveLabel("part", projectLabels),
  chapter: resolveLabel("chapter", projectLabels),
  scene: resolveLabel("scene", projectLabels),
});

export const pluralize = (label: string): string => `${label}s`;

/** The stored global words, null when none are stored or the store cannot be read. */
export async function loadGlobalLabels(): Promise<StructuralLabels | null> {
  try {
    return await readStoredLabels();
  } catch (error) {
    console.error("Failed to load global labels:", error);
    return null;
  }
}

/** Takes effect at once; the store file is written in the background. */
export function saveGlobalLabels(labels: StructuralLabels | null): void {
  useEditorStore.getState().setGlobalLabels(labels);
}

export const initializeGlobalLabelsAsync = (): Promise<StructuralLabels | null> => loadGlobalLabels();

/** The resolved words; drawn again when the project's or the global words change. */
export function useLabels(): StructuralLabels {
  const projectLabels = useEditorStore((s) => s.projectLabels);
  useEditorStore((s) => s.globalLabels);
  return resolveLabels(projectLabels);
}

export function useLabel(key: LabelKey): string {
  const projectLabels = useEditorStore((s) => s.projectLabels);
  useEditorStore((s) => s.globalLabels);
  return resolveLabel(key, projectLabels);
}
