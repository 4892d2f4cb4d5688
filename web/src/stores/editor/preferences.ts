// The preferences slice of the editor store: settings that hold for the whole application and
// live in the settings store file, not in a project. `loadPreferences` reads them once at
// start-up; importing the store reads nothing.
import { initializeAISettingsAsync } from "../../services/aiSettings";
import {
  type EditorWidth,
  type StructuralLabels,
  initializeActiveRailItemAsync,
  initializeEditorWidthAsync,
  loadGlobalLabels,
  loadHiddenToolbarButtons,
  saveEditorWidth,
  saveGlobalLabels,
  saveHiddenToolbarButtons,
} from "../../services/displayPreferences";
import { initializeNarrationSettings } from "../../services/narrationSettings";
import {
  type MeasurementSystem,
  applyTheme,
  getEffectiveTheme,
  getNextTheme,
  getSavedTheme,
  initializeMeasurementSystemAsync,
  initializeTheme,
  initializeThemeAsync,
  saveMeasurementSystem,
  saveTheme,
} from "../../services/theme";
import type { GetState, SetState } from "./slice";

export interface PreferencesFields {
  theme: string;
  measurementSystem: MeasurementSystem;
  editorWidth: EditorWidth;
  hiddenToolbarButtons: string[];
  globalLabels: StructuralLabels | null;
}

export interface PreferencesActions {
  setTheme(theme: string): void;
  toggleTheme(): void;
  getEffectiveTheme(): string;
  setMeasurementSystem(system: MeasurementSystem): void;
  setEditorWidth(width: EditorWidth): void;
  setHiddenToolbarButtons(ids: string[]): void;
  setGlobalLabels(labels: StructuralLabels | null): void;
}

export function preferencesSlice(set: SetState<PreferencesFields>, get: GetState<PreferencesFields & PreferencesActions>): PreferencesFields & PreferencesActions {
  return {
    theme: getSavedTheme() ?? "dark",
    measurementSystem: "imperial",
    editorWidth: "standard",
    hiddenToolbarButtons: [],
    globalLabels: null,

    setTheme(theme) {
      applyTheme(theme);
      saveTheme(theme);
      set({ theme });
    },
    toggleTheme() {
      get().setTheme(getNextTheme(get().theme));
    },
    getEffectiveTheme: () => getEffectiveTheme(get().theme),
    setMeasurementSystem(system) {
      saveMeasurementSystem(system);
      set({ measurementSystem: system });
    },
    setEditorWidth(width) {
      saveEditorWidth(width);
      set({ editorWidth: width });
    },
    setHiddenToolbarButtons(ids) {
      set({ hiddenToolbarButtons: ids });
      saveHiddenToolbarButtons(ids);
    },
    setGlobalLabels(labels) {
      saveGlobalLabels(labels);
      set({ globalLabels: labels });
    },
  };
}

interface PreferencesStore {
  getState(): PreferencesFields & PreferencesActions;
  setState(partial: Partial<PreferencesFields & { activeRailItem: string }>): void;
}

/**
 * Applies the theme in force, then starts the reads of the stored preferences, each applied
 * when it arrives, and of the AI and narration settings. Called once at start-up.
 */
export function loadStoredPreferences(store: PreferencesStore): void {
  const startTheme = initializeTheme();
  if (store.getState().theme !== startTheme) store.setState({ theme: startTheme });
  initializeThemeAsync().then((theme) => {
    if (theme !== startTheme) store.getState().setTheme(theme);
  });
  // Written back every start, so after the first one the key always exists.
  initializeMeasurementSystemAsync().then((system) => store.getState().setMeasurementSystem(system));
  loadGlobalLabels().then((labels) => store.setState({ globalLabels: labels }));
  initializeActiveRailItemAsync().then((item) => {
    if (item) store.setState({ activeRailItem: item });
  });
  loadHiddenToolbarButtons().then((ids) => {
    if (ids) store.setState({ hiddenToolbarButtons: ids });
  });
  initializeEditorWidthAsync().then((width) => {
    if (width !== "standard") store.setState({ editorWidth: width });
  });
  initializeAISettingsAsync();
  initializeNarrationSettings();
}
