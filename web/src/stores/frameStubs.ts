// Stand-ins for the stores of features not built yet: each holds just the state the frame reads,
// and no logic, until the feature's real store replaces it.
import { create } from "zustand";

export const useCharacterStore = create<{
  characters: { id: string; name: string; role?: string }[];
  isDirty: boolean;
  setActiveCharacter(id: string): void;
}>()(() => ({ characters: [], isDirty: false, setActiveCharacter() {} }));

export const useLocationStore = create<{
  locations: { id: string; name: string; type?: string }[];
  isDirty: boolean;
  setActiveLocation(id: string): void;
}>()(() => ({ locations: [], isDirty: false, setActiveLocation() {} }));

export const useRewriteStore = create<{ requestLineEdit(sceneId: string): void }>()(() => ({ requestLineEdit() {} }));
