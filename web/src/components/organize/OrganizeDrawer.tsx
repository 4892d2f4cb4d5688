// The organize rail's drawer: the planning views, the active one highlighted.
import { useCharacterStore } from "../../stores/characterStore";
import { useEditorStore } from "../../stores/editorStore";
import { useLocationStore } from "../../stores/locationStore";
import { DrawerList } from "./DrawerList";

const ENTRIES: [string, string][] = [
  ["Dashboard", "structure-dashboard"],
  ["Cards", "cards"],
  ["Outline", "outline"],
  ["Characters", "characters"],
  ["Locations", "locations"],
  ["Plot Grid", "plot-grid"],
];

export function OrganizeDrawer() {
  const activeView = useEditorStore((s) => s.activeView);
  const characters = useCharacterStore((s) => s.characters.length);
  const locations = useLocationStore((s) => s.locations.length);
  const counts: Record<string, number> = { characters, locations };
  return (
    <DrawerList
      caption="Structure"
      entries={ENTRIES.map(([label, view]) => ({
        key: view,
        label,
        active: activeView === view,
        ...(counts[view] ? { count: counts[view] } : {}),
        onClick: () => useEditorStore.getState().navigateToView(view),
      }))}
    />
  );
}
