// The project's locations: the list, the active one and the ids whose files must be written.
import { create } from "zustand";
import { nextActiveAfterDelete } from "../services/storyBible/characters";
import { type LocationRecord, NEW_LOCATION_NAME, newLocation, normalizeLocation } from "../services/storyBible/records";
import { isoNow } from "../services/project/format";
import { registerUnsavedSource, storeSource } from "./unsavedWork";
import { withId, withoutId } from "../utils/idSets";

export type { LocationRecord };

export interface LocationState {
  locations: LocationRecord[];
  activeLocationId: string | null;
  dirtyLocationIds: Set<string>;

  setActiveLocation(id: string | null): void;
  addLocation(name?: string): string;
  updateLocation(id: string, fields: Partial<LocationRecord>): void;
  deleteLocation(id: string): string | null;
  loadLocations(list: Record<string, unknown>[]): void;
  clearLocations(): void;
  markLocationDirty(id: string): void;
  markLocationClean(id: string): void;
  markAllLocationsClean(): void;
  setLocationFilename(id: string, filename: string): void;
  getActiveLocation(): LocationRecord | null;
  getLocationById(id: string): LocationRecord | null;
  isDirty(): boolean;
}

export const useLocationStore = create<LocationState>()((set, get) => ({
  locations: [],
  activeLocationId: null,
  dirtyLocationIds: new Set(),

  setActiveLocation: (id) => set({ activeLocationId: id }),

  addLocation(name = NEW_LOCATION_NAME) {
    const record = newLocation(name);
    set((s) => ({ locations: [...s.locations, record], activeLocationId: record.id, dirtyLocationIds: withId(s.dirtyLocationIds, record.id) }));
    return record.id;
  },

  updateLocation(id, fields) {
    if (!get().locations.some((l) => l.id === id)) return;
    const modifiedAt = isoNow();
    set((s) => ({
      locations: s.locations.map((l) => (l.id === id ? { ...l, ...fields, modifiedAt } : l)),
      dirtyLocationIds: withId(s.dirtyLocationIds, id),
    }));
  },

  deleteLocation(id) {
    const s = get();
    const index = s.locations.findIndex((l) => l.id === id);
    if (index < 0) return null;
    const record = s.locations[index]!;
    const active = s.activeLocationId === id ? nextActiveAfterDelete(s.locations.map((l) => l.id), index) : s.activeLocationId;
    set({ locations: s.locations.filter((l) => l.id !== id), activeLocationId: active, dirtyLocationIds: withoutId(s.dirtyLocationIds, id) });
    return record._filename ?? null;
  },

  loadLocations(list) {
    const locations = list.map(normalizeLocation);
    set({ locations, activeLocationId: locations[0]?.id ?? null, dirtyLocationIds: new Set() });
  },

  clearLocations: () => set({ locations: [], activeLocationId: null, dirtyLocationIds: new Set() }),

  markLocationDirty: (id) => set((s) => ({ dirtyLocationIds: withId(s.dirtyLocationIds, id) })),
  markLocationClean: (id) => set((s) => ({ dirtyLocationIds: withoutId(s.dirtyLocationIds, id) })),
  markAllLocationsClean: () => set({ dirtyLocationIds: new Set() }),
  setLocationFilename: (id, filename) => set((s) => ({ locations: s.locations.map((l) => (l.id === id ? { ...l, _filename: filename } : l)) })),

  getActiveLocation: () => get().locations.find((l) => l.id === get().activeLocationId) ?? null,
  getLocationById: (id) => get().locations.find((l) => l.id === id) ?? null,
  isDirty: () => get().dirtyLocationIds.size > 0,
}));

registerUnsavedSource(
  "locations",
  storeSource(useLocationStore, (s) => (s.dirtyLocationIds.size > 0 ? "edits" : null), (s) => [...s.dirtyLocationIds].join(",")),
);
