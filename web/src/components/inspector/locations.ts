// Adding a location from the inspector's location list.
import { useLocationStore } from "../../stores/locationStore";

/** Adds a location with that name and returns its id. */
export const addLocation = (name: string): string => useLocationStore.getState().addLocation(name);
