// Adding a location from the inspector's location list.
import { createId } from "../../services/project/format";
import { useLocationStore } from "../../stores/frameStubs";

type LocationState = ReturnType<typeof useLocationStore.getState> & { addLocation?: (name: string) => string };

/**
 * Adds a location with that name and returns its id: through the location store's own
 * `addLocation` when it has one, else as a plain record appended to its list.
 */
export function addLocation(name: string): string {
  const state = useLocationStore.getState() as LocationState;
  if (typeof state.addLocation === "function") return state.addLocation(name);
  const id = createId();
  useLocationStore.setState({ locations: [...state.locations, { id, name }], isDirty: true });
  return id;
}
