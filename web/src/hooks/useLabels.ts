import { type StructuralLabels, resolveLabels } from "../services/import/labels/structuralLabels";
import { useEditorStore } from "../stores/editorStore";

/** The resolved level words; drawn again when the project's or the global words change. */
export function useLabels(): StructuralLabels {
  const projectLabels = useEditorStore((s) => s.projectLabels);
  const globalLabels = useEditorStore((s) => s.globalLabels);
  return resolveLabels(projectLabels, globalLabels);
}
