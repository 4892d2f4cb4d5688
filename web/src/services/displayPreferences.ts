import { isRailItemId, type RailItemId } from "../data/viewIds";
import { preference, readSetting, settingsStore } from "./settingsStore";

export const EDITOR_WIDTH_OPTIONS = [
  { value: "narrow", label: "Narrow", px: 540 },
  { value: "standard", label: "Standard", px: 680 },
  { value: "wide", label: "Wide", px: 960 },
  { value: "full", label: "Full", px: 1200 },
] as const;

export type EditorWidth = (typeof EDITOR_WIDTH_OPTIONS)[number]["value"];

const isEditorWidth = (value: unknown): value is EditorWidth => EDITOR_WIDTH_OPTIONS.some((o) => o.value === value);

export function getEditorWidthPx(width: string): number {
  return EDITOR_WIDTH_OPTIONS.find((o) => o.value === width)?.px ?? 680;
}

const editorWidth = preference<EditorWidth>("editorWidth", "standard", isEditorWidth, "editor width");
export const saveEditorWidth = (width: EditorWidth) => editorWidth.save(width);
export async function initializeEditorWidthAsync(): Promise<EditorWidth> {
  return (await editorWidth.load()) ?? "standard";
}

const railItem = preference<RailItemId>("activeRailItem", "write", isRailItemId, "sidebar preferences");
export const saveActiveRailItem = (id: RailItemId) => railItem.save(id);
export const loadActiveRailItem = () => railItem.load();
export const initializeActiveRailItemAsync = () => railItem.load();

export interface StructuralLabels {
  part: string;
  chapter: string;
  scene: string;
}

const isLabels = (value: unknown): value is StructuralLabels =>
  !!value &&
  typeof value === "object" &&
  ["part", "chapter", "scene"].every((k) => typeof (value as Record<string, unknown>)[k] === "string");

const globalLabels = preference<StructuralLabels | null>(
  "structuralLabels",
  null,
  (value): value is StructuralLabels | null => value === null || isLabels(value),
  "global labels",
);
export const loadGlobalLabels = async () => (await globalLabels.load()) ?? null;
export const saveGlobalLabels = (labels: StructuralLabels | null) => globalLabels.save(labels);

export const OPTIONAL_TOOLBAR_BUTTONS = [
  { id: "snapshot", label: "Snapshot", description: "Scene version snapshots" },
  { id: "split", label: "Split", description: "Split editor with reference pane" },
  { id: "goals", label: "Goals", description: "Writing goals and session tracking" },
  { id: "typewriter", label: "Typewriter", description: "Typewriter scrolling mode" },
  { id: "highlight", label: "Highlight", description: "Focus highlight (paragraph/sentence dimming)" },
  { id: "focus", label: "Focus", description: "Focus mode (hide sidebar and panels)" },
] as const;

/** The stored list of hidden ribbon buttons; a value that is not an array gives undefined. */
export async function loadHiddenToolbarButtons(): Promise<string[] | undefined> {
  try {
    const value = await readSetting<unknown>("hiddenToolbarButtons");
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : undefined;
  } catch {
    return undefined;
  }
}

/** Loads the store afresh for each write; failures are ignored. */
export function saveHiddenToolbarButtons(ids: string[]): void {
  settingsStore()
    .then(async (store) => {
      await store.set("hiddenToolbarButtons", ids);
      await store.save();
    })
    .catch(() => {});
}

/** Global ornaments are kept by the book-design library; the frame only reads the list. */
export async function loadGlobalOrnaments(): Promise<unknown[] | undefined> {
  try {
    const value = await readSetting<unknown>("globalOrnaments");
    return Array.isArray(value) ? value : undefined;
  } catch {
    return undefined;
  }
}
